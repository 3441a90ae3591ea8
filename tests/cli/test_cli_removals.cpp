// Entries removed or edited on one machine while the other changed the store
// before they synced: two directories whose Passwords is linked from one synced
// folder, a split made as a sync tool makes it (one version kept under the name,
// the other as a conflict copy), then a merge on either machine. What was removed
// never comes back, and nothing else is lost.

#include "cli/cli_test.h"
#include "vault/bin.h"
#include "vault/removals.h"

#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <tuple>

namespace {

using Files = std::map<std::string, std::string>;

const Entry a{"mail", "me@example.org", "pw-a"};
const Entry b{"bank", "alice", "pw-b"};
const Entry c{"shop", "bob", "pw-c"};
const Entry editedB{"bank", "alice2", "pw-b"};
const Entry d{"forum", "x", "pw-x"};
const Entry e{"cloud", "y", "pw-y"};

// Two machines whose Passwords, holding a, b and c, is one file of a synced folder, each with its Key.
struct TwoMachines {
    TempDir folder, here, there;
    TwoMachines()
    {
        writeRawStore(here, {a, b, c});
        std::filesystem::rename(here.file("Passwords"), folder.file("Passwords"));
        there.write("Key", here.read("Key"));
        for (const TempDir* machine : {&here, &there})
            std::filesystem::create_symlink(folder.file("Passwords"), machine->file("Passwords"));
    }
};

// The regular files of `folder`, by name.
Files filesOf(const std::filesystem::path& folder)
{
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    return files;
}

// Makes `folder` hold exactly `files`, each a new file, as a sync tool delivers them.
void putFiles(const std::filesystem::path& folder, const Files& files)
{
    for (const auto& [name, content] : filesOf(folder))
        std::filesystem::remove(folder / name);
    for (const auto& [name, content] : files)
        std::ofstream(folder / name, std::ios::binary) << content;
}

// Syncthing's name for the copy of `name` from the device `device`.
std::string conflictName(const std::string& name, const std::string& device)
{
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    return name.substr(0, name.size() - extension.size()) + ".sync-conflict-20261217-101500-" + device + extension;
}

// What a sync tool makes of a folder both machines changed from `base`: a file
// changed on one side only takes that side's version; one changed on both sides
// keeps the version of the side `keepMine` says, the other as a conflict copy.
Files synced(const Files& base, const Files& mine, const Files& theirs, bool keepMine)
{
    const auto at = [](const Files& files, const std::string& name) -> std::optional<std::string> {
        const auto found = files.find(name);
        return found == files.end() ? std::nullopt : std::optional(found->second);
    };
    Files result;
    std::vector<std::string> names;
    for (const Files* files : {&base, &mine, &theirs})
        for (const auto& [name, content] : *files)
            names.push_back(name);
    for (const std::string& name : names) {
        const auto was = at(base, name), ours = at(mine, name), other = at(theirs, name);
        const std::optional<std::string> kept = ours == other ? ours : ours == was ? other : other == was ? ours
            : keepMine ? ours : other;
        if (kept)
            result[name] = *kept;
        if (ours != other && ours != was && other != was) {
            const auto& lost = keepMine ? other : ours;
            if (lost)
                result[conflictName(name, keepMine ? "THEIRS7" : "MINE777")] = *lost;
        }
    }
    return result;
}

// What a step on one machine does, by its words.
Run act(const TempDir& machine, const QString& step)
{
    if (step == "remove b")
        return companion(machine, {"remove", "bank"});
    if (step == "remove c")
        return companion(machine, {"remove", "shop"});
    if (step == "edit b")
        return companion(machine, {"edit", "bank", "--login", "alice2"});
    if (step == "add d")
        return companion(machine, {"add", "forum", "x"}, master, "pw-x\n");
    return companion(machine, {"add", "cloud", "y"}, master, "pw-y\n");
}

std::vector<Entry> sorted(std::vector<Entry> entries)
{
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
        return std::tie(x.service, x.login, x.password) < std::tie(y.service, y.login, y.password);
    });
    return entries;
}

} // namespace

class TestCliRemovals : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { vault::setBinClock(nullptr); } // a test that set the bin's clock leaves the system's
    void removedEntriesNeverComeBack_data()
    {
        QTest::addColumn<QString>("mine");   // this machine's step
        QTest::addColumn<QString>("theirs"); // the other machine's
        QTest::addColumn<QString>("after");  // what happens once they synced
        QTest::addColumn<std::vector<Entry>>("merged");
        QTest::addColumn<QStringList>("told"); // the services the merge names as removed and not brought back
        QTest::addColumn<bool>("keepMine");    // the sync tool kept this machine's version under the name
        QTest::addColumn<bool>("mergeMine");   // this machine merges
        struct Row {
            const char* mine;
            const char* theirs;
            const char* after;
            std::vector<Entry> merged;
            QStringList told;
        };
        const Row rows[] = {
            {"remove b", "add e", "", {a, c, e}, {"bank"}},
            {"edit b", "add e", "", {a, editedB, c, e}, {"bank"}},
            {"add d", "remove b", "", {a, c, d}, {"bank"}},
            {"add d", "edit b", "", {a, editedB, c, d}, {"bank"}},
            {"remove b", "remove c", "", {a}, {"bank", "shop"}},
            // Changed on the other side after its removal: another line, which comes back.
            {"remove b", "edit b", "", {a, editedB, c}, {}},
            {"remove b", "add e", "list deleted", {a, b, c, e}, {}},
            {"remove b", "add e", "--keep-removed", {a, b, c, e}, {}},
        };
        for (const Row& row : rows)
            for (const bool keepMine : {true, false})
                for (const bool mergeMine : {true, false})
                    QTest::addRow("%s here, %s there%s%s; %s kept, merged %s", row.mine, row.theirs, *row.after ? ", " : "",
                                  row.after, keepMine ? "this one's" : "the other's", mergeMine ? "here" : "there")
                        << QString(row.mine) << QString(row.theirs) << QString(row.after) << row.merged << row.told
                        << keepMine << mergeMine;
    }

    void removedEntriesNeverComeBack()
    {
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, after);
        QFETCH(std::vector<Entry>, merged);
        QFETCH(QStringList, told);
        QFETCH(bool, keepMine);
        QFETCH(bool, mergeMine);
        const TwoMachines machines;
        const TempDir &folder = machines.folder, &here = machines.here, &there = machines.there;

        const Files base = filesOf(folder.path());
        QCOMPARE(act(here, mine).status, 0);
        const Files ours = filesOf(folder.path());
        putFiles(folder.path(), base);
        QCOMPARE(act(there, theirs).status, 0);
        putFiles(folder.path(), synced(base, ours, filesOf(folder.path()), keepMine));
        if (after == "list deleted")
            std::filesystem::remove(folder.file("Passwords.removed"));

        const TempDir& merger = mergeMine ? here : there;
        const Run run = companion(merger, after == "--keep-removed" ? QStringList{"merge", "--keep-removed"} : QStringList{"merge"});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(sorted(stored(merger)), sorted(merged));
        QStringList said;
        for (const QString& line : run.err.split('\n'))
            if (line.endsWith(QString::fromUtf8(") удалена и не возвращена.")))
                said << line.section(QString::fromUtf8("«"), 1, 1).section(QString::fromUtf8("»"), 0, 0);
        said.sort();
        QCOMPARE(said, told);
        QVERIFY(!run.err.contains(QString::fromUtf8("Конфликт"))); // an edit's old version is no conflict
    }

    // One machine changes the master password while the other removes an entry:
    // the change seals every line anew, yet keeps in the bin which new line
    // replaced which old one, so the merge on the changed machine still takes the
    // removed entry out, and brings nothing back.
    void removalMeanwhileOutlivesAMasterChange_data()
    {
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<std::vector<Entry>>("merged");
        QTest::newRow("remove b") << "remove b" << std::vector<Entry>{a, c};
        QTest::newRow("remove c") << "remove c" << std::vector<Entry>{a, b};
        QTest::newRow("add d, nothing removed") << "add d" << std::vector<Entry>{a, b, c, d};
    }

    void removalMeanwhileOutlivesAMasterChange()
    {
        QFETCH(QString, theirs);
        QFETCH(std::vector<Entry>, merged);
        const std::string newMaster = "Changed#Master2";
        const TwoMachines machines;
        const TempDir &folder = machines.folder, &here = machines.here, &there = machines.there;
        QCOMPARE(companion(here, {"remove", "mail"}).status, 0); // a bin from before the change, too
        QCOMPARE(companion(here, {"restore", "1"}).status, 0);

        const Files base = filesOf(folder.path());
        QCOMPARE(companion(here, {"change-master"}, master, newMaster + "\n" + newMaster + "\n").status, 0);
        const Files ours = filesOf(folder.path());
        putFiles(folder.path(), base);
        QCOMPARE(act(there, theirs).status, 0);
        putFiles(folder.path(), synced(base, ours, filesOf(folder.path()), true));

        // The other machine's copy of the store opens with the old Key, which the change kept.
        const std::string oldKey = namesStartingWith(here.path(), "Key.backup-").at(0);
        const Run run = companion(here, {"merge", "--key", QString::fromStdString(oldKey)}, newMaster, master + "\n");
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(sorted(stored(here, newMaster)), sorted(merged));
    }

    // A removal, its restore and a removal again, all within one second, keep
    // their order: the last of them decides whether a merge takes the line out.
    void eventsWithinOneSecondKeepTheirOrder_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("listed");
        QTest::newRow("removed") << QStringList{"remove"} << true;
        QTest::newRow("removed, restored") << QStringList{"remove", "restore"} << false;
        QTest::newRow("removed, restored, removed") << QStringList{"remove", "restore", "remove"} << true;
        QTest::newRow("removed twice, restored twice") << QStringList{"remove", "restore", "remove", "restore"} << false;
    }

    void eventsWithinOneSecondKeepTheirOrder()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, listed);
        TempDir dir;
        const std::string line = writeRawStore(dir, {a, b}).at(0);
        const vault::Directory directory = dir.directory();
        vault::setBinClock([] { return std::int64_t{1'800'000'000}; });
        for (const QString& step : steps) {
            const vault::Leaving leaving{line, vault::BinReason::Removed, {}};
            const std::error_code error = step == "remove" ? vault::addToBin(directory, {&leaving, 1})
                                                           : vault::markRestored(directory, {&line, 1});
            QVERIFY2(!error, qPrintable(QString::fromStdString(error.message())));
        }
        const vault::Removals removals = vault::readRemovals(directory);
        QVERIFY(!removals.error);
        QCOMPARE(removals.lines.contains(vault::removalOf(line)), listed);
    }
};

QTEST_GUILESS_MAIN(TestCliRemovals)
#include "test_cli_removals.moc"
