// The merge's parts, in process: the names sync tools give the copies they keep,
// which of those are files to read, and a merge cut short at every byte of its append.

#include "files/conflict_copies.h"
#include "files/errors.h"
#include "files/identity.h"
#include "housekeeping/merge.h"
#include "support/cut_append.h"
#include "support/temp_dir.h"
#include "vault/charset.h"
#include "vault/key_file.h"
#include "vault/removals.h"
#include "vault/store.h"

#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>

namespace {

const std::string master = "Master#1";

std::string sealed(const vault::VaultKey& key, const std::string& service, const std::string& password = {})
{
    return *vault::encodeRecord(key, vault::makeSalt(), service, service + "@example.org",
                                password.empty() ? "pw-" + service : password);
}

// A store of one entry, and an append of two more that a cut interrupts.
struct CutCase {
    std::string store;
    std::string append;
};
CutCase oneAndTwoMore(const vault::VaultKey& key)
{
    return {sealed(key, "alpha") + "\n", sealed(key, "beta") + "\n" + sealed(key, "gamma") + "\n"};
}

// The services in the store, as the program's own reader finds them; a word when it refuses the store.
QStringList services(const TempDir& dir, const vault::VaultKey& key)
{
    const vault::StoreRead read = vault::readRecords(dir.directory(), key);
    if (read.outcome != vault::StoreRead::Outcome::Ok)
        return {"<not readable>"};
    QStringList names;
    for (const auto& entry : read.entries)
        names << QString::fromLatin1(entry[0].data(), qsizetype(entry[0].size()));
    return names;
}

} // namespace

class TestMerge : public QObject {
    Q_OBJECT
private slots:
    void conflictCopyNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("copy");
        QTest::newRow("Syncthing") << "Passwords.sync-conflict-20261217-101500-ABCDEF2" << true;
        QTest::newRow("Syncthing, a device ID of digits") << "Passwords.sync-conflict-20261217-101500-7777777" << true;
        QTest::newRow("Nextcloud, ownCloud") << "Passwords (conflicted copy 2026-12-17 101500)" << true;
        QTest::newRow("Nextcloud with a user") << "Passwords (conflicted copy Ann Lee 2026-12-17 101500)" << true;
        QTest::newRow("Dropbox") << "Passwords (Ann's conflicted copy 2026-12-17)" << true;
        QTest::newRow("Dropbox, numbered") << "Passwords (Ann's conflicted copy 2026-12-17) (2)" << true;
        QTest::newRow("Dropbox, a name with brackets")
            << "Passwords (Ann's laptop (old)'s conflicted copy 2026-12-17) (12)" << true;
        QTest::newRow("Dropbox, a name with an apostrophe") << "Passwords (O'Neil's conflicted copy 2026-12-17)" << true;

        QTest::newRow("the store") << "Passwords" << false;
        QTest::newRow("a backup") << "Passwords.backup-20261217-101500" << false;
        QTest::newRow("a temporary") << "Passwords.tmp-Ab12Cd" << false;
        QTest::newRow("Syncthing's word alone") << "Passwords.sync-conflict" << false;
        QTest::newRow("Syncthing, no device") << "Passwords.sync-conflict-20261217-101500" << false;
        QTest::newRow("Syncthing, an empty device") << "Passwords.sync-conflict-20261217-101500-" << false;
        QTest::newRow("Syncthing, a short date") << "Passwords.sync-conflict-2026121-101500-ABCDEF2" << false;
        QTest::newRow("Syncthing, a letter in the date") << "Passwords.sync-conflict-2026121a-101500-ABCDEF2" << false;
        QTest::newRow("Syncthing, a small letter in the device") << "Passwords.sync-conflict-20261217-101500-abcdef2" << false;
        QTest::newRow("Syncthing, a long device") << "Passwords.sync-conflict-20261217-101500-ABCDEF23" << false;
        QTest::newRow("Syncthing's temporary") << "Passwords.sync-conflict-20261217-101500-ABCDEF2.tmp" << false;
        QTest::newRow("Syncthing, another file") << "Key.sync-conflict-20261217-101500-ABCDEF2" << false;
        QTest::newRow("Syncthing, a longer name") << "OldPasswords.sync-conflict-20261217-101500-ABCDEF2" << false;
        QTest::newRow("Nextcloud, no time") << "Passwords (conflicted copy 2026-12-17)" << false;
        QTest::newRow("Nextcloud, a short time") << "Passwords (conflicted copy 2026-12-17 1015)" << false;
        QTest::newRow("Nextcloud, a user in brackets") << "Passwords (conflicted copy (Ann) 2026-12-17 101500)" << false;
        QTest::newRow("Nextcloud, numbered") << "Passwords (conflicted copy 2026-12-17 101500) (1)" << false;
        QTest::newRow("Nextcloud, a trailing space") << "Passwords (conflicted copy 2026-12-17 101500) " << false;
        QTest::newRow("a numbered name") << "Passwords (1)" << false;
        QTest::newRow("Dropbox, no name") << "Passwords ('s conflicted copy 2026-12-17)" << false;
        QTest::newRow("Dropbox, a word for a number") << "Passwords (Ann's conflicted copy 2026-12-17) (x)" << false;
        QTest::newRow("Dropbox, an empty number") << "Passwords (Ann's conflicted copy 2026-12-17) ()" << false;
        QTest::newRow("Dropbox, a number without its space") << "Passwords (Ann's conflicted copy 2026-12-17)(1)" << false;
        QTest::newRow("Dropbox, a date the other way") << "Passwords (Ann's conflicted copy 17-12-2026)" << false;
        QTest::newRow("Dropbox, with a time") << "Passwords (Ann's conflicted copy 2026-12-17 101500)" << false;
    }

    void conflictCopyNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, copy);
        QCOMPARE(vault::isConflictCopyName(name.toStdString(), "Passwords"), copy);
    }

    // A file with an extension: the tools put their mark before it. A copy of the
    // list of removals is never one of the store.
    void conflictCopiesOfAFileWithAnExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("original");
        QTest::addColumn<bool>("copy");
        const QString syncthing = "Passwords.sync-conflict-20261217-101500-ABCDEF2.removed";
        const QString nextcloud = "Passwords (conflicted copy 2026-12-17 101500).removed";
        const QString dropbox = "Passwords (Ann's conflicted copy 2026-12-17).removed";
        for (const QString& name : {syncthing, nextcloud, dropbox}) {
            QTest::addRow("%s of the list", qPrintable(name)) << name << "Passwords.removed" << true;
            QTest::addRow("%s of the store", qPrintable(name)) << name << "Passwords" << false;
        }
        QTest::newRow("the mark after the extension") << "Passwords.removed.sync-conflict-20261217-101500-ABCDEF2"
                                                      << "Passwords.removed" << false;
        QTest::newRow("another extension") << "Passwords.sync-conflict-20261217-101500-ABCDEF2.old" << "Passwords.removed"
                                           << false;
        QTest::newRow("a hidden file") << ".stignore.sync-conflict-20261217-101500-ABCDEF2" << ".stignore" << true;
    }

    void conflictCopiesOfAFileWithAnExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, original);
        QFETCH(bool, copy);
        QCOMPARE(vault::isConflictCopyName(name.toStdString(), original.toStdString()), copy);
    }

    // A name of the right form that is no file to read is told, not read; a
    // link to a file is a copy.
    void onlyFilesAreCopies()
    {
        TempDir dir;
        dir.write("Passwords.sync-conflict-20261217-101500-ABCDEF2", "");
        dir.write("elsewhere", "");
        std::filesystem::create_symlink("elsewhere", dir.file("Passwords (conflicted copy 2026-12-17 101500)"));
        std::filesystem::create_directory(dir.file("Passwords (Ann's conflicted copy 2026-12-17)"));
        QCOMPARE(::mkfifo(dir.file("Passwords (Ann's conflicted copy 2026-12-17) (1)").c_str(), 0600), 0);
        std::filesystem::create_symlink("nowhere", dir.file("Passwords.sync-conflict-20261217-101501-ABCDEF2"));
        dir.write("Passwords.backup-20261217-101500", "");
        dir.write("Key.sync-conflict-20261217-101500-ABCDEF2", "");

        const vault::ConflictCopies found = vault::findConflictCopies(dir.directory(), "Passwords");
        QVERIFY(!found.error);
        QCOMPARE(found.files, (std::vector<std::string>{"Passwords (conflicted copy 2026-12-17 101500)",
                                                        "Passwords.sync-conflict-20261217-101500-ABCDEF2"}));
        using Skipped = std::vector<std::pair<std::string, std::error_code>>;
        QCOMPARE(found.skipped,
                 (Skipped{{"Passwords (Ann's conflicted copy 2026-12-17)", vault::Error::NotRegularFile},
                          {"Passwords (Ann's conflicted copy 2026-12-17) (1)", vault::Error::NotRegularFile},
                          {"Passwords.sync-conflict-20261217-101501-ABCDEF2", vault::Error::DanglingLink}}));
    }

    // A line of a copy is taken for the line of the store in its place, undecoded,
    // only when it has its length and its end, where the authentication tag is:
    // one of the same length that ends otherwise is decoded and judged by its
    // pieces. A line changed before its end would not open: it stands for the
    // store's own, which the store holds whole.
    void storeLinesAreKnownByTheirEnd()
    {
        TempDir dir;
        QVERIFY(!vault::createKeyFile(dir.directory(), master).error);
        const vault::VaultKey key = vault::checkMaster(dir.directory(), master).key.value();
        const auto fixed = [&key](const std::string& service) {
            return *vault::encodeRecord(key, std::string(40, 's'), service, service, service);
        };
        const std::string alpha = fixed("alpha");
        const std::string gamma = fixed("gamma");
        QCOMPARE(gamma.size(), alpha.size());
        std::string changed = alpha;
        changed[alpha.size() / 2] = changed[alpha.size() / 2] == '4' ? '5' : '4';
        dir.write("Passwords", alpha + "\n");
        dir.write("copy", gamma + "\n" + changed + "\n" + fixed("alpha") + "\n");
        const housekeeping::MergePlan plan = housekeeping::planMerge(dir.directory(), key, nullptr, {{dir.directory(), "copy", "copy"}});
        QVERIFY(!plan.refused());
        QCOMPARE(plan.records, std::vector<std::string>{gamma});
        QCOMPARE(plan.copies[0].present, std::size_t{2});
        QVERIFY(plan.copies[0].damaged.empty());
    }

    // The store's lines on the list of removals are planned out, and a copy's
    // line of the same entry is not brought back: a removed entry is unknown.
    void storeLinesOnTheListAreTakenOut_data()
    {
        QTest::addColumn<QStringList>("store"); // services; "beta" twice is one line twice
        QTest::addColumn<QList<int>>("takenOut");
        QTest::newRow("one line") << QStringList{"alpha", "beta", "gamma"} << QList<int>{2};
        QTest::newRow("one line twice") << QStringList{"beta", "alpha", "beta"} << QList<int>{1, 3};
    }

    void storeLinesOnTheListAreTakenOut()
    {
        QFETCH(QStringList, store);
        QFETCH(QList<int>, takenOut);
        TempDir dir;
        QVERIFY(!vault::createKeyFile(dir.directory(), master).error);
        const vault::VaultKey key = vault::checkMaster(dir.directory(), master).key.value();
        const std::string beta = sealed(key, "beta");
        std::string content;
        for (const QString& service : store)
            content += (service == "beta" ? beta : sealed(key, service.toStdString())) + "\n";
        dir.write("Passwords", content);
        dir.write("copy", beta + "\n" + sealed(key, "delta") + "\n");
        const std::unordered_set<std::string> removed{vault::removalOf(beta)};
        const housekeeping::MergePlan plan
            = housekeeping::planMerge(dir.directory(), key, nullptr, {{dir.directory(), "copy", "copy"}}, &removed);
        QVERIFY(!plan.refused());
        QCOMPARE(plan.takenOut, std::vector<std::size_t>(takenOut.begin(), takenOut.end()));
        QCOMPARE(plan.storeEntries, std::size_t(store.size()));
        QCOMPARE(plan.notBroughtBack.size(), std::size_t{1});
        QCOMPARE(plan.notBroughtBack[0].first, std::string("beta"));
        QCOMPARE(plan.copies[0].present, std::size_t{0});
        QCOMPARE(plan.copies[0].removed, std::size_t{1});
        QCOMPARE(plan.records.size(), std::size_t{1});
    }

    // A crash after the first N bytes of the merge's append, for every N, its
    // record on disk, over a store that ends in nothing, or in a save cut short
    // (a torn tail) shorter or longer than the append: the recovery that the
    // program's start and every companion command run first gives back the old
    // store's whole lines, byte for byte, and the next merge adds every entry once.
    // Without the record (the append was done), the merged store stays.
    void cutAppendIsUndoneAndTheNextMergeEndsIt_data()
    {
        QTest::addColumn<int>("tail"); // the torn tail's length, -1 for one longer than the append
        QTest::newRow("no torn tail") << 0;
        QTest::newRow("a torn tail of 9 bytes") << 9;
        QTest::newRow("a torn tail of 150 bytes") << 150;
        QTest::newRow("a torn tail longer than the append") << -1;
    }

    void cutAppendIsUndoneAndTheNextMergeEndsIt()
    {
        QFETCH(int, tail);
        TempDir sample;
        QVERIFY(!vault::createKeyFile(sample.directory(), master).error);
        const vault::VaultKey key = vault::checkMaster(sample.directory(), master).key.value();
        const std::string alpha = sealed(key, "alpha");
        const std::string beta = sealed(key, "beta");
        const std::string store = alpha + "\n" + beta + "\n";
        const std::string copy = alpha + "\n" + sealed(key, "gamma") + "\n" + beta + "\n" + sealed(key, "delta") + "\n"
            + sealed(key, "alpha") + "\n" + sealed(key, "epsilon") + "\n";
        const std::string copyName = "Passwords.sync-conflict-20261217-101500-ABCDEF2";
        sample.write("Passwords", store);
        sample.write(copyName, copy);
        const housekeeping::MergePlan plan = housekeeping::planMerge(sample.directory(), key, nullptr, {{sample.directory(), copyName, copyName}});
        QVERIFY(!plan.refused());
        QCOMPARE(plan.records.size(), std::size_t{3});
        std::string append;
        for (const std::string& record : plan.records)
            append += record + "\n";
        // A save of a long entry cut short: the first bytes of its line.
        const std::string torn = sealed(key, "zeta", std::string(append.size(), 'z'));
        const std::string tornTail = torn.substr(0, tail < 0 ? append.size() + 100 : std::size_t(tail));
        const QStringList merged{"alpha", "beta", "gamma", "delta", "epsilon"};
        const std::string recordName(vault::appendRecordName);

        // Over a torn tail, what matters is where the cut falls against the tail's
        // end and the lines' first bytes: every N up to past both, then a sample.
        const auto nextCut = [&](std::size_t cut) { return tail == 0 || cut < 256 || cut + 17 > append.size() ? cut + 1 : cut + 17; };
        for (std::size_t cut = 0; cut <= append.size(); cut = nextCut(cut)) {
            const QString where = QString("cut at %1").arg(cut);
            TempDir dir;
            dir.write("Key", sample.read("Key"));
            dir.write(copyName, copy);
            writeCutAppend(dir, store + tornTail, append, cut);
            const vault::AppendRecovery recovery = vault::undoCutAppend(dir.directory());
            QVERIFY2(!recovery.error && recovery.undone, qPrintable(where + ": " + QString::fromStdString(recovery.error.message())));
            QVERIFY2(dir.read("Passwords") == store, qPrintable(where));
            QVERIFY2(!dir.exists(recordName), qPrintable(where));
            if (tail != 0)
                continue; // the merge after the recovery is the same as without a torn tail

            const housekeeping::MergePlan next = housekeeping::planMerge(dir.directory(), key, nullptr, {{dir.directory(), copyName, copyName}});
            QVERIFY(!next.refused());
            QCOMPARE(next.records.size(), std::size_t{3});
            QVERIFY(!vault::appendRecords(dir.directory(), next.records));
            QVERIFY2(services(dir, key) == merged, qPrintable(where));
            QVERIFY2(!dir.exists(recordName), qPrintable(where));
            QVERIFY2(!vault::undoCutAppend(dir.directory()).undone, qPrintable(where)); // nothing left to undo
            QVERIFY2(services(dir, key) == merged, qPrintable(where));
        }
    }

    // A sync tool delivers another store after the cut, at every N: renamed over the
    // name, or written into the same file, beginning with the very bytes the store
    // had. The recovery touches nothing (the delivered store keeps every entry, the
    // record stays) and says why.
    void storeReplacedAfterTheCutIsNeverCut_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("renamed over the name") << true;
        QTest::newRow("written into the same file") << false;
    }

    void storeReplacedAfterTheCutIsNeverCut()
    {
        QFETCH(bool, renamed);
        TempDir sample;
        QVERIFY(!vault::createKeyFile(sample.directory(), master).error);
        const vault::VaultKey key = vault::checkMaster(sample.directory(), master).key.value();
        const auto [store, append] = oneAndTwoMore(key);
        // The other machine's store: this one's line, then three more entries.
        const std::string delivered = store + sealed(key, "x") + "\n" + sealed(key, "y") + "\n" + sealed(key, "z") + "\n";
        for (std::size_t cut = 0; cut <= append.size(); cut += 7) {
            const QString where = QString("cut at %1").arg(cut);
            TempDir dir;
            dir.write("Key", sample.read("Key"));
            writeCutAppend(dir, store, append, cut);
            if (renamed) {
                dir.write("Passwords.tmp", delivered);
                std::filesystem::rename(dir.file("Passwords.tmp"), dir.file("Passwords"));
            } else {
                dir.write("Passwords", delivered);
            }
            const QStringList before = dir.snapshot();
            QVERIFY2(vault::undoCutAppend(dir.directory()).error == vault::Error::AppendStoreReplaced, qPrintable(where));
            QVERIFY2(dir.snapshot() == before, qPrintable(where));
        }
    }

    // The disk mounted again after the cut: neither the record's writer tag nor the
    // device of its mark names this directory. Lines of the append in the store
    // prove it this directory's, and it is undone; with none of them there, it
    // may be another machine's, synced here, and is left alone.
    void cutAppendBeforeARemount_data()
    {
        QTest::addColumn<bool>("written"); // whether the cut came after part of the lines
        QTest::newRow("cut before the lines") << false;
        QTest::newRow("cut within the lines") << true;
    }

    void cutAppendBeforeARemount()
    {
        QFETCH(bool, written);
        TempDir dir;
        QVERIFY(!vault::createKeyFile(dir.directory(), master).error);
        const vault::VaultKey key = vault::checkMaster(dir.directory(), master).key.value();
        const auto [store, append] = oneAndTwoMore(key);
        writeCutAppend(dir, store, append, written ? append.size() / 2 : 0);
        const std::string recordName(vault::appendRecordName);
        std::string record = dir.read(recordName);
        const std::string tag = vault::writerTag(dir.directory());
        record.replace(record.find(tag), tag.size(), tag == "00000000" ? "11111111" : "00000000");
        const std::size_t device = record.find("store-device=") + std::string("store-device=").size();
        record.insert(device, "7"); // another number
        dir.write(recordName, record);
        const QStringList before = dir.snapshot();

        const vault::AppendRecovery recovery = vault::undoCutAppend(dir.directory());
        QVERIFY(!recovery.error);
        QCOMPARE(recovery.undone, written);
        QCOMPARE(recovery.foreign, !written);
        if (written) {
            QCOMPARE(dir.read("Passwords"), store);
            QVERIFY(!dir.exists(recordName));
        } else {
            QCOMPARE(dir.snapshot(), before);
        }
    }

    // An append of several records killed halfway through its lines (SIGXFSZ, not
    // ignored here, at the file-size limit) leaves its record beside them, and the
    // recovery gives back the store as it was.
    void appendKilledHalfwayLeavesItsRecord()
    {
        TempDir dir;
        QVERIFY(!vault::createKeyFile(dir.directory(), master).error);
        const vault::VaultKey key = vault::checkMaster(dir.directory(), master).key.value();
        const std::string store = sealed(key, "alpha") + "\n";
        dir.write("Passwords", store);
        const std::vector<std::string> records{sealed(key, "beta"), sealed(key, "gamma"), sealed(key, "delta")};
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit fileSize{store.size() + records[0].size() + 10, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
            ::_exit(vault::appendRecords(dir.directory(), records) ? 1 : 0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
        QVERIFY(dir.exists(std::string(vault::appendRecordName)));
        QCOMPARE(services(dir, key), (QStringList{"alpha", "beta"})); // what a reader would see without the recovery
        QVERIFY(vault::undoCutAppend(dir.directory()).undone);
        QCOMPARE(dir.read("Passwords"), store);
    }

    // A record not in its format is refused, and nothing is cut.
    void damagedAppendRecordTouchesNothing_data()
    {
        QTest::addColumn<std::string>("content");
        QTest::newRow("empty") << std::string();
        QTest::newRow("no LF") << std::string("12");
        QTest::newRow("sign") << std::string("+12\n");
        QTest::newRow("not a number") << std::string("twelve\n");
        QTest::newRow("two lines") << std::string("12\n3\n");
        QTest::newRow("too large") << std::string("99999999999999999999999\n");
        QTest::newRow("a bare length, naming no file") << std::string("12\n");
    }

    void damagedAppendRecordTouchesNothing()
    {
        QFETCH(std::string, content);
        TempDir dir;
        dir.write(std::string(vault::appendRecordName), content);
        dir.write("Passwords", "line one\nline two\n");
        const QStringList before = dir.snapshot();
        QCOMPARE(vault::undoCutAppend(dir.directory()).error, make_error_code(vault::Error::AppendRecordDamaged));
        QCOMPARE(dir.snapshot(), before);
    }
};

QTEST_APPLESS_MAIN(TestMerge)
#include "test_merge.moc"
