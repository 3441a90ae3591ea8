// Invariant: a step that fails has told why on err and returned the exit
// status; a step that succeeds has written nothing to out.
#include "cli/session.h"

#include "cli/closed_pipe.h"
#include "cli/damaged_lines.h"
#include "cli/master_prompt.h"
#include "cli/one_line.h"
#include "failure_text/failure_text.h"
#include "files/errors.h"
#include "files/file_access.h"
#include "recovery/interrupted_writes.h"
#include "vault/change_record.h"
#include "vault/charset.h"
#include "vault/leftovers.h"
#include "vault/password_generator.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace cli {

// The whole text must be a number: "12abc" stops before the end and is refused, as are "+12" and "
// 12", which from_chars() does not take. `length` may already be changed when the answer is false,
// so a caller must not use it then.
bool parseLength(const std::string& text, std::size_t& length)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    return error == std::errc() && end == text.data() + text.size() && length >= vault::minGeneratedLength
        && length <= vault::maxGeneratedLength;
}

std::string lengthProblem(const std::string& text)
{
    return "Длина пароля — число от " + std::to_string(vault::minGeneratedLength) + " до "
        + std::to_string(vault::maxGeneratedLength) + ", а не " + text + ".";
}

namespace {

// A message of several sentences on one line, as the terminal shows it.
std::string joined(const std::vector<std::string>& sentences)
{
    // The space goes before each sentence but the first, so the line neither begins nor ends with
    // one.
    std::string line;
    for (const std::string& sentence : sentences)
        line.append(line.empty() ? "" : " ").append(sentence);
    return line;
}

} // namespace

Session::Session(const Options& given, std::ostream& output, std::ostream& errors)
    : options(given), out(output), err(errors), directory(given.directoryName())
{
}

// Hands the status back so that a caller can tell the reason and leave in a single return
// statement.
int Session::fail(int status, const std::string& message)
{
    err << message << '\n';
    return status;
}

int Session::printSecret(std::string_view secret, std::string_view what, std::string_view nothingDone)
{
    // Cleared so that failedOutput() does not blame an older error for this write.
    errno = 0;
    out.write(secret.data(), static_cast<std::streamsize>(secret.size())) << '\n';
    // Without the flush the text could wait in the buffer and the failure would show only at exit,
    // after the command had reported success.
    out.flush();
    return out ? Done : failedOutput(what, nothingDone);
}

// Must run right after the write that failed, since any call in between may change errno. An errno
// of 0 is told as EIO, a general input/output error.
int Session::failedOutput(std::string_view what, std::string_view nothingDone)
{
    // The stream keeps no reason; the write that failed left it in errno.
    const int error = errno != 0 ? errno : EIO;
    std::string message = "Не удалось вывести " + std::string(what) + " в стандартный вывод: "
        + (error == EBADF ? std::string("он закрыт.") : failure_text::failureText({error, std::generic_category()}));
    if (!nothingDone.empty())
        message.append(" ").append(nothingDone);
    // A reader that went away is no failure to tell: the companion stops printing quietly.
    return readerGone(STDOUT_FILENO) ? ClosedPipe : fail(FileFailure, message);
}

// Unfinished writes are dealt with before the password is asked: while a change of the master
// password is half done, the files it is checked against may not be in their final state.
int Session::unlock(vault::VaultKey& key)
{
    if (const int status = finishInterruptedWrites(); status != Done)
        return status;
    std::string problem;
    const auto typed = readMasterPassword(options.has(option::passwordStdin), problem);
    return acceptMaster(typed, problem, [this](std::string_view text) { return vault::checkMaster(directory, text); },
                        std::string(vault::keyFileName), true, key);
}

// The file is read and its form checked before the password is asked, so a wrong path is refused
// before anything is typed. The check then works on the content already in memory, so the file is
// not read a second time. A relative path starts from the current directory, not from the
// session's.
int Session::unlockKeyFile(const std::string& path, vault::VaultKey& key)
{
    std::string content;
    std::error_code error = vault::readRegularFile(vault::Directory("."), path, vault::maxKeyFileSize, content);
    if (!error && !vault::parseKeyFile(content))
        error = vault::Error::NotKeyFile;
    if (error)
        return fail(FileFailure, "Не удалось прочитать файл " + path + ": " + failure_text::failureText(error));
    std::string problem;
    const auto typed = readOtherMasterPassword(options.has(option::passwordStdin), path, problem);
    return acceptMaster(typed, problem, [&content](std::string_view text) { return vault::checkKeyFileContent(content, text); },
                        path, false, key);
}

// The common end of both unlocks; only `check` knows where the key comes from. `key` is assigned
// on a match alone, so after any other status it holds what it held before. `ownKey` chooses the
// wording: the other key's messages name its file, since the user has just been asked for two
// passwords.
int Session::acceptMaster(const std::optional<vault::SecureString>& typed, const std::string& problem,
                          const std::function<vault::MasterCheck(std::string_view)>& check, const std::string& keyName,
                          bool ownKey, vault::VaultKey& key)
{
    if (!typed)
        return fail(Usage, problem);
    // Refused before the check runs, with the same status as a wrong password.
    if (!vault::isAscii(*typed))
        return fail(WrongMaster, "Мастер-пароль не может содержать такие символы!");
    const vault::MasterCheck checked = check(*typed);
    switch (checked.outcome) {
    case vault::MasterCheck::Outcome::Match:
        key = *checked.key;
        return Done;
    case vault::MasterCheck::Outcome::Mismatch:
        return fail(WrongMaster, ownKey ? "Неверный мастер-пароль!" : "Неверный мастер-пароль ключа " + keyName + "!");
    case vault::MasterCheck::Outcome::KeyFileUnreadable:
        break;
    }
    // Reached only for an unreadable key file. The hint about --directory is added just for this
    // directory's own key when the file is missing, the usual sign of a command started in the
    // wrong place.
    return fail(FileFailure, "Не удалось прочитать файл " + keyName + ": " + failure_text::failureText(checked.error)
                                 + (ownKey && checked.error == std::errc::no_such_file_or_directory
                                        ? "\nЗапустите команду в каталоге менеджера паролей или укажите --directory КАТАЛОГ."
                                        : ""));
}

// Visits damaged lines too, so `visit` must look at the line's fault before it uses the pieces.
// The inner function returns true each time to go on to the end of the file.
int Session::scan(const vault::VaultKey& key, const std::function<void(const vault::StoreLine&)>& visit,
                  vault::StoreScan& result)
{
    result = vault::scanRecords(directory, key, [&visit](const vault::StoreLine& line) {
        visit(line);
        return true;
    });
    // A store that does not exist yet counts as an empty one: the status is Done, and a caller
    // that must tell the two apart finds the error in `result`.
    if (result.error && result.error != std::errc::no_such_file_or_directory)
        return fail(FileFailure, "Не удалось прочитать файл Passwords: " + failure_text::failureText(result.error));
    return Done;
}

int Session::forEachEntry(const vault::VaultKey& key, const std::function<void(vault::Pieces&)>& visit)
{
    bool damaged = false;
    vault::StoreScan scanned;
    if (const int status = scan(key, [&](const vault::StoreLine& line) {
            if (line.fault != vault::RecordFault::None) {
                damaged = true;
                err << damagedLineText(line);
            } else if (!damaged) {
                visit(line.pieces);
            }
        }, scanned); status != Done)
        return status;
    if (damaged)
        return fail(Refused, std::string(damagedStoreAdvice));
    return Done;
}

int Session::forEachEntry(const std::function<void(vault::Pieces&)>& visit)
{
    vault::VaultKey key;
    if (const int status = unlock(key); status != Done)
        return status;
    return forEachEntry(key, visit);
}

// Moves the pieces out of each line, which the non-const reference of the visitor allows. Entries
// keep the order of the store, so index i is the entry numbered i + 1. After a failure `entries`
// may hold a part of them and must not be used.
int Session::readEntries(const vault::VaultKey& key, vault::Entries& entries)
{
    return forEachEntry(key, [&entries](vault::Pieces& pieces) { entries.push_back(std::move(pieces)); });
}

int Session::readEntries(vault::Entries& entries)
{
    vault::VaultKey key;
    if (const int status = unlock(key); status != Done)
        return status;
    return readEntries(key, entries);
}

// Apart from chooseEntry() so that a contradictory command line can be refused before a password
// is asked.
int Session::entryNamedOnce()
{
    if (options.has(option::number) && !options.arguments.empty())
        return fail(Usage, "Укажите СЕРВИС или --number N, но не оба.");
    return Done;
}

int Session::readChosenEntry(vault::Entries& entries, std::size_t& index)
{
    if (const int status = entryNamedOnce(); status != Done)
        return status;
    if (const int status = readEntries(entries); status != Done)
        return status;
    return chooseEntry(entries, index);
}

// Expects entryNamedOnce() to have passed: with both ways given, the number would win and the
// service be ignored without a word.
int Session::chooseEntry(const vault::Entries& entries, std::size_t& index)
{
    if (const auto number = options.value(option::number)) {
        std::size_t chosen = 0;
        const auto [end, error] = std::from_chars(number->data(), number->data() + number->size(), chosen);
        // Zero is refused here because `chosen - 1` below would wrap round to a huge index. A
        // number too large for size_t gives an error from from_chars() and ends here as well.
        if (error != std::errc() || end != number->data() + number->size() || chosen == 0)
            return fail(Usage, "Номер записи — целое число от 1: " + *number + ".");
        // With 3 entries "3" gives index 2, while "4" is well formed but refused, hence Refused
        // and not Usage.
        if (chosen > entries.size())
            return fail(Refused, "Записи с номером " + *number + " нет: записей " + std::to_string(entries.size()) + ".");
        index = chosen - 1;
        return Done;
    }
    if (options.arguments.empty())
        return fail(Usage, "Укажите СЕРВИС или --number N.");
    const std::string& service = options.arguments.front();
    std::vector<std::size_t> matches;
    // Piece 0 is the service and is compared exactly: case and spaces count. All matches are
    // gathered, since several entries may share a service.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (piece(entries[i], 0) == service)
            matches.push_back(i);
    if (matches.size() == 1) {
        index = matches.front();
        return Done;
    }
    if (matches.empty())
        return fail(Refused, "Записи с сервисом «" + service + "» нет: «list --numbers» покажет все.");
    // An ambiguous name is not resolved by guessing. The numbers listed are those that --number
    // takes, and the login, piece 1, helps to tell the entries apart.
    err << "Сервис «" << service << "» есть в нескольких записях; выберите одну по --number N:\n";
    for (const std::size_t i : matches)
        err << i + 1 << '\t' << oneLine(piece(entries[i], 1)) << '\n';
    return Refused;
}

// May be called again in one session: lockAndUnlock() takes the lock first, and
// finishInterruptedWrites() asks for it once more when it has work to do. `whenHeld` is the text
// for a lock that another process holds.
int Session::lock(const std::string& whenHeld)
{
    if (locked_)
        return Done;
    const std::error_code locked = directory.lockExclusively();
    // This error means that somebody else holds the lock, so it has its own message and is kept
    // apart from a lock call that failed.
    if (locked == std::errc::resource_unavailable_try_again)
        return fail(FileFailure, whenHeld);
    if (locked && !vault::locksUnsupported(locked))
        return fail(FileFailure, "Не удалось заблокировать каталог: " + failure_text::failureText(locked)
                                     + " Ничего не изменено.");
    if (locked) // the program works unlocked there too (see locksUnsupported)
        err << "Файловая система каталога не поддерживает блокировки: не открывайте менеджер паролей "
               "и другие копии password-manager-cli в нем, пока команда работает.\n";
    // Set also where the file system has no locks, so it means that this command may go on to
    // write, not that a lock is surely held.
    locked_ = true;
    return Done;
}

int Session::lockDirectory()
{
    return lock("Менеджер паролей или другая копия password-manager-cli открыты в этом каталоге: "
                "закройте их и повторите. Ничего не изменено.");
}

// The lock comes before the password: a busy directory is told before anything is typed, and the
// key that is checked stays the current one until the command ends.
int Session::lockAndUnlock(vault::VaultKey& key)
{
    if (const int status = lockDirectory(); status != Done)
        return status;
    return unlock(key);
}

// Two record files tell of a write that was cut off: one of a master password change, one of an
// append. With neither there, only leftovers are cleared; with either, the lock is taken and the
// recovery runs, even for a command that would otherwise only read.
int Session::finishInterruptedWrites()
{
    std::error_code unknown;
    // Compared with Missing and not with "present", so a record whose state cannot be determined
    // is treated as there; the reason in `unknown` is not needed for that.
    const bool change = vault::presenceOf(directory, std::string(vault::changeRecordName), unknown) != vault::Presence::Missing;
    const bool append = vault::presenceOf(directory, std::string(vault::appendRecordName), unknown) != vault::Presence::Missing;
    if (!change && !append) {
        removeLeftovers();
        return Done;
    }
    // With both records there, the message speaks of the password change.
    if (const int status = lock(change ? "Смена мастер-пароля в этом каталоге не завершена, а менеджер паролей или другая "
                                         "копия password-manager-cli открыты в нем: закройте их и повторите."
                                       : "Добавление записей в этом каталоге не завершено, а менеджер паролей или другая "
                                         "копия password-manager-cli открыты в нем: закройте их и повторите.");
        status != Done)
        return status;
    const recovery::Recovered recovered = recovery::finishInterruptedWrites(directory, locked_);
    if (!recovered.failure.empty())
        return fail(FileFailure, joined(recovered.failure));
    // Notes tell what the recovery did. They go to err, so the command's own output stays clean,
    // and the command goes on.
    for (const std::string& note : recovered.notes)
        err << note << '\n';
    return Done;
}

void Session::removeLeftovers()
{
    // Without the lock, the temporaries could be another writer's, still running.
    if (locked_)
        vault::removeLeftoverTemporaries(directory);
}

// With --generate nothing is asked and standard input is left unread; otherwise the password is
// typed or comes from the line after the master password. `password` is changed only on success.
int Session::newEntryPassword(vault::SecureString& password)
{
    if (const auto generate = options.value(option::generate)) {
        std::size_t length = vault::defaultGeneratedLength;
        // A bare --generate leaves "" and so keeps the default length; parseLength() is tried only
        // on a value that was given.
        if (!generate->empty() && !parseLength(*generate, length))
            return fail(Usage, lengthProblem(*generate));
        auto generated = vault::generatePassword(length);
        if (!generated)
            return fail(FileFailure, "Генератор случайных чисел OpenSSL не сработал.");
        password = std::move(*generated);
        return Done;
    }
    std::string problem;
    auto typed = readEntryPassword(options.has(option::passwordStdin), problem);
    if (!typed)
        return fail(Usage, problem);
    password = std::move(*typed);
    return Done;
}

} // namespace cli
