#pragma once
// The agreement file "user_agreement": four lines of disclaimer, an empty line,
// then the verdict line once the user has answered (no final LF). UTF-8.

#include "vault/directory.h"

#include <QByteArray>
#include <QString>

#include <system_error>

namespace app {

inline constexpr const char* agreementFileName = "user_agreement";

// Lines 1 to 4 of the file, then the empty line 5.
QByteArray disclaimerFileText();
QString acceptanceLine();
QString refusalLine();

// Only the last piece after splitting at LF counts; CR LF and a lone CR count as LF.
// A file that is not valid UTF-8 is not accepted.
[[nodiscard]] bool isAccepted(const QByteArray& content);

enum class AgreementState { Missing, Accepted, NotAccepted, Unreadable };
[[nodiscard]] AgreementState readAgreement(const vault::Directory& directory, std::error_code& error);

// Writes lines 1 to 5 anew, dropping any earlier verdict.
[[nodiscard]] std::error_code writeDisclaimer(const vault::Directory& directory);
// Adds the verdict line with no LF after it. The file is replaced as a whole, so
// that a write cut short leaves the earlier file, never half a verdict.
[[nodiscard]] std::error_code appendVerdict(const vault::Directory& directory, bool accepted);

} // namespace app
