/*
 * Builds the starting window, whose two buttons lead to adding an entry and to the saved ones. It
 * reads nothing from the vault itself and only hands the directory on to the window a button
 * opens.
 */
#include "manager/main_window.h"

#include "manager/add_entry_window.h"
#include "manager/viewing.h"
#include "ui/window.h"

namespace manager {

void openMainWindow(const vault::Directory& directory)
{
    using namespace ui;
    Window* window = Window::application(QStringLiteral("Менеджер паролей"), {300, 220});
    window->becomeDialogOwner();
    window->line({10, 70}, {290, 70});
    window->text({150, 35}, QStringLiteral("Менеджер паролей"), headerFont(17));
    // Both handlers hold their own copy of the directory, since a click comes after this function
    // has returned and its reference may be gone.
    window->button(QStringLiteral("Add_Pass"), ButtonStyle::Primary, QStringLiteral("Добавить новый пароль"),
                   headerFont(10), topLeft(15, 90, 270, 50), [directory] { openAddEntryWindow(directory); });
    QPushButton* view = window->button(QStringLiteral("Sh_Pass"), ButtonStyle::Primary, QStringLiteral("Просмотреть сохраненные пароли"),
                                       headerFont(10), topLeft(15, 155, 270, 50), [directory] { openSavedEntries(directory); });
    view->setToolTip(QStringLiteral("Список записей по мастер-паролю; в окне записи правая кнопка мыши или клавиша меню "
                                    "копирует логин и пароль, изменяет и удаляет запись"));
    window->open();
}

} // namespace manager
