/*
 * Builds small notice and question windows from two layouts: a fixed one with a headline and a
 * detail, and one sized to a list of lines. linesWindow returns its window unopened, so that its
 * callers can first place buttons in the strip it reserves at the bottom, then open it and
 * announce the joined lines. What follows a button press runs from that button's handler.
 */
#include "ui/failure_window.h"

#include "failure_text/failure_text.h"
#include "ui/vault_text.h"
#include "ui/accessibility.h"
#include "ui/window.h"

#include <QFontMetrics>

#include <algorithm>

namespace ui {

QString reasonText(std::error_code error) { return QString::fromStdString(failure_text::failureText(error)); }

void openMessageWindow(const QString& title, const QString& headline, const QString& detail)
{
    // The size is fixed: unlike linesWindow, nothing here widens for a long headline or detail.
    Window* window = Window::application(title, {420, 150});
    window->text({210, 30}, headline, headerFont(11));
    window->text({210, 55}, detail, textFont(10));
    window->button(QStringLiteral("Failure_Close"), ButtonStyle::Primary, QStringLiteral("Закрыть"), headerFont(10),
                   topLeft(160, 85, 100, 40), [window] { window->close(); });
    window->open();
}

Window* linesWindow(const QString& title, const QStringList& lines, int below)
{
    const auto fontOf = [](qsizetype line) { return line == 0 ? headerFont(11) : textFont(10); };
    int width = 420;
    // Each line is measured in the font it is drawn in, plus 20 pixels a side: a longest line of
    // 500 gives a width of 540, while 380 or less keeps the minimum of 420.
    for (qsizetype i = 0; i < lines.size(); ++i)
        width = std::max(width, QFontMetrics(fontOf(i)).horizontalAdvance(lines[i]) + 40);
    const int lineHeight = 22;
    // Seven lines with 60 below give 30 + 154 + 60 = 244; the last line sits at 162 and the
    // callers' buttons start at 184.
    Window* window = Window::application(title, {width, 30 + lineHeight * int(lines.size()) + below});
    for (qsizetype i = 0; i < lines.size(); ++i)
        window->text({width / 2, 30 + lineHeight * int(i)}, lines[i], fontOf(i));
    return window;
}

void openLinesWindow(const QString& title, const QStringList& lines)
{
    Window* window = linesWindow(title, lines, 60);
    window->button(QStringLiteral("Lines_Close"), ButtonStyle::Primary, QStringLiteral("Закрыть"), headerFont(10),
                   topLeft(window->width() / 2 - 50, window->height() - 60, 100, 40), [window] { window->close(); });
    window->open();
    announceNotice(window, lines.join(u' '));
}

Window* openQuestionWindow(const QString& title, const QStringList& lines, const QString& yesName, const QString& yesText,
                           std::function<void()> yes)
{
    Window* window = linesWindow(title, lines, 60);
    const int top = window->height() - 60;
    const int middle = window->width() / 2;
    // The two buttons leave a gap of 20 around the middle: at the minimum width of 420 they span
    // 40 to 200 and 220 to 380, so they fit at any width.
    window->button(yesName, ButtonStyle::Primary, yesText, headerFont(10), topLeft(middle - 170, top, 160, 45),
                   [window, yes = std::move(yes)] {
                       // The window closes before the action runs, so `yes` must not count on it
                       // being open. Cancelling calls nothing back.
                       window->close();
                       yes();
                   });
    window->button(QStringLiteral("Question_Cancel"), ButtonStyle::Plain, QStringLiteral("Отмена"), headerFont(10),
                   topLeft(middle + 10, top, 160, 45), [window] { window->close(); });
    window->open();
    announceNotice(window, lines.join(u' '));
    return window;
}

void openFailureWindow(const QString& action, std::string_view fileName, std::error_code error)
{
    // `action` is a verb that completes the sentence. Both values go into one arg() call, so a
    // place marker inside the action text is not replaced by the file name.
    openMessageWindow(QStringLiteral("Ошибка"),
                      QStringLiteral("Не удалось %1 файл «%2»:").arg(action, textOf(fileName)), reasonText(error));
}

void openKeylessStoreNotice(std::string_view backupName)
{
    const QString backup = textOf(backupName);
    // Each entry takes one row and the longest sets the window's width, so long sentences are
    // split by hand.
    const QStringList lines{
        QStringLiteral("Файла Key нет, а в файле Passwords были записи."),
        QStringLiteral("Без Key их не прочитать: в нем соль, из которой мастер-пароль дает ключ записей,"),
        QStringLiteral("и новый Key с тем же мастер-паролем даст другой ключ."),
        QStringLiteral("Записи сохранены в файле «%1».").arg(backup),
        QStringLiteral("Чтобы вернуть их, закройте программу, положите прежний файл Key рядом с Passwords"),
        QStringLiteral("(из своей резервной копии или с другого компьютера) и переименуйте"),
        QStringLiteral("«%1» в Passwords вместо нового, пустого файла.").arg(backup),
    };
    openLinesWindow(QStringLiteral("Резервная копия"), lines);
}

void openBackupNotice(std::string_view fileName, std::string_view backupName)
{
    openMessageWindow(QStringLiteral("Резервная копия"),
                      QStringLiteral("Прежний файл «%1» сохранен как").arg(textOf(fileName)),
                      QStringLiteral("«%1»").arg(textOf(backupName)));
}

} // namespace ui
