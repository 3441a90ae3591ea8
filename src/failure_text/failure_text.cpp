/*
 * Turns an error code into a Russian sentence for the user. The category is tested before the
 * value: the vault's own codes first, then errno values, and a fixed text answers any other
 * category. changeFailureText takes the finished sentence from failureText and sets a file name
 * after its first word, so the two are tied by the wording: a text changed in the switches changes
 * what the splice produces too.
 */
#include "failure_text/failure_text.h"

#include "files/conflict_copies.h"
#include "files/errors.h"
#include "vault/bin.h"
#include "vault/change_record.h"
#include "vault/store.h"

#include <cerrno>

namespace failure_text {

std::string failureText(std::error_code error)
{
    // The same number can mean different things in different categories, so the value is cast only
    // once the category is known. The switch has no default: a vault value without a case falls
    // through to the category test below and gets the text for an unknown error.
    if (error.category() == vault::errorCategory()) {
        switch (static_cast<vault::Error>(error.value())) {
        case vault::Error::NotRegularFile:
            return "это не обычный файл.";
        case vault::Error::DanglingLink:
            return "ссылка указывает на несуществующий файл.";
        case vault::Error::RecordTooLong:
            return "запись слишком длинная.";
        case vault::Error::NoSpareName:
            return "не нашлось свободного имени для копии.";
        case vault::Error::NotKeyFile:
            return "это не файл ключа.";
        case vault::Error::DamagedRecord:
            return "в нем есть поврежденные записи.";
        case vault::Error::SealingFailed:
            return "не удалось зашифровать запись.";
        case vault::Error::ReadOnlyFile:
            return "файл защищен от записи.";
        case vault::Error::ForeignOwner:
            return "файл принадлежит другому пользователю.";
        case vault::Error::FileChanged:
            return "файл изменился, пока его читали.";
        case vault::Error::ChangeRecordDamaged:
            return "файл " + std::string(vault::changeRecordName) + " поврежден.";
        case vault::Error::ChangeFileLost:
            return "новый файл пропал, прежний — в резервной копии.";
        case vault::Error::ChangeNotVerified:
            return "прочитанное не совпало с записанным.";
        case vault::Error::AppendRecordDamaged:
            return "файл " + std::string(vault::appendRecordName) + " поврежден.";
        case vault::Error::AppendStoreReplaced:
            return "файл Passwords заменен после прерванного добавления записей (например, программой синхронизации) и "
                   "не тронут: добавленное тогда в него не попало. Удалите файл "
                + std::string(vault::appendRecordName) + " и повторите добавление.";
        case vault::Error::ChangeFileReplaced:
            return "файл заменен после прерванной смены (например, программой синхронизации) и не тронут.";
        case vault::Error::ChangeFileMissing:
            return "файл не найден.";
        case vault::Error::CopyTooLarge:
            // Shifting by 30 turns bytes into whole gigabytes: the limit of 1 << 30 prints as 1.
            // The count of entries in the text is written by hand, so it has to change together
            // with the limit.
            return "файл больше " + std::to_string(vault::maxStoreCopySize >> 30)
                + " ГБ, а столько не занимает ни один файл записей (это больше 800 тысяч записей); он не прочитан.";
        case vault::Error::BinTooLarge:
            // Shifting by 20 gives whole megabytes, rounded down.
            return "файл больше " + std::to_string(vault::maxBinSize >> 20)
                + " МБ, а столько строк в нем не бывает. Переименуйте его и повторите: слияние тогда сможет вернуть "
                  "записи, удаленные раньше, а вернуть их командой restore будет нельзя.";
        case vault::Error::HardLinked:
            return "у файла есть другие имена (жесткие ссылки), а замена файла отделила бы их от него. Сделайте вместо "
                   "жесткой ссылки символическую (ln -sf ПУТЬ ИМЯ) и повторите.";
        }
    }
    if (error.category() != std::generic_category() && error.category() != std::system_category())
        return "неизвестная ошибка.";
    switch (error.value()) {
    case EACCES:
    case EPERM:
        return "нет прав доступа.";
    case ENOSPC:
    case EDQUOT:
        return "на диске нет места.";
    case EFBIG:
        return "файл слишком большой.";
    case EROFS:
        return "диск доступен только для чтения.";
    case EISDIR:
        return "это не обычный файл.";
    case ELOOP:
        return "ссылки указывают друг на друга по кругу.";
    case ENOENT:
        return "файл не найден.";
    case EEXIST:
        return "файл уже существует.";
    default:
        // Keeps the number for errors without a text of their own: EIO, 5 on Linux, ends in "(код
        // 5).". A default-constructed code, meaning success, would land here as code 0, so callers
        // pass only real failures.
        return "ошибка ввода-вывода (код " + std::to_string(error.value()) + ").";
    }
}

std::string changeFailureText(const vault::ChangeRecovery& recovery)
{
    const std::string text = failureText(recovery.error);
    if (recovery.fileName.empty())
        return text;
    // The name goes in at the first space: "файл не найден." with "Passwords" becomes "файл
    // Passwords не найден.". Each text needs a space, since substr throws std::out_of_range when
    // find returns npos.
    return text.substr(0, text.find(' ')) + " " + recovery.fileName + text.substr(text.find(' '));
}

} // namespace failure_text
