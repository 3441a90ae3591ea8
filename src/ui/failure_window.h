#pragma once
// Plain Russian reports in a small application window of their own: a file that
// could not be read or written, or anything else the user must be told.

#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>
#include <system_error>

namespace ui {

class Window;

// The reason for a failed file operation, in Russian.
QString reasonText(std::error_code error);

// A window titled `title` with a bold headline, a detail line and a button
// "Закрыть" that closes it.
void openMessageWindow(const QString& title, const QString& headline, const QString& detail);

// An application window titled `title` with `lines` of text (the first a
// headline), one under the other, as wide as the longest needs, and `below`
// pixels under them for the caller's buttons; not yet open.
Window* linesWindow(const QString& title, const QStringList& lines, int below);

// linesWindow with a button "Закрыть", opened; screen readers are told the lines.
void openLinesWindow(const QString& title, const QStringList& lines);

// A question: linesWindow with a button `yesText` (object name `yesName`) that
// runs `yes` and closes the window, and «Отмена» (Question_Cancel), which only
// closes it; opened, and screen readers are told the lines.
Window* openQuestionWindow(const QString& title, const QStringList& lines, const QString& yesName, const QString& yesText,
                           std::function<void()> yes);

// "Не удалось <action> файл «name»:" and the reason, titled "Ошибка".
void openFailureWindow(const QString& action, std::string_view fileName, std::error_code error);

// Tells why the entries of a store without its key file cannot be read, that
// they are kept in `backupName`, and how to get them back.
void openKeylessStoreNotice(std::string_view backupName);

// Tells which backup now keeps the earlier content of `fileName`.
void openBackupNotice(std::string_view fileName, std::string_view backupName);

} // namespace ui
