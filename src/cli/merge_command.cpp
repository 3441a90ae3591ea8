// Invariant: merge writes only by one append of the whole plan (or one replace,
// with a backup, when it takes removed lines out), under the directory lock,
// after every copy was judged whole; a dry run and every refusal write nothing,
// and the copies are only ever read.
#include "cli/damaged_lines.h"
#include "cli/handlers.h"
#include "cli/one_line.h"
#include "cli/removal_notes.h"
#include "cli/session.h"
#include "failure_text/failure_text.h"
#include "files/conflict_copies.h"
#include "files/file_location.h"
#include "housekeeping/merge.h"
#include "housekeeping/merge_write.h"
#include "vault/removals.h"
#include "vault/store.h"

#include <filesystem>

namespace cli {

// The store's upkeep is shared with the windows; the companion tells its results.
using namespace housekeeping;

namespace {

// Guillemets set a label off from the Russian sentence around it, so a name with spaces or a full
// stop still reads as one thing.
std::string inQuotes(std::string_view text) { return "«" + std::string(text) + "»"; }

// The path of an open directory, for messages.
std::string pathOf(const vault::Directory& directory)
{
    // The kernel keeps a link for each open descriptor that leads to its directory, so the path is
    // read back from the descriptor and not remembered from the command line. Without a readable
    // /proc the link fails and "?" is returned; collectCopies() uses the result only for display.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(directory.fd()), error);
    return error ? std::string("?") : path.string();
}

// The copies the command line names (from the current directory), or else those
// found beside the file the store is (where a link named "Passwords" leads);
// Done with no copy when there is none.
int collectCopies(Session& session, std::vector<CopyFile>& copies)
{
    // Named copies switch the search off. They are paired with the current directory, not with
    // session.directory: with "--directory /vault" an argument "old.txt" still means the file
    // where the user's shell stands. The path as typed doubles as the label.
    if (!session.options.arguments.empty()) {
        const vault::Directory here(".");
        for (const std::string& path : session.options.arguments)
            copies.push_back({here, path, path});
        return Done;
    }
    // The store's real place is needed before the search: when "Passwords" is a link into a
    // synchronized folder, the conflict copies lie beside its target, and a search in
    // session.directory would miss them.
    const vault::FileLocation store = vault::locateFile(session.directory, std::string(vault::storeFileName));
    if (store.error)
        return session.fail(FileFailure, "Не удалось найти файл Passwords: " + failure_text::failureText(store.error));
    const vault::ConflictCopies found = vault::findConflictCopies(store.directory, store.name);
    if (found.error)
        return session.fail(FileFailure, "Не удалось прочитать каталог файла Passwords: " + failure_text::failureText(found.error));
    // Equal descriptor numbers mean that locateFile() handed back the session's own directory, and
    // a bare name is then clear enough. Otherwise the label carries the path: a copy "a" found in
    // /data/sync is shown as "/data/sync/a".
    const std::string prefix = store.directory.fd() == session.directory.fd() ? std::string() : pathOf(store.directory) + "/";
    // A skipped file is told but does not end the search: the copies that were found are still
    // merged.
    for (const auto& [name, why] : found.skipped)
        session.err << inQuotes(prefix + name) << " пропущен: " << failure_text::failureText(why) << '\n';
    for (const std::string& name : found.files)
        copies.push_back({store.directory, name, prefix + name});
    // Finding nothing is no failure: Done goes back with `copies` empty, and merge() ends on that
    // before it asks for a password.
    if (copies.empty())
        session.err << "Копий файла " << prefix + store.name
                    << ", которые оставляют Syncthing, Nextcloud, ownCloud и Dropbox, не найдено.\n";
    return Done;
}

// Tells why `plan` cannot be carried out; returns the status of the first reason.
int tellRefusal(Session& session, const MergePlan& plan, const std::vector<CopyFile>& copies)
{
    // Trouble with the store itself is told alone and first, with no word on the copies: whatever
    // their verdicts are, nothing can be merged until the store can be read whole.
    if (plan.storeError)
        return session.fail(FileFailure, "Не удалось прочитать файл Passwords: " + failure_text::failureText(plan.storeError)
                                             + " Ничего не записано.");
    if (!plan.storeDamaged.empty())
        return tellDamagedStore(session, plan.storeDamaged, "Ничего не записано.");
    const auto otherKey = session.options.value(option::key);
    // Each bad copy is told, but the exit status is that of the first one. With the verdicts
    // Merged, NotAStore, Unreadable the first is passed over, the second makes the status Refused,
    // and the third prints its reason without turning it into FileFailure.
    int status = Done;
    // The plan's copies and `copies` run in parallel: the same index gives the verdict in one and
    // the label in the other, so neither list may be reordered or filtered on its own.
    for (std::size_t i = 0; i < plan.copies.size(); ++i) {
        const CopyMerge& copy = plan.copies[i];
        const std::string name = inQuotes(copies[i].label);
        // Refused stands for the verdicts about what a copy contains; the cases for a failed
        // operation or a wrongly named file put their own status over it.
        int copyStatus = Refused;
        switch (copy.verdict) {
        case CopyMerge::Verdict::Merged:
            // This `continue` belongs to the loop, not to the switch: it jumps past the update of
            // `status`, so a good copy among bad ones does not count as a reason.
            continue;
        case CopyMerge::Verdict::Unreadable:
            session.err << "Не удалось прочитать копию " << name << ": " << failure_text::failureText(copy.error) << '\n';
            copyStatus = FileFailure;
            break;
        case CopyMerge::Verdict::TheStore:
            session.err << name << " — это сам файл Passwords, а не его копия.\n";
            copyStatus = Usage;
            break;
        case CopyMerge::Verdict::NotAStore:
            session.err << name << " — не файл записей менеджера паролей.\n";
            break;
        case CopyMerge::Verdict::OtherKey:
            if (otherKey)
                session.err << "Копия " << name << " не открывается ни ключом Key этого каталога, ни ключом " << *otherKey
                            << ".\n";
            else
                session.err << "Копия " << name << " зашифрована другим ключом (на другой машине сменили мастер-пароль "
                               "или зарегистрировались заново): укажите файл Key той машины в --key ФАЙЛ.\n";
            break;
        case CopyMerge::Verdict::Damaged:
            for (const vault::DamagedLine& line : copy.damaged)
                session.err << "Копия " << name << ", " << damagedLineText(line);
            session.err << "В копии " << name << " есть поврежденные строки. Спасите остальные: скопируйте ее под именем "
                           "Passwords вместе с ее файлом Key в новый каталог, выполните «password-manager-cli --directory "
                           "КАТАЛОГ salvage -o СПАСЕНО» и объедините СПАСЕНО/Passwords.\n";
            break;
        case CopyMerge::Verdict::SealingFailed:
            session.err << "Не удалось зашифровать заново запись копии " << name << ".\n";
            copyStatus = FileFailure;
            break;
        }
        // Done serves as "no reason seen yet", so a later copy cannot replace the status once it
        // is set.
        if (status == Done)
            status = copyStatus;
    }
    // Relies on merge() coming here only for a refused plan. If no copy had a reason, `status`
    // would still be Done, and the command would say that nothing was written yet exit as a
    // success.
    return session.fail(status, "Ничего не записано.");
}

// `backup`: where the store was kept when lines were taken out of it.
void tellMerge(Session& session, const MergePlan& plan, const std::vector<CopyFile>& copies, bool dryRun,
               const std::string& backup)
{
    // Gathered over all the copies, so that the advice on conflicts is printed once at the end and
    // not after each copy.
    bool conflicts = false;
    for (std::size_t i = 0; i < plan.copies.size(); ++i) {
        const CopyMerge& copy = plan.copies[i];
        const std::string name = inQuotes(copies[i].label);
        session.err << "Копия " << name << ": записей " << copy.entries << ", новых " << copy.added << ", уже есть "
                    << copy.present;
        if (copy.removed > 0)
            session.err << ", удаленных " << copy.removed;
        session.err << ".\n";
        // A tail is what follows the last complete line, left by a save that was cut off. It is
        // told but does not count among the entries and does not make the copy damaged.
        if (copy.tailSize > 0)
            session.err << "Копия " << name << ": после последней строки " << copy.tailSize
                        << " байт оборванного сохранения, это не запись.\n";
        // The service and login come out of decrypted entries and may hold line breaks; oneLine()
        // keeps each conflict on its own line of the message.
        for (const MergeConflict& conflict : copy.conflicts)
            session.err << conflictText(plan, conflict, oneLine(conflict.service), oneLine(conflict.login)) << '\n';
        conflicts = conflicts || !copy.conflicts.empty();
    }
    for (const auto& [service, login] : plan.notBroughtBack)
        session.err << housekeeping::notBroughtBackText(oneLine(service), oneLine(login)) << '\n';
    const std::size_t added = plan.records.size();
    const std::size_t takenOut = plan.takenOut.size();
    // The order of these cases matters. A dry run comes first, because its plan may list lines to
    // take out though none were. Lines taken out come before "nothing new", because a merge that
    // adds no entry may still have replaced the store. With 10 entries in the store, 2 taken out
    // and 3 added, the message ends with 10 - 2 + 3 = 11.
    if (dryRun)
        session.err << "Пробный запуск: ничего не записано. Новых записей: " << added << ".\n";
    else if (takenOut > 0)
        session.err << "Из файла Passwords убрано удаленных записей: " << takenOut << ", добавлено записей: " << added
                    << " (было " << plan.storeEntries << ", стало " << plan.storeEntries - takenOut + added
                    << "). Прежний файл Passwords сохранен как " << backup << ". Копии не изменены: теперь их можно удалить.\n";
    else if (added == 0)
        session.err << "Новых записей нет, ничего не записано. Копии не изменены: их можно удалить.\n";
    else
        session.err << "В файл Passwords добавлено записей: " << added << " (было " << plan.storeEntries << ", стало "
                    << plan.storeEntries + added << "). Копии не изменены: теперь их можно удалить.\n";
    if (conflicts)
        session.err << "Номера записей — как в файле Passwords после объединения; при конфликте сохранены обе записи: "
                       "«show --number N» покажет запись, «remove --number N» удалит лишнюю.\n";
}

// Tells what the write of a plan made of the list of removals and the store.
int tellWrite(Session& session, const MergePlan& plan, const vault::Removals& removals, const MergeWrite& written)
{
    // The list of removed entries is judged before the store: its message says that nothing was
    // written, which holds only while the list is written ahead of the store. Swapping the two
    // writes would make this text untrue.
    if (written.listError)
        return session.fail(FileFailure, "Не удалось дополнить список удаленных записей " + removals.listName + ": "
                                             + failure_text::failureText(written.listError) + " Ничего не записано.");
    // Told before the store's own result, since the copies of the list are already joined to it by
    // then, even when the write of the store fails afterwards.
    for (const std::string& copy : removals.copies)
        session.err << "Копия списка удаленных записей «" << copy << "» объединена с " << removals.listName
                    << ": ее можно удалить.\n";
    // The ending follows the kind of write: with no lines to take out it was an append, so nothing
    // was "added"; otherwise it was a replacement, so nothing was "changed".
    if (written.storeError)
        return session.fail(FileFailure, "Не удалось записать файл Passwords: " + failure_text::failureText(written.storeError)
                                             + (plan.takenOut.empty() ? " Ничего не добавлено." : " Ничего не изменено."));
    // A lost group is only a remark on a write that succeeded, so the status stays Done.
    tellGroupLost(session, written.groupLost);
    return Done;
}

} // namespace

// Goes from the cheapest check to the costliest: first the copies are found, then the directory is
// locked and the master password asked, then the other key's password, and only then does one
// runMerge() call plan and, unless it is a dry run, write. What follows only reports: a list that
// could not be read, a refused plan, a failed write, and at last the result.
int merge(Session& session)
{
    const bool dryRun = session.options.has(option::dryRun);
    std::vector<CopyFile> copies;
    // Stops on a failure and also on an empty list with Done, so a user with nothing to merge is
    // not asked for a password.
    if (const int status = collectCopies(session, copies); status != Done || copies.empty())
        return status;
    vault::VaultKey key;
    // A dry run writes nothing, so it needs no lock: it may run beside the program.
    if (const int status = dryRun ? session.unlock(key) : session.lockAndUnlock(key); status != Done)
        return status;
    // Stays empty without --key, and runMerge() then gets a null pointer. The other password is
    // asked after this directory's own, so with --password-stdin it must be the second line of the
    // input.
    std::optional<vault::VaultKey> otherKey;
    if (const auto keyFile = session.options.value(option::key))
        if (const int status = session.unlockKeyFile(*keyFile, otherKey.emplace()); status != Done)
            return status;

    const MergeRun run = runMerge(session.directory, key, otherKey ? &*otherKey : nullptr, copies,
                                  dryRun ? MergeStep::Plan : MergeStep::Write, session.options.has(option::keepRemoved));
    // Looked at before the plan: without the list of removals it cannot be known which entries of
    // a copy were removed on purpose, so the plan's verdicts are not reported.
    if (run.removals.error)
        return session.fail(FileFailure, "Не удалось прочитать список удаленных записей " + run.removals.listName + ": "
                                             + failure_text::failureText(run.removals.error) + " Ничего не записано.");
    if (run.plan.refused())
        return tellRefusal(session, run.plan, copies);
    if (!dryRun)
        if (const int status = tellWrite(session, run.plan, run.removals, run.written); status != Done)
            return status;
    // The backup's name is printed only when a real run took lines out, so what the field holds
    // after a dry run or a plain append does not matter.
    tellMerge(session, run.plan, copies, dryRun, run.written.backup);
    return Done;
}

} // namespace cli
