/*
 * Keeps the user's answer to the disclaimer in a text file whose last line is the verdict.
 * writeDisclaimer puts the text there, appendVerdict adds the answer behind it, and readAgreement
 * later reduces the file to a state through isAccepted. The file itself is the only state, so the
 * disclaimer has to be written before each new verdict.
 */
#include "app/agreement.h"

#include "vault/file_io.h"

#include <QStringDecoder>

#include <string>

namespace app {

namespace {

// An agreement file is under 1 KiB; a bigger one is not read and counts as not accepted.
constexpr std::size_t maxAgreementSize = 1 << 20;
constexpr unsigned ordinaryFileMode = 0644;
const std::string agreementFile = agreementFileName;

} // namespace

// The closing line breaks matter: appendVerdict adds none, so without them the verdict would join
// the last sentence and never match.
QByteArray disclaimerFileText()
{
    return QStringLiteral(
               "Данный менеджер паролей предназначен исключительно для учебных целей.\n"
               "Все данные пользователей хранятся локально на устройстве и не передаются третьим лицам.\n"
               "Пароли и логины хранятся в зашифрованном виде; мастер-пароль используется для шифрования "
               "и не сохраняется в открытом виде.\n"
               "Разработчик не несёт ответственности за использование программы для хранения реальных паролей\n"
               "\n")
        .toUtf8();
}

QString acceptanceLine() { return QStringLiteral("Пользователь согласен с условиями использования = True"); }

QString refusalLine() { return QStringLiteral("Пользователь согласен с условиями использования = False"); }

bool isAccepted(const QByteArray& content)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(content);
    if (decoder.hasError())
        return false;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Without a line break this is -1, and the whole text is compared. A break after the verdict
    // leaves an empty last line, which is not accepted.
    const qsizetype lastLf = text.lastIndexOf(QLatin1Char('\n'));
    return QStringView(text).mid(lastLf + 1) == acceptanceLine();
}

AgreementState readAgreement(const vault::Directory& directory, std::error_code& error)
{
    switch (vault::presenceOf(directory, agreementFile, error)) {
    case vault::Presence::Missing:
        return AgreementState::Missing;
    case vault::Presence::Unknown:
        return AgreementState::Unreadable;
    case vault::Presence::Present:
        break;
    }
    const auto content = vault::readRegularFile(directory, agreementFile, maxAgreementSize, error);
    // The error stays set for a file that is too large, so callers must go by the returned state.
    if (!content)
        return error == std::errc::file_too_large ? AgreementState::NotAccepted : AgreementState::Unreadable;
    return isAccepted(QByteArray::fromStdString(*content)) ? AgreementState::Accepted : AgreementState::NotAccepted;
}

std::error_code writeDisclaimer(const vault::Directory& directory)
{
    const QByteArray text = disclaimerFileText();
    return vault::replaceFile(directory, agreementFile, text.toStdString(), ordinaryFileMode);
}

// Rewrites the whole file with the verdict at its end. A second call without a fresh disclaimer
// puts two verdicts on one line, which isAccepted refuses.
std::error_code appendVerdict(const vault::Directory& directory, bool accepted)
{
    std::error_code error;
    std::string content;
    // A file removed while the disclaimer was open gets the verdict alone, as an append would.
    if (vault::presenceOf(directory, agreementFile, error) != vault::Presence::Missing) {
        const auto current = vault::readRegularFile(directory, agreementFile, maxAgreementSize, error);
        // Returning here leaves the file as it was; an Unknown presence also ends here if the read
        // fails.
        if (!current)
            return error;
        content = *current;
    }
    content += (accepted ? acceptanceLine() : refusalLine()).toStdString();
    return vault::replaceFile(directory, agreementFile, content, ordinaryFileMode);
}

} // namespace app
