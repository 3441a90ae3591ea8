/*
 * Lays out the window where a new entry is typed and, on the button, checks the form and hands its
 * fields to the save dialog. Nothing is stored from here.
 */
#include "manager/add_entry_window.h"

#include "manager/entry_form.h"
#include "manager/save_dialog.h"
#include "ui/window.h"

namespace manager {

void openAddEntryWindow(const vault::Directory& directory)
{
    using namespace ui;
    Window* window = Window::application(QStringLiteral("Сохранение нового пароля"), {500, 450});
    window->line({10, 120}, {490, 120});
    window->text({210, 35}, QStringLiteral("Сохранение нового пароля"), headerFont(19));
    window->text({202, 70}, QStringLiteral("Напишите логин, пароль и название сервиса,"));
    window->text({245, 85}, QStringLiteral("а затем подтвердите сохранение используя мастер-пароль"));
    const EntryForm form = placeEntryForm(window);
    // Captured by value because it runs on a click, after this function has returned and its
    // `directory` reference may be gone.
    auto checkThenConfirm = [=] {
        // Messages of the previous attempt go first, so only those of this check can show.
        window->hideSlots();
        if (form.passesRules())
            openSaveDialog(directory, {window, form.service, form.login, form.password});
    };
    window->button(QStringLiteral("Pass_Save"), ButtonStyle::Primary, QStringLiteral("Сохранить пароль"),
                   headerFont(12), topLeft(150, 350, 210, 50), checkThenConfirm);
    window->open();
}

} // namespace manager
