// The clip command: one entry's password or login on the clipboard, served by the
// clipboard helper after the companion has returned.
#include "cli/clipboard_helper_start.h"
#include "cli/handlers.h"
#include "cli/options.h"
#include "cli/session.h"

#include <unistd.h>

#include <charconv>

namespace cli {

namespace {

// How long the secret stays when --seconds is not given: as long as in the program.
constexpr unsigned defaultSeconds = 30;
constexpr unsigned maxSeconds = 3600;

// Reads --seconds, 1 to maxSeconds; false when it is not such a number.
bool parseSeconds(const std::string& text, unsigned& seconds)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return error == std::errc() && end == text.data() + text.size() && seconds >= 1 && seconds <= maxSeconds;
}

} // namespace

int clip(Session& session)
{
    unsigned seconds = defaultSeconds;
    if (const auto given = session.options.value(option::seconds); given && !parseSeconds(*given, seconds))
        return session.fail(Usage,
                            "Секунды — целое число от 1 до " + std::to_string(maxSeconds) + ": " + *given + ".");
    const std::string helper = clipboardHelperPath();
    if (::access(helper.c_str(), X_OK) != 0)
        return session.fail(FileFailure, "Не найдена программа буфера обмена " + helper + ".");
    vault::Entries entries;
    std::size_t chosen = 0;
    if (const int status = session.readChosenEntry(entries, chosen); status != Done)
        return status;
    const bool login = session.options.has(option::login);
    if (!startClipboardHelper(helper, piece(entries[chosen], login ? 1 : 2), seconds))
        return session.fail(FileFailure,
                            "Буфер обмена недоступен: нет дисплея X11 или Wayland (DISPLAY, WAYLAND_DISPLAY).");
    // On stderr, as every confirmation, and not checked: the clipboard holds the
    // secret whether or not anyone reads this.
    session.err << (login ? "Логин" : "Пароль") << " в буфере обмена на " << seconds << " с.\n" << std::flush;
    return Done;
}

} // namespace cli
