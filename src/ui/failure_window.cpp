#include "ui/failure_window.h"

#include "failure_text/failure_text.h"
#include "ui/vault_text.h"
#include "ui/window.h"

namespace ui {

QString reasonText(std::error_code error) { return QString::fromStdString(failure_text::failureText(error)); }

void openMessageWindow(const QString& title, const QString& headline, const QString& detail)
{
    Window* window = Window::application(title, {420, 150});
    window->text({210, 30}, headline, headerFont(11));
    window->text({210, 55}, detail, textFont(10));
    window->button(QStringLiteral("Failure_Close"), ButtonStyle::Primary, QStringLiteral("Закрыть"), headerFont(10),
                   topLeft(160, 85, 100, 40), [window] { window->close(); });
    window->open();
}

void openFailureWindow(const QString& action, std::string_view fileName, std::error_code error)
{
    openMessageWindow(QStringLiteral("Ошибка"),
                      QStringLiteral("Не удалось %1 файл «%2»:").arg(action, textOf(fileName)), reasonText(error));
}

void openBackupNotice(std::string_view fileName, std::string_view backupName)
{
    openMessageWindow(QStringLiteral("Резервная копия"),
                      QStringLiteral("Прежний файл «%1» сохранен как").arg(textOf(fileName)),
                      QStringLiteral("«%1»").arg(textOf(backupName)));
}

} // namespace ui
