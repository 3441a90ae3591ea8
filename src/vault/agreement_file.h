#pragma once
// The agreement file "user_agreement": four lines of disclaimer, an empty line,
// then the verdict line once the user has answered (no final LF). UTF-8.

#include "files/directory.h"

#include <string_view>
#include <system_error>

namespace vault {

inline constexpr std::string_view agreementFileName = "user_agreement";

// Lines 1 to 4 of the file, then the empty line 5.
inline constexpr std::string_view disclaimerFileText =
    "Данный менеджер паролей предназначен исключительно для учебных целей.\n"
    "Все данные пользователей хранятся локально на устройстве и не передаются третьим лицам.\n"
    "Пароли и логины хранятся в зашифрованном виде; мастер-пароль используется для шифрования "
    "и не сохраняется в открытом виде.\n"
    "Разработчик не несёт ответственности за использование программы для хранения реальных паролей\n"
    "\n";
inline constexpr std::string_view acceptanceLine = "Пользователь согласен с условиями использования = True";
inline constexpr std::string_view refusalLine = "Пользователь согласен с условиями использования = False";

// Only the text after the last LF or CR counts, so CR LF and a lone CR end lines
// as LF does. A file that is not valid UTF-8 is not accepted.
[[nodiscard]] bool isAccepted(std::string_view content);

enum class AgreementState { Missing, Accepted, NotAccepted, Unreadable };
// A file too big to be one the program wrote counts as not accepted, so that it is written anew.
[[nodiscard]] AgreementState readAgreement(const Directory& directory, std::error_code& error);

// Writes lines 1 to 5 anew, dropping any earlier verdict.
[[nodiscard]] std::error_code writeDisclaimer(const Directory& directory);
// Adds the verdict line with no LF after it. The file is replaced as a whole, so
// that a write cut short leaves the earlier file, never half a verdict.
[[nodiscard]] std::error_code appendVerdict(const Directory& directory, bool accepted);

} // namespace vault
