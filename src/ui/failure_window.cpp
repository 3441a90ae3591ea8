#include "ui/failure_window.h"

#include "ui/window.h"
#include "vault/errors.h"

#include <cerrno>

namespace ui {

namespace {

QString fileText(const std::string& name) { return QString::fromStdString(name); }

} // namespace

QString reasonText(std::error_code error)
{
    if (error.category() == vault::errorCategory()) {
        switch (static_cast<vault::Error>(error.value())) {
        case vault::Error::NotRegularFile:
            return QStringLiteral("это не обычный файл.");
        case vault::Error::DanglingLink:
            return QStringLiteral("ссылка указывает на несуществующий файл.");
        case vault::Error::RecordTooLong:
            return QStringLiteral("запись слишком длинная.");
        case vault::Error::NoSpareName:
            return QStringLiteral("не нашлось свободного имени для копии.");
        }
    }
    if (error.category() != std::generic_category() && error.category() != std::system_category())
        return QStringLiteral("неизвестная ошибка.");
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
        return QStringLiteral("это не обычный файл.");
    case ELOOP:
        return QStringLiteral("ссылки указывают друг на друга по кругу.");
    case ENOENT:
        return QStringLiteral("файл не найден.");
    default:
        return QStringLiteral("ошибка ввода-вывода (код %1).").arg(error.value());
    }
}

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
