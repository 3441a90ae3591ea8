#include "app/agreement.h"

#include "vault/file_io.h"

#include <QStringDecoder>

namespace app {

namespace {

// An agreement file is under 1 KiB; a bigger one is read only this far.
constexpr std::size_t maxAgreementSize = 1 << 20;
constexpr unsigned ordinaryFileMode = 0644;

std::filesystem::path agreementFile(const std::filesystem::path& directory)
{
    return directory / Agreement_File_Name;
}

} // namespace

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
    const qsizetype lastLf = text.lastIndexOf(QLatin1Char('\n'));
    return QStringView(text).mid(lastLf + 1) == acceptanceLine();
}

AgreementState readAgreement(const std::filesystem::path& directory, std::error_code& error)
{
    error.clear();
    if (!vault::File_Exists(agreementFile(directory)))
        return AgreementState::Missing;
    const auto content = vault::Read_Regular_File(agreementFile(directory), maxAgreementSize, error);
    if (!content)
        return error == std::errc::file_too_large ? AgreementState::NotAccepted : AgreementState::Unreadable;
    return isAccepted(QByteArray::fromStdString(*content)) ? AgreementState::Accepted : AgreementState::NotAccepted;
}

std::error_code writeDisclaimer(const std::filesystem::path& directory)
{
    if (std::error_code error = vault::Truncate_File(agreementFile(directory), ordinaryFileMode))
        return error;
    const QByteArray text = disclaimerFileText();
    return vault::Append_File(agreementFile(directory), {text.constData(), static_cast<std::size_t>(text.size())},
                              ordinaryFileMode);
}

std::error_code appendVerdict(const std::filesystem::path& directory, bool accepted)
{
    const QByteArray line = (accepted ? acceptanceLine() : refusalLine()).toUtf8();
    return vault::Append_File(agreementFile(directory), {line.constData(), static_cast<std::size_t>(line.size())},
                              ordinaryFileMode);
}

} // namespace app
