// Invariant: the merge appends the plan's records in one vault append, planned
// again at the moment of «Объединить»; nothing here writes to a copy.
#include "manager/sync_copies.h"

#include "housekeeping/merge.h"
#include "housekeeping/merge_write.h"
#include "ui/accessibility.h"
#include "ui/busy_cursor.h"
#include "ui/failure_window.h"
#include "ui/typed_secret.h"
#include "ui/vault_text.h"
#include "ui/window.h"
#include "vault/conflict_copies.h"
#include "vault/file_io.h"
#include "vault/key_file.h"
#include "vault/removals.h"
#include "vault/store.h"

#include <algorithm>
#include <optional>

namespace manager {

namespace {

// The copies beside the file that Passwords is (where a link named so leads).
std::vector<housekeeping::CopyFile> findCopies(const vault::Directory& directory)
{
    std::vector<housekeeping::CopyFile> copies;
    const vault::FileLocation store = vault::locateFile(directory, std::string(vault::storeFileName));
    if (store.error)
        return copies;
    for (const std::string& name : vault::findConflictCopies(store.directory, store.name).files)
        copies.push_back({store.directory, name, name});
    return copies;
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

void tellMerged(const housekeeping::MergePlan& plan)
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
    lines << QStringLiteral("Откройте список заново, чтобы увидеть новые записи.")
          << QStringLiteral("Копии не изменены: теперь их можно удалить.");
    ui::openLinesWindow(QStringLiteral("Копии объединены"), lines);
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

} // namespace

bool syncCopiesExist(const vault::Directory& directory) { return !findCopies(directory).empty(); }

void offerSyncCopies(const vault::Directory& directory, const vault::VaultKey& key)
{
    using namespace ui;
    const std::vector<housekeeping::CopyFile> copies = findCopies(directory);
    if (copies.empty())
        return;
    // A list that cannot be read counts as empty here: the merge itself reads it again and refuses then.
    const vault::Removals removed = vault::readRemovals(directory);
    const housekeeping::MergePlan plan = housekeeping::planMerge(directory, key, nullptr, copies, &removed.lines);
    const QString count = QStringLiteral("Найдены копии файла Passwords от программы синхронизации: %1. "
                                         "Записей, которых нет у вас: %2.")
                              .arg(copies.size())
                              .arg(plan.records.size());
    QStringList lines{count};
    const bool otherKeyed = std::any_of(plan.copies.begin(), plan.copies.end(), [](const housekeeping::CopyMerge& copy) {
        return copy.verdict == housekeeping::CopyMerge::Verdict::OtherKey;
    });
    // The other machine's password opens its copy only with its Key, which the sync tool also kept.
    const bool otherAsked = otherKeyed && !keyCopies(directory).empty();
    const QStringList problems = planProblems(plan, copies, otherAsked);
    lines << problems;
    if (otherAsked)
        lines << QStringLiteral("Часть копий сохранена под другим мастер-паролем: введите его, чтобы объединить и их.");
    if (problems.isEmpty())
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
        const vault::Removals removals = vault::readRemovals(directory);
        housekeeping::MergePlan planned;
        housekeeping::MergeWrite written;
        {
            const BusyCursor busy;
            if (!removals.error)
                planned = housekeeping::planMerge(directory, key, otherKey ? &*otherKey : nullptr, now, &removals.lines);
            if (!removals.error && !planned.refused())
                written = housekeeping::carryOutMerge(directory, planned, removals);
        }
        notice->close();
        if (removals.error)
            return openFailureWindow(QStringLiteral("прочитать"), removals.listName, removals.error);
        if (const QStringList refusal = planProblems(planned, now); planned.refused() || !refusal.isEmpty())
            return openLinesWindow(QStringLiteral("Ошибка"), QStringList{QStringLiteral("Копии не объединены.")} + refusal);
        if (written.listError)
            return openFailureWindow(QStringLiteral("записать"), removals.listName, written.listError);
        if (written.storeError)
            return openFailureWindow(QStringLiteral("записать"), vault::storeFileName, written.storeError);
        tellMerged(planned);
    };
    if (problems.isEmpty())
        notice->button(QStringLiteral("Sync_Merge"), ButtonStyle::Primary, QStringLiteral("Объединить"), headerFont(10),
                       topLeft(middle - 150, buttonTop, 140, 45), merge);
    notice->button(QStringLiteral("Sync_Later"), ButtonStyle::Plain, QStringLiteral("Не сейчас"), headerFont(10),
                   topLeft(problems.isEmpty() ? middle + 10 : middle - 70, buttonTop, 140, 45), [notice] { notice->close(); });
    notice->open();
    announceNotice(notice, lines.join(u' '));
}

} // namespace manager
