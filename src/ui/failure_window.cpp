#include "ui/failure_window.h"

#include "ui/window.h"

#include <cerrno>

namespace ui {

QString reasonText(std::error_code error)
{
    switch (error.value()) {
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав доступа.");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("на диске нет места.");
    case EFBIG:
        return QStringLiteral("файл слишком большой.");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения.");
    case EISDIR:
    case EINVAL:
        return QStringLiteral("это не обычный файл.");
    case ENOENT:
        return QStringLiteral("файл не найден.");
    default:
        return QStringLiteral("ошибка ввода-вывода (код %1).").arg(error.value());
    }
}

void openFailureWindow(const QString& action, const std::filesystem::path& file, std::error_code error)
{
    Window* window = Window::application(QStringLiteral("Ошибка"), {420, 150});
    window->text({210, 30},
                 QStringLiteral("Не удалось %1 файл «%2»:").arg(action, QString::fromStdString(file.filename().string())),
                 headerFont(11));
    window->text({210, 55}, reasonText(error), textFont(10));
    window->button(QStringLiteral("Failure_Close"), ButtonStyle::Primary, QStringLiteral("Закрыть"), headerFont(10),
                   topLeft(160, 85, 100, 40), [window] { window->close(); });
    window->open();
}

} // namespace ui
