// Invariant: the merge appends the plan's records in one vault append, planned
// again at the moment of «Объединить»; nothing here writes to a copy. Plans and
// the merge run off the window thread, which only shows their outcome.
#include "manager/sync_copies.h"

#include "failure_text/failure_text.h"
#include "files/conflict_copies.h"
#include "files/errors.h"
#include "files/file_access.h"
#include "files/file_location.h"
#include "housekeeping/merge.h"
#include "housekeeping/merge_write.h"
#include "ui/accessibility.h"
#include "ui/background_job.h"
#include "ui/failure_window.h"
#include "ui/typed_secret.h"
#include "ui/vault_text.h"
#include "ui/window.h"
#include "vault/key_file.h"
#include "vault/removals.h"
#include "vault/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

namespace manager {

namespace {

// The copies beside the file that Passwords is (where a link named so leads);
// `tooLarge`, when given, gets a sentence for each one skipped for its size.
std::vector<housekeeping::CopyFile> findCopies(const vault::Directory& directory, QStringList* tooLarge = nullptr)
{
    std::vector<housekeeping::CopyFile> copies;
    const vault::FileLocation store = vault::locateFile(directory, std::string(vault::storeFileName));
    if (store.error)
        return copies;
    const vault::ConflictCopies found = vault::findConflictCopies(store.directory, store.name);
    for (const std::string& name : found.files)
        copies.push_back({store.directory, name, name});
    if (tooLarge)
        for (const auto& [name, why] : found.skipped)
            if (why == vault::Error::CopyTooLarge)
                *tooLarge << QStringLiteral("Копия «%1» пропущена: %2").arg(ui::textOf(name), ui::textOf(failure_text::failureText(why)));
    return copies;
}

using housekeeping::MergeRun;

// Plans the merge of `copies` into the store opened by `key` (and `otherKey`);
// carries it out too when `write` and nothing refuses it. A list of removals that
// cannot be read counts as empty when only counting: the merge reads it again and refuses then.
MergeRun runMerge(const vault::Directory& directory, const vault::VaultKey& key, const std::optional<vault::VaultKey>& otherKey,
                  const std::vector<housekeeping::CopyFile>& copies, bool write)
{
    return housekeeping::runMerge(directory, key, otherKey ? &*otherKey : nullptr, copies,
                                  write ? housekeeping::MergeStep::Write : housekeeping::MergeStep::Plan);
}

// Why a copy cannot be merged, in a sentence; empty for one that can, and for
// one under another master password when that password is asked for.
QString copyProblem(const housekeeping::CopyMerge& copy, const QString& name, bool otherAsked)
{
    using Verdict = housekeeping::CopyMerge::Verdict;
    switch (copy.verdict) {
    case Verdict::Merged: return copy.damaged.empty() ? QString() : QStringLiteral("В копии «%1» есть поврежденные строки.").arg(name);
    case Verdict::OtherKey:
        return otherAsked ? QString()
                          : QStringLiteral("Копия «%1» сохранена под другим мастер-паролем, а копии файла Key рядом нет: "
                                           "здесь ее не прочитать.").arg(name);
    case Verdict::Unreadable:
    case Verdict::TheStore:
    case Verdict::NotAStore:
    case Verdict::Damaged:
    case Verdict::SealingFailed: break;
    }
    return QStringLiteral("Копию «%1» не прочитать как файл записей.").arg(name);
}

// The reasons a plan cannot be carried out, one line each.
QStringList planProblems(const housekeeping::MergePlan& plan, const std::vector<housekeeping::CopyFile>& copies,
                         bool otherAsked = false)
{
    QStringList problems;
    if (plan.storeError || !plan.storeDamaged.empty())
        problems << QStringLiteral("Файл Passwords не прочитать целиком.");
    for (std::size_t i = 0; i < plan.copies.size(); ++i)
        if (const QString problem = copyProblem(plan.copies[i], ui::textOf(copies[i].label), otherAsked); !problem.isEmpty())
            problems << problem;
    return problems;
}

// Deletes the copies that hold nothing new, as `run` judged them again just now
// (a sync tool may have written one since), and tells which were deleted and
// which kept, and why.
void deleteMergedCopies(const MergeRun& run, const std::vector<housekeeping::CopyFile>& copies)
{
    const housekeeping::MergePlan& plan = run.plan;
    QStringList deleted;
    QStringList lines;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const QString name = ui::textOf(copies[i].label);
        // Judged against a store that could be read whole only, and a list of removals that could be read.
        if (run.removals.error || plan.storeError || !plan.storeDamaged.empty() || !plan.copies[i].holdsNothingNew()) {
            lines << QStringLiteral("Копия «%1» оставлена: %2.")
                         .arg(name, plan.copies[i].added > 0 ? QStringLiteral("в ней есть записи, которых нет в файле Passwords")
                                                             : QStringLiteral("ее не удалось прочитать целиком"));
            continue;
        }
        if (::unlinkat(copies[i].directory.fd(), copies[i].name.c_str(), 0) != 0) {
            lines << QStringLiteral("Копию «%1» не удалось удалить: %2")
                         .arg(name, ui::reasonText(std::error_code(errno, std::generic_category())));
            continue;
        }
        copies[i].directory.sync();
        deleted << name;
    }
    if (!deleted.isEmpty())
        lines.prepend(QStringLiteral("Удалены копии: %1.").arg(deleted.join(QStringLiteral(", "))));
    if (lines.isEmpty())
        lines << QStringLiteral("Копий больше нет.");
    ui::openLinesWindow(QStringLiteral("Копии от синхронизации"), lines);
}

// A window of `lines` with «Удалить копии» and «Оставить»: the copies it deletes
// hold nothing new, judged again off the window thread.
void offerDeletion(const QString& title, const QStringList& lines, const vault::Directory& directory,
                   const std::shared_ptr<const vault::VaultKey>& key, const std::optional<vault::VaultKey>& otherKey)
{
    using namespace ui;
    Window* window = linesWindow(title, lines, 60);
    const int top = window->height() - 60;
    const int middle = window->width() / 2;
    window->button(QStringLiteral("Sync_Delete"), ButtonStyle::Primary, QStringLiteral("Удалить копии"), headerFont(10),
                   topLeft(middle - 150, top, 140, 45), [=] {
                       const std::vector<housekeeping::CopyFile> now = findCopies(directory);
                       window->setEnabled(false); // one deletion at a time
                       BackgroundJob<MergeRun>::start(
                           window, [directory, key = *key, otherKey, now] { return runMerge(directory, key, otherKey, now, false); },
                           [window, now](MergeRun& run) {
                               window->close();
                               deleteMergedCopies(run, now);
                           });
                   });
    window->button(QStringLiteral("Sync_Keep"), ButtonStyle::Plain, QStringLiteral("Оставить"), headerFont(10),
                   topLeft(middle + 10, top, 140, 45), [window] { window->close(); });
    window->open();
    announceNotice(window, lines.join(u' '));
}

void tellMerged(const housekeeping::MergePlan& plan, const vault::Directory& directory,
                const std::shared_ptr<const vault::VaultKey>& key, const std::optional<vault::VaultKey>& otherKey)
{
    QStringList lines{QStringLiteral("В файл Passwords добавлено записей: %1 (было %2, стало %3).")
                          .arg(plan.records.size())
                          .arg(plan.storeEntries)
                          .arg(plan.storeEntries - plan.takenOut.size() + plan.records.size())};
    // Entries removed here or on the other machine stay removed, and are named.
    for (const auto& [service, login] : plan.notBroughtBack)
        lines << ui::textOf(housekeeping::notBroughtBackText(service, login));
    bool conflicts = false;
    for (const housekeeping::CopyMerge& copy : plan.copies)
        for (const housekeeping::MergeConflict& conflict : copy.conflicts) {
            lines << ui::textOf(housekeeping::conflictText(plan, conflict, conflict.service, conflict.login));
            conflicts = true;
        }
    if (conflicts)
        lines << QStringLiteral("При конфликте сохранены обе записи: откройте лишнюю в списке и удалите ее.");
    if (!plan.records.empty())
        lines << QStringLiteral("Откройте список заново, чтобы увидеть новые записи.");
    lines << QStringLiteral("Копии не изменены: все их записи теперь есть у вас, копии можно удалить.");
    offerDeletion(QStringLiteral("Копии объединены"), lines, directory, key, otherKey);
}

// The sync tool's copies of Key beside the file that Key is: the other machine's key files.
std::vector<std::pair<vault::Directory, std::string>> keyCopies(const vault::Directory& directory)
{
    std::vector<std::pair<vault::Directory, std::string>> copies;
    const vault::FileLocation key = vault::locateFile(directory, std::string(vault::keyFileName));
    if (!key.error)
        for (std::string& name : vault::findConflictCopies(key.directory, key.name).files)
            copies.emplace_back(key.directory, std::move(name));
    return copies;
}

// The key that `typed` opens in one of the copies of Key, if any.
std::optional<vault::VaultKey> otherKeyOf(const vault::Directory& directory, const QString& typed)
{
    if (!ui::isAscii(typed))
        return std::nullopt;
    const vault::SecureString password = ui::secureLatin1(typed);
    for (const auto& [folder, name] : keyCopies(directory)) {
        std::string content;
        if (vault::readRegularFile(folder, name, vault::maxKeyFileSize, content))
            continue;
        if (vault::MasterCheck check = vault::checkKeyFileContent(content, {password.data(), password.size()}); check.key)
            return std::move(check.key);
    }
    return std::nullopt;
}

// Tells how a merge asked for from the notice went.
void tellMergeRun(const MergeRun& run, const std::vector<housekeeping::CopyFile>& copies, const vault::Directory& directory,
                  const std::shared_ptr<const vault::VaultKey>& key, const std::optional<vault::VaultKey>& otherKey)
{
    using namespace ui;
    if (run.removals.error)
        return openFailureWindow(QStringLiteral("прочитать"), run.removals.listName, run.removals.error);
    if (const QStringList refusal = planProblems(run.plan, copies); run.plan.refused() || !refusal.isEmpty())
        return openLinesWindow(QStringLiteral("Ошибка"), QStringList{QStringLiteral("Копии не объединены.")} + refusal);
    if (run.written.listError)
        return openFailureWindow(QStringLiteral("записать"), run.removals.listName, run.written.listError);
    if (run.written.storeError)
        return openFailureWindow(QStringLiteral("записать"), vault::storeFileName, run.written.storeError);
    tellMerged(run.plan, directory, key, otherKey);
}

// The notice of `copies` (and of those too large to read) after `plan` counted
// them, with «Объединить» when nothing keeps it from merging. `key` is the list
// window's, which follows a change of the master password. Copies that hold
// nothing new are offered for deletion when `asked`; else `nothingNew` runs.
void openNotice(const vault::Directory& directory, const std::shared_ptr<const vault::VaultKey>& key,
                const std::vector<housekeeping::CopyFile>& copies, const QStringList& tooLarge,
                const housekeeping::MergePlan& plan, bool asked, const std::function<void()>& nothingNew)
{
    using namespace ui;
    const QString count = QStringLiteral("Найдены копии файла Passwords от программы синхронизации: %1. "
                                         "Записей, которых нет у вас: %2.")
                              .arg(copies.size())
                              .arg(plan.records.size());
    QStringList lines;
    if (!copies.empty())
        lines << count;
    lines << tooLarge;
    const bool otherKeyed = std::any_of(plan.copies.begin(), plan.copies.end(), [](const housekeeping::CopyMerge& copy) {
        return copy.verdict == housekeeping::CopyMerge::Verdict::OtherKey;
    });
    // The other machine's password opens its copy only with its Key, which the sync tool also kept.
    const bool otherAsked = otherKeyed && !keyCopies(directory).empty();
    const QStringList problems = planProblems(plan, copies, otherAsked);
    // Copies merged before: told once, in the list window's tool tip, and offered for deletion from its menu.
    const bool holdNothingNew = !copies.empty() && tooLarge.isEmpty() && problems.isEmpty() && !otherKeyed
        && plan.takenOut.empty()
        && std::all_of(plan.copies.begin(), plan.copies.end(), [](const housekeeping::CopyMerge& copy) { return copy.holdsNothingNew(); });
    if (holdNothingNew) {
        if (asked)
            offerDeletion(QStringLiteral("Копии от синхронизации"),
                          {count, QStringLiteral("Все их записи уже есть у вас: копии можно удалить.")}, directory, key, std::nullopt);
        else if (nothingNew)
            nothingNew();
        return;
    }
    lines << problems;
    if (otherAsked)
        lines << QStringLiteral("Часть копий сохранена под другим мастер-паролем: введите его, чтобы объединить и их.");
    const bool mergeable = problems.isEmpty() && !copies.empty();
    if (mergeable)
        lines << QStringLiteral("Объединение добавит их в файл Passwords; список покажет их, когда вы откроете его заново.");
    const int fieldSpace = otherAsked ? 60 : 0;
    Window* notice = linesWindow(QStringLiteral("Копии от синхронизации"), lines, 60 + fieldSpace);
    const int buttonTop = notice->height() - 60;
    const int middle = notice->width() / 2;
    QLineEdit* otherMaster = nullptr;
    Slot wrongOther;
    if (otherAsked) {
        otherMaster = notice->maskedField(QStringLiteral("Sync_Other_Master"), centred(middle, buttonTop - 25, 230, 35));
        otherMaster->setAccessibleName(QStringLiteral("Мастер-пароль копии"));
        wrongOther = notice->slot("Sync_Other_Wrong", {middle, buttonTop - 52}, QStringLiteral("Неверный мастер-пароль копии!"),
                                  textFont(9));
    }
    auto merge = [directory, key, notice, otherMaster, wrongOther] {
        notice->hideSlots();
        std::optional<vault::VaultKey> otherKey;
        if (otherMaster && !(otherKey = otherKeyOf(directory, otherMaster->text())))
            return wrongOther.show();
        const std::vector<housekeeping::CopyFile> now = findCopies(directory);
        notice->setEnabled(false); // one merge at a time
        BackgroundJob<MergeRun>::start(
            notice, [directory, key = *key, otherKey, now] { return runMerge(directory, key, otherKey, now, true); },
            [notice, now, directory, key, otherKey](MergeRun& run) {
                notice->close();
                tellMergeRun(run, now, directory, key, otherKey);
            });
    };
    if (mergeable)
        notice->button(QStringLiteral("Sync_Merge"), ButtonStyle::Primary, QStringLiteral("Объединить"), headerFont(10),
                       topLeft(middle - 150, buttonTop, 140, 45), merge);
    notice->button(QStringLiteral("Sync_Later"), ButtonStyle::Plain, QStringLiteral("Не сейчас"), headerFont(10),
                   topLeft(mergeable ? middle + 10 : middle - 70, buttonTop, 140, 45), [notice] { notice->close(); });
    notice->open();
    announceNotice(notice, lines.join(u' '));
}

} // namespace

bool syncCopiesExist(const vault::Directory& directory)
{
    QStringList tooLarge;
    return !findCopies(directory, &tooLarge).empty() || !tooLarge.isEmpty();
}

QString nothingNewInCopies()
{
    return QStringLiteral("Копии файла Passwords от синхронизации уже объединены, нового в них нет: "
                          "удалить их можно в меню, «Объединить копии…».");
}

void offerSyncCopies(const vault::Directory& directory, std::shared_ptr<const vault::VaultKey> key, QObject* owner,
                     bool asked, std::function<void()> nothingNew)
{
    QStringList tooLarge;
    std::vector<housekeeping::CopyFile> copies = findCopies(directory, &tooLarge);
    if (copies.empty() && tooLarge.isEmpty())
        return;
    // A large copy takes long to read: the windows stay responsive meanwhile.
    ui::BackgroundJob<MergeRun>::start(
        owner, [directory, key = *key, copies] { return runMerge(directory, key, std::nullopt, copies, false); },
        [directory, key, copies, tooLarge, asked, nothingNew](MergeRun& run) {
            openNotice(directory, key, copies, tooLarge, run.plan, asked, nothingNew);
        });
}

} // namespace manager
