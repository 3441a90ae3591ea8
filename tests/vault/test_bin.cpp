// The bin: every line that leaves the store is kept sealed for 30 days and listed
// for good; restore and forget; its file's own rules (damage, copies, the bound);
// cuts at every file call of the writes that use it; the bound on backups.
#include "files/cut_points.h"
#include "files/errors.h"
#include "housekeeping/merge_write.h"
#include "support/temp_dir.h"
#include "vault/backup_pruning.h"
#include "vault/bin.h"
#include "vault/charset.h"
#include "vault/entry_edit.h"
#include "vault/key_file.h"
#include "vault/record.h"
#include "vault/removals.h"
#include "vault/store.h"
#include "vault/store_replace.h"

#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>

namespace {

const std::string master = "Master#1";
constexpr std::int64_t day = 24 * 60 * 60;
std::int64_t clockNow = 1'800'000'000;
std::int64_t fakeClock() { return clockNow; }

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string textOf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return text;
}

// A registered directory whose store holds an entry for each service given.
struct Vault {
    TempDir dir;
    std::optional<vault::VaultKey> key;

    explicit Vault(std::initializer_list<std::string> services, const std::string& password = master)
    {
        [&] { QVERIFY(!vault::createKeyFile(dir.directory(), password).error); }();
        key = vault::checkMaster(dir.directory(), password).key;
        std::vector<std::string> lines;
        for (const std::string& service : services)
            lines.push_back(line(service));
        dir.write("Passwords", textOf(lines));
    }

    std::string line(const std::string& service, const std::string& login = "me") const
    {
        return *vault::encodeRecord(*key, vault::makeSalt(), service, login, "pw-" + service);
    }
    std::vector<std::string> store() const { return linesOf(dir.read("Passwords")); }
    vault::BinContents bin() const { return vault::readBin(dir.directory(), *key); }
    // "service login reason" of each item, newest first.
    QStringList binText() const
    {
        QStringList items;
        for (const vault::BinItem& item : bin().items)
            items << QString::fromStdString(std::string(vault::piece(item.pieces, 0)) + " " + std::string(vault::piece(item.pieces, 1))
                                            + " " + std::string(vault::binReasonText(item.reason)));
        return items;
    }
    QStringList services() const
    {
        QStringList names;
        const vault::StoreRead read = vault::readRecords(dir.directory(), *key);
        for (const vault::Pieces& pieces : read.entries)
            names << QString::fromStdString(std::string(vault::piece(pieces, 0)));
        return names;
    }
    bool listed(const std::string& line) const { return vault::readRemovals(dir.directory()).lines.contains(vault::removalOf(line)); }
    vault::EntryWrite remove(std::size_t number) const
    {
        return vault::removeEntry(dir.directory(), vault::identifyLine(number, store().at(number - 1)));
    }
    vault::EntryWrite edit(std::size_t number, const std::string& login) const
    {
        const std::string service(vault::piece(vault::readRecords(dir.directory(), *key).entries.at(number - 1), 0));
        return vault::replaceEntry(dir.directory(), vault::identifyLine(number, store().at(number - 1)), line(service, login));
    }
    // Merges the conflict copy `lines` of the store into it.
    housekeeping::MergeRun merge(const std::vector<std::string>& lines) const
    {
        const std::string name = "Passwords.sync-conflict-20261217-101500-ABCDEF2";
        dir.write(name, textOf(lines));
        return housekeeping::runMerge(dir.directory(), *key, nullptr, {{dir.directory(), name, name}},
                                      housekeeping::MergeStep::Write);
    }
    std::vector<std::string> backups() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with("Passwords.backup-"))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every store line the store and the bin hold between them.
    std::set<std::string> heldLines() const
    {
        std::set<std::string> held;
        for (const std::string& line : store())
            held.insert(line);
        for (const vault::BinItem& item : bin().items)
            held.insert(item.line);
        return held;
    }
};

enum class Op { Remove, Edit, RestoreRemoved, RestoreEarlier, RestoreEarlierAlone, Forget, Prune };

// Makes the bin hold what the restores and the forget need: "b" removed, "a" edited to "a2".
void prepare(const Vault& v, Op op)
{
    if (op == Op::Remove || op == Op::Edit)
        return;
    QVERIFY(!v.remove(2).error);
    QVERIFY(!v.edit(1, "new").error);
    if (op == Op::RestoreEarlierAlone)
        QVERIFY(!v.remove(1).error);
    if (op == Op::Prune) // eleven backups after the Key's time: the edit's twelfth sends two away
        for (int i = 0; i < 11; ++i)
            v.dir.write("Passwords.backup-20210101-0000" + std::to_string(10 + i), v.dir.read("Passwords"));
}

// Carries out `op` on a prepared vault.
std::error_code run(const Vault& v, Op op)
{
    const vault::BinContents bin = v.bin();
    const auto item = [&](vault::BinReason reason) {
        return *std::find_if(bin.items.begin(), bin.items.end(), [&](const vault::BinItem& one) { return one.reason == reason; });
    };
    switch (op) {
    case Op::Remove: return v.remove(2).error;
    case Op::Edit:
    case Op::Prune: return v.edit(1, "other").error;
    case Op::RestoreRemoved: return vault::restoreFromBin(v.dir.directory(), item(vault::BinReason::Removed)).error;
    case Op::RestoreEarlier:
    case Op::RestoreEarlierAlone: return vault::restoreFromBin(v.dir.directory(), item(vault::BinReason::Changed)).error;
    case Op::Forget: return vault::forgetFromBin(v.dir.directory(), {&bin.items.back(), 1}).error;
    }
    return {};
}

int cutAt = 0;      // the file call at which the child dies
int fileCalls = 0;

// Dies at the call numbered cutAt; a write dies after half its bytes.
void cutHere(vault::FileCall call, int fd, std::string_view data, off_t offset)
{
    if (fileCalls++ != cutAt)
        return;
    if (call == vault::FileCall::Write)
        static_cast<void>(offset < 0 ? ::write(fd, data.data(), data.size() / 2) : ::pwrite(fd, data.data(), data.size() / 2, offset));
    ::_exit(3);
}

// Runs `op` in a child that dies at file call `at`: whether it died (else it finished).
bool diesAt(const Vault& v, Op op, int at)
{
    const pid_t child = ::fork();
    if (child == 0) {
        cutAt = at;
        vault::setCutHook(cutHere);
        ::_exit(run(v, op) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 3;
}

// A backup is a whole store: every line opens under the key.
bool wholeStore(const Vault& v, const std::string& name)
{
    const std::string text = v.dir.read(name);
    vault::RecordDecoder decoder(*v.key);
    vault::Pieces pieces;
    const std::vector<std::string> lines = linesOf(text);
    return (text.empty() || text.back() == '\n')
        && std::all_of(lines.begin(), lines.end(), [&](const std::string& line) { return decoder.decode(line, pieces) == vault::RecordFault::None; });
}

} // namespace

Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(vault::BinReason)

class TestBin : public QObject {
    Q_OBJECT
private slots:
    void init() { vault::setBinClock(fakeClock); }
    void cleanup() { vault::setBinClock(nullptr); }

    // A removal and an edit put the old line into the bin, as it was, at once listed.
    void whatLeavesTheStoreIsInTheBin_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QStringList>("binned");
        QTest::newRow("removal") << false << QStringList{"b me удалена"};
        QTest::newRow("edit") << true << QStringList{"b me изменена"};
    }

    void whatLeavesTheStoreIsInTheBin()
    {
        QFETCH(bool, editing);
        QFETCH(QStringList, binned);
        const Vault v({"a", "b", "c"});
        const std::string old = v.store()[1];
        QVERIFY(!(editing ? v.edit(2, "you") : v.remove(2)).error);
        QCOMPARE(v.binText(), binned);
        QCOMPARE(v.bin().items[0].line, old);
        QCOMPARE(v.bin().items[0].time, clockNow);
        QVERIFY(v.listed(old));
        QCOMPARE(v.services(), editing ? QStringList({"a", "b", "c"}) : QStringList({"a", "c"}));
        if (editing) // the entry's earlier versions: the one its edit replaced
            QCOMPARE(vault::earlierVersions(v.bin(), v.store()[1]).at(0)->line, old);
        // Nothing in the clear: only digests, times and the sealed line.
        QVERIFY(v.dir.read("Passwords.removed").find("pw-b") == std::string::npos);
    }

    // restore of each kind: the removed line appended; an earlier version in its
    // successor's place (the successor binned as «изменена»), or appended when the
    // successor is gone. Either way it comes off the list.
    void restorePutsTheLineBack_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<QStringList>("logins");
        QTest::addColumn<QStringList>("binned");
        QTest::newRow("removed") << Op::RestoreRemoved << QStringList{"a", "c", "b"} << QStringList{"new", "me", "me"}
                                 << QStringList{"a me изменена"};
        QTest::newRow("earlier version") << Op::RestoreEarlier << QStringList{"a", "c"} << QStringList{"me", "me"}
                                         << QStringList{"a new изменена", "b me удалена"};
        QTest::newRow("earlier version, successor gone") << Op::RestoreEarlierAlone << QStringList{"c", "a"} << QStringList{"me", "me"}
                                                         << QStringList{"a new удалена", "b me удалена"};
    }

    void restorePutsTheLineBack()
    {
        QFETCH(Op, op);
        QFETCH(QStringList, services);
        QFETCH(QStringList, logins);
        QFETCH(QStringList, binned);
        const Vault v({"a", "b", "c"});
        prepare(v, op);
        ++clockNow;
        const std::vector<std::string> before = v.store();
        QVERIFY(!run(v, op));
        QCOMPARE(v.services(), services);
        QStringList found;
        for (const vault::Pieces& pieces : vault::readRecords(v.dir.directory(), *v.key).entries)
            found << QString::fromStdString(std::string(vault::piece(pieces, 1)));
        QCOMPARE(found, logins);
        QCOMPARE(v.binText(), binned);
        for (const std::string& line : v.store())
            QVERIFY(!v.listed(line)); // no merge takes it out again
        if (op == Op::RestoreEarlier) // the successor binned, listed
            QVERIFY(v.listed(before[0]));
    }

    // forget drops the line from the bin and from every backup that held it; the
    // removal stays final.
    void forgetDropsTheLineEverywhere()
    {
        const Vault v({"a", "b", "c"});
        const std::string gone = v.store()[1];
        QVERIFY(!v.remove(2).error);
        QVERIFY(!v.edit(1, "x").error);
        QCOMPARE(v.backups().size(), std::size_t(2));
        const vault::BinContents bin = v.bin();
        const std::string unforgotten = v.dir.read("Passwords.removed");
        const vault::BinForget forgot = vault::forgetFromBin(v.dir.directory(), {&bin.items.back(), 1});
        QVERIFY(!forgot.error);
        QCOMPARE(forgot.backupsRewritten, std::vector<std::string>{v.backups()[0]}); // the removal's; the edit's never held "b"
        for (const std::string& backup : v.backups()) {
            QVERIFY(v.dir.read(backup).find(gone) == std::string::npos);
            QVERIFY(wholeStore(v, backup));
        }
        QCOMPARE(v.binText(), QStringList{"a me изменена"});
        QVERIFY(v.dir.read("Passwords.removed").find(gone) == std::string::npos);
        QVERIFY(v.listed(gone));
        // A sync copy of the bin from before the forget does not bring the line back.
        v.dir.write("Passwords.sync-conflict-20261217-101500-ABCDEF2.removed", unforgotten);
        QCOMPARE(v.merge({gone}).plan.records.size(), std::size_t(0));
        QVERIFY(v.dir.read("Passwords.removed").find(gone) == std::string::npos);
        QCOMPARE(v.binText(), QStringList{"a me изменена"});
    }

    // 30 days on, the sealed line is gone from the bin at the next write, and the
    // removal stays final: a merge of a copy holding the line does not bring it back.
    void expiryKeepsTheRemovalFinal()
    {
        const Vault v({"a", "b", "c"});
        const std::string gone = v.store()[1];
        QVERIFY(!v.remove(2).error);
        clockNow += 30 * day;
        QCOMPARE(v.binText(), QStringList{"b me удалена"});
        clockNow += 1;
        QCOMPARE(v.binText(), QStringList{});
        QVERIFY(!v.remove(1).error);
        QVERIFY(v.dir.read("Passwords.removed").find(gone) == std::string::npos);
        QVERIFY(v.listed(gone));
        const housekeeping::MergeRun merged = v.merge({gone});
        QVERIFY(!merged.written.storeError);
        QCOMPARE(v.services(), QStringList{"c"});
    }

    // Two machines' bins, one a sync tool's copy of the other: read as their union,
    // each line once.
    void binsOfTwoMachinesMergeByUnion()
    {
        const Vault v({"a", "b", "c"});
        QVERIFY(!v.remove(1).error);
        const std::string ours = v.dir.read("Passwords.removed");
        QVERIFY(!v.remove(1).error); // "b", on the other machine
        const std::string theirs = v.dir.read("Passwords.removed");
        v.dir.write("Passwords.removed", ours);
        v.dir.write("Passwords.sync-conflict-20261217-101500-ABCDEF2.removed", theirs);
        QCOMPARE(v.binText(), (QStringList{"b me удалена", "a me удалена"}));
        QCOMPARE(vault::readRemovals(v.dir.directory()).lines.size(), std::size_t(2));
        // A merge takes in the copy's lines, once each; the copy can go then.
        QVERIFY(!v.merge({v.store()}).written.listError);
        const std::vector<std::string> lines = linesOf(v.dir.read("Passwords.removed"));
        QCOMPARE(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());
        std::filesystem::remove(v.dir.file("Passwords.sync-conflict-20261217-101500-ABCDEF2.removed"));
        QCOMPARE(v.binText(), (QStringList{"b me удалена", "a me удалена"}));
    }

    // A damaged line is named and passed over; the store reads and writes on, and
    // the next write drops it.
    void damagedBinLineIsNamedAndSkipped_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("torn last line") << "0123abc";
        QTest::newRow("no hash") << "removed 12 abcd\n";
        QTest::newRow("unknown word") << QString(64, 'a') + " gone 12\n";
        QTest::newRow("time not a number") << QString(64, 'a') + " removed 1x2\n";
        QTest::newRow("sealed line not hex") << QString(64, 'a') + " removed 12 zz\n";
    }

    void damagedBinLineIsNamedAndSkipped()
    {
        QFETCH(QString, damage);
        const Vault v({"a", "b", "c"});
        QVERIFY(!v.remove(1).error);
        v.dir.write("Passwords.removed", v.dir.read("Passwords.removed") + damage.toStdString());
        const std::size_t damagedLine = linesOf(v.dir.read("Passwords.removed")).size() + (damage.endsWith('\n') ? 0 : 1);
        QCOMPARE(v.bin().damaged, std::vector<std::size_t>{damagedLine});
        QCOMPARE(v.binText(), QStringList{"a me удалена"});
        QCOMPARE(v.services(), (QStringList{"b", "c"}));
        QVERIFY(!v.remove(1).error); // a torn last line followed by a new removal
        QCOMPARE(v.bin().damaged, std::vector<std::size_t>{});
        QCOMPARE(v.binText(), (QStringList{"b me удалена", "a me удалена"}));
    }

    // A line sealed under another master password is counted, not shown as one of ours.
    void lineUnderAnotherMasterIsTold()
    {
        const Vault other({"x"}, "Other#2");
        QVERIFY(!other.remove(1).error);
        const Vault v({"a", "b"});
        QVERIFY(!v.remove(1).error);
        v.dir.write("Passwords.removed", v.dir.read("Passwords.removed") + other.dir.read("Passwords.removed"));
        const vault::BinContents bin = v.bin();
        QCOMPARE(bin.otherKey, std::size_t(1));
        QCOMPARE(v.binText(), QStringList{"a me удалена"});
    }

    // The same line removed on two machines, listed over two merges: kept once, shown once.
    void lineListedTwiceIsKeptOnce()
    {
        const Vault v({"a", "b"});
        const std::string gone = v.store()[0];
        QVERIFY(!v.remove(1).error);
        const std::string hash = vault::removalOf(gone);
        v.dir.write("Passwords.sync-conflict-20261217-101500-ABCDEF2.removed",
                    hash + "\n" + hash + " removed " + std::to_string(clockNow - 60) + " " + gone + "\n");
        QVERIFY(!v.merge({gone}).written.storeError);
        const std::string once = v.dir.read("Passwords.removed");
        QVERIFY(!v.merge({gone}).written.storeError);
        QCOMPARE(v.dir.read("Passwords.removed"), once);
        QCOMPARE(linesOf(once).size(), std::size_t(3)); // the hash, and each machine's removal
        QCOMPARE(v.binText(), QStringList{"a me удалена"});
        QCOMPARE(v.services(), QStringList{"b"});
    }

    // A removal is final the moment it is written: no later step (a notice that
    // closes) is needed for a merge to leave it out.
    void removalIsFinalAtOnce()
    {
        const Vault v({"a", "b"});
        const std::vector<std::string> before = v.store();
        QVERIFY(!v.remove(1).error);
        QVERIFY(!v.merge(before).written.storeError);
        QCOMPARE(v.services(), QStringList{"b"});
    }

    // A backup copied over the store by hand, then merged: no entry is left with no version.
    void backupRestoredByHandThenMerged()
    {
        const Vault v({"a", "b"});
        const vault::EntryWrite edited = v.edit(1, "new");
        QVERIFY(!edited.error);
        v.dir.write("Passwords", v.dir.read(edited.backup));
        QVERIFY(!v.merge({v.store()[1]}).written.storeError);
        QCOMPARE(v.services(), (QStringList{"a", "b"}));
    }

    // One bound for reading and writing, and a refusal that says what to do.
    void binPastTheBoundIsRefused()
    {
        const Vault v({"a", "b"});
        const std::string store = v.dir.read("Passwords");
        v.dir.write("Passwords.removed", "");
        std::filesystem::resize_file(v.dir.file("Passwords.removed"), std::uintmax_t(vault::maxBinSize) + 1);
        QCOMPARE(v.bin().error, vault::Error::BinTooLarge);
        QCOMPARE(vault::readRemovals(v.dir.directory()).error, vault::Error::BinTooLarge);
        QCOMPARE(v.remove(1).error, vault::Error::BinTooLarge);
        QCOMPARE(v.dir.read("Passwords"), store);
    }

    // Past half the bound, the lines that hold no sealed line go, those that left longest ago first.
    void compactionDropsTheOldestSpentLines()
    {
        const Vault v({"a", "b"});
        const std::string recent = v.store()[0];
        std::string bin;
        bin.reserve(std::size_t(vault::maxBinSize / 2) + 4096);
        for (std::size_t i = 0; bin.size() <= std::size_t(vault::maxBinSize / 2); ++i)
            bin += vault::removalOf(std::to_string(i)) + " removed " + std::to_string(1000 + i) + "\n";
        const std::string oldest = vault::removalOf("0"), newest = vault::removalOf(std::to_string(linesOf(bin).size() - 1));
        v.dir.write("Passwords.removed", bin);
        QVERIFY(!v.remove(1).error);
        const std::string after = v.dir.read("Passwords.removed");
        QVERIFY(after.size() <= std::size_t(vault::maxBinSize / 4));
        QVERIFY(after.find(oldest) == std::string::npos);
        QVERIFY(after.find(newest) != std::string::npos);
        QVERIFY(v.listed(recent));
        QCOMPARE(v.binText(), QStringList{"a me удалена"});
    }

    // A cut at every file call: what the store or the bin held is in one of them after.
    void cutAtEveryFileCall_data()
    {
        QTest::addColumn<Op>("op");
        QTest::newRow("removal") << Op::Remove;
        QTest::newRow("edit") << Op::Edit;
        QTest::newRow("restore of a removal") << Op::RestoreRemoved;
        QTest::newRow("restore of an earlier version") << Op::RestoreEarlier;
        QTest::newRow("restore, successor gone") << Op::RestoreEarlierAlone;
        QTest::newRow("forget") << Op::Forget;
        QTest::newRow("backup pruning") << Op::Prune;
    }

    void cutAtEveryFileCall()
    {
        QFETCH(Op, op);
        int cuts = 0;
        for (int at = 0; at < 100; ++at) {
            const Vault v({"a", "b", "c"});
            const timespec times[2] = {{0, UTIME_OMIT}, {1'577'836'800, 0}}; // the Key written in 2020
            QCOMPARE(::utimensat(AT_FDCWD, v.dir.file("Key").c_str(), times, 0), 0);
            prepare(v, op);
            std::set<std::string> before = v.heldLines();
            const std::vector<std::string> backups = v.backups();
            if (op == Op::Forget)
                before.erase(v.bin().items.back().line);
            const bool cut = diesAt(v, op, at); // else finished: the state after the last call
            const std::set<std::string> after = v.heldLines();
            QVERIFY2(std::includes(after.begin(), after.end(), before.begin(), before.end()), qPrintable(QString("cut at %1").arg(at)));
            for (const std::string& backup : v.backups())
                QVERIFY2(backup.find(".tmp-") != std::string::npos || wholeStore(v, backup), backup.c_str());
            if (!cut)
                break;
            ++cuts;
        }
        QVERIFY(cuts > 2 && cuts < 100);
    }

    // A full disk while the bin is written: the store's write does not happen, the bin stays whole.
    void fullDiskWhileWritingTheBin_data()
    {
        QTest::addColumn<bool>("binThere");
        QTest::newRow("no bin yet") << false;
        QTest::newRow("a bin") << true;
    }

    void fullDiskWhileWritingTheBin()
    {
        QFETCH(bool, binThere);
        const Vault v({"a", "b"});
        if (binThere)
            QVERIFY(!v.remove(1).error);
        const QStringList before = v.dir.snapshot();
        const std::size_t binSize = binThere ? std::size_t(std::filesystem::file_size(v.dir.file("Passwords.removed"))) : 0;
        const pid_t child = ::fork();
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{binSize + 10, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::_exit(v.remove(1).error == std::errc::file_too_large ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QCOMPARE(v.dir.snapshot(), before);
    }

    // The newest ten backups of edits, removals, merges and restores are kept; the
    // master change's pair and the start's backups are not under the rule.
    void backupsAreBounded_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("edits") << 0;
        QTest::newRow("removals") << 1;
        QTest::newRow("merges") << 2;
        QTest::newRow("restores") << 3;
    }

    void backupsAreBounded()
    {
        QFETCH(int, kind);
        const Vault v({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"});
        const std::string start = "Passwords.backup-20200101-000000", pair = "Passwords.backup-20300101-000000";
        v.dir.write(start, v.dir.read("Passwords"));
        v.dir.write(pair, v.dir.read("Passwords"));
        v.dir.write("Key.backup-20300101-000000", v.dir.read("Key"));
        const auto keyTime = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
        std::filesystem::last_write_time(v.dir.file("Key"), keyTime);
        for (int i = 0; i < 12; ++i) {
            if (kind == 0)
                QVERIFY(!v.edit(1, "login" + std::to_string(i)).error);
            if (kind == 1)
                QVERIFY(!v.remove(1).error);
            if (kind == 2) { // a listed line back in the store: the merge takes it out
                const std::string gone = v.store()[0];
                QVERIFY(!v.remove(1).error && !vault::appendRecord(v.dir.directory(), gone));
                QVERIFY(!v.merge({v.store()[0]}).written.storeError);
                QCOMPARE(v.store().back() == gone, false);
            }
            if (kind == 3) {
                QVERIFY(!v.edit(1, "login" + std::to_string(i)).error);
                const vault::BinContents bin = v.bin();
                QVERIFY(!vault::restoreFromBin(v.dir.directory(), bin.items.front()).error);
            }
        }
        std::vector<std::string> backups = v.backups();
        std::erase(backups, start);
        std::erase(backups, pair);
        QCOMPARE(backups.size(), vault::keptStoreBackups);
        QVERIFY(v.dir.exists(start) && v.dir.exists(pair));
        // What the pruned backups held that the store lacks is in the bin.
        QVERIFY(wholeStore(v, backups.back()));
    }
};

QTEST_GUILESS_MAIN(TestBin)
#include "test_bin.moc"
