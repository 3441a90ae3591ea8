#pragma once
// The agreement file "user_agreement": four lines of disclaimer, an empty line,
// then the verdict line once the user has answered (no final LF). UTF-8.

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <system_error>

namespace app {

inline constexpr const char* Agreement_File_Name = "user_agreement";

// Lines 1 to 4 of the file, then the empty line 5.
QByteArray disclaimerFileText();
QString acceptanceLine();
QString refusalLine();

// Only the last piece after splitting at LF counts; CR LF and a lone CR count as LF.
// A file that is not valid UTF-8 is not accepted.
bool isAccepted(const QByteArray& content);

enum class AgreementState { Missing, Accepted, NotAccepted, Unreadable };
AgreementState readAgreement(const std::filesystem::path& directory, std::error_code& error);

// Writes lines 1 to 5 anew, dropping any earlier verdict.
std::error_code writeDisclaimer(const std::filesystem::path& directory);
// Appends the verdict line with no LF after it.
std::error_code appendVerdict(const std::filesystem::path& directory, bool accepted);

} // namespace app
