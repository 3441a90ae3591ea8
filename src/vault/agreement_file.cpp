#include "vault/agreement_file.h"

#include "files/write_policy.h"
#include "vault/utf8.h"

#include <string>

namespace vault {

namespace {

// The program writes under 1 KiB; anything this big was never an answer.
constexpr std::size_t maxAgreementSize = 1 << 20;
// Not a secret: the disclaimer and the verdict may be read by anyone.
constexpr unsigned ordinaryFileMode = 0644;
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

} // namespace

bool isAccepted(std::string_view content)
{
    if (!isUtf8(content))
        return false;
    const std::size_t lineEnd = content.find_last_of("\r\n");
    std::string_view lastLine = lineEnd == std::string_view::npos ? content : content.substr(lineEnd + 1);
    // A byte-order mark opens the text, not the line.
    if (lineEnd == std::string_view::npos && lastLine.starts_with(byteOrderMark))
        lastLine.remove_prefix(byteOrderMark.size());
    return lastLine == acceptanceLine;
}

AgreementState readAgreement(const Directory& directory, std::error_code& error)
{
    const std::string name(agreementFileName);
    switch (presenceOf(directory, name, error)) {
    case Presence::Missing:
        return AgreementState::Missing;
    case Presence::Unknown:
        return AgreementState::Unreadable;
    case Presence::Present:
        break;
    }
    std::string content;
    if ((error = readRegularFile(directory, name, maxAgreementSize, content)))
        return error == std::errc::file_too_large ? AgreementState::NotAccepted : AgreementState::Unreadable;
    return isAccepted(content) ? AgreementState::Accepted : AgreementState::NotAccepted;
}

std::error_code writeDisclaimer(const Directory& directory)
{
    return replaceFile(directory, std::string(agreementFileName), disclaimerFileText, ordinaryFileMode);
}

std::error_code appendVerdict(const Directory& directory, bool accepted)
{
    const std::string name(agreementFileName);
    std::string content;
    if (const std::error_code error = readRegularFile(directory, name, maxAgreementSize, content);
        error && error != std::errc::no_such_file_or_directory) // a file removed meanwhile gets the verdict alone
        return error;
    content += accepted ? acceptanceLine : refusalLine;
    return replaceFile(directory, name, content, ordinaryFileMode);
}

} // namespace vault
