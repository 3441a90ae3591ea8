#include "ui/failure_window.h"

#include "reasons/failure_reason.h"
#include "ui/window.h"

namespace ui {

namespace {

QString fileText(const std::string& name) { return QString::fromStdString(name); }

} // namespace

QString reasonText(std::error_code error) { return QString::fromStdString(reasons::failureReason(error)); }

void openMessageWindow(const QString& title, const QString& headline, const QString& detail)
{
    Window* window = Window::application(title, {420, 150});
    window->text({210, 30}, headline, headerFont(11));
    window->text({210, 55}, detail, textFont(10));
    window->button(QStringLiteral("Failure_Close"), ButtonStyle::Primary, QStringLiteral("Закрыть"), headerFont(10),
                   topLeft(160, 85, 100, 40), [window] { window->close(); });
    window->open();
}

void openFailureWindow(const QString& action, const std::string& fileName, std::error_code error)
{
    openMessageWindow(QStringLiteral("Ошибка"),
                      QStringLiteral("Не удалось %1 файл «%2»:").arg(action, fileText(fileName)), reasonText(error));
}

void openBackupNotice(const std::string& fileName, const std::string& backupName)
{
    openMessageWindow(QStringLiteral("Резервная копия"),
                      QStringLiteral("Прежний файл «%1» сохранен как").arg(fileText(fileName)),
                      QStringLiteral("«%1»").arg(fileText(backupName)));
}

} // namespace ui
