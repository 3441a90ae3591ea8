// The store in a synced folder: a sync tool delivers another machine's files
// between a write cut short and the next start. What this machine recorded is
// acted on only where it finds the very file it was made for.

#include "cli/cli_test.h"
#include "files/identity.h"
#include "support/test_text.h"
#include "vault/agreement_file.h"
#include "vault/master_change.h"
#include "vault/store.h"

#include <QTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace {

// An append of `entries` to the store of `dir`, killed at its first write to the
// store (SIGXFSZ at the file-size limit, as a kill would); whether it died so.
bool appendKilledAtFirstWrite(const TempDir& dir, const std::vector<Entry>& entries)
{
    const vault::VaultKey key = vault::checkMaster(dir.directory(), master).key.value();
    std::vector<std::string> records;
    for (const Entry& entry : entries)
        records.push_back(record(key, entry));
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit fileSize{dir.read("Passwords").size(), RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        ::_exit(vault::appendRecords(dir.directory(), records) ? 1 : 0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// Renames `content` over `name` in `folder`, as a sync tool delivers a file, or
// writes it into the same file, as `cp` and `rsync --inplace` do.
void deliver(const std::filesystem::path& folder, const std::string& name, const std::string& content, bool inPlace = false)
{
    const std::filesystem::path temporary = folder / ".syncthing.delivery.tmp";
    std::ofstream(inPlace ? folder / name : temporary, std::ios::binary | std::ios::trunc) << content;
    if (!inPlace)
        std::filesystem::rename(temporary, folder / name);
}

const std::vector<Entry> threeMore = {{"x", "x@example.org", "X#pass1"}, {"y", "y@example.org", "Y#pass2"},
                                      {"z", "z@example.org", "Z#pass3"}};

} // namespace

class TestSyncedFolder : public QObject {
    Q_OBJECT
private slots:
    // An import killed at its first write leaves its record; then the other
    // machine's store, with three more entries, is renamed over the name (in the
    // directory, or in the synced folder it is linked from), or written into the
    // same file, its first lines this store's very bytes. Neither the start
    // nor a command cuts it: they say why and what to do, and once that is done
    // every entry of the delivered store is there.
    void cutAppendNeverCutsADeliveredStore_data()
    {
        QTest::addColumn<bool>("byProgram");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("inPlace");
        for (const bool inPlace : {false, true})
            for (const bool linked : {false, true}) {
                const char* how = inPlace ? ", in place" : "";
                QTest::addRow("the program's start%s%s", linked ? ", linked" : "", how) << true << linked << inPlace;
                QTest::addRow("list%s%s", linked ? ", linked" : "", how) << false << linked << inPlace;
            }
    }

    void cutAppendNeverCutsADeliveredStore()
    {
        QFETCH(bool, byProgram);
        QFETCH(bool, linked);
        QFETCH(bool, inPlace);
        TempDir dir;
        dir.write("user_agreement", std::string(vault::disclaimerFileText) + std::string(vault::acceptanceLine));
        writeRawStore(dir, shared);
        if (linked)
            linkFromSynced(dir, {"Passwords"});
        QVERIFY(appendKilledAtFirstWrite(dir, threeMore));
        QVERIFY(dir.exists(std::string(vault::appendRecordName)));
        TempDir other;
        std::vector<Entry> theirs = shared;
        theirs.insert(theirs.end(), threeMore.begin(), threeMore.end());
        writeRawStore(other, theirs);
        std::string delivered = other.read("Passwords");
        if (inPlace) { // this store's own lines first, then the other machine's three
            std::size_t start = 0;
            for (std::size_t line = 0; line < shared.size(); ++line)
                start = delivered.find('\n', start) + 1;
            delivered = dir.read("Passwords") + delivered.substr(start);
        }
        deliver(linked ? dir.file("synced") : dir.path(), "Passwords", delivered, inPlace);
        const QStringList before = dir.snapshot();

        const QString reason = u("файл Passwords заменен после прерванного добавления записей (например, программой "
                                 "синхронизации) и не тронут: добавленное тогда в него не попало. Удалите файл "
                                 "store_append и повторите добавление.");
        const QStringList said{u("Не удалось отменить прерванное добавление записей:"), reason, u("Ничего не изменено.")};
        if (byProgram) {
            QCOMPARE(probeStart(dir, START_PROBE), startFailureWindow(said));
        } else {
            const Run run = companion(dir, {"list"});
            QCOMPARE(run.status, 4);
            QCOMPARE(run.out, QString());
            QCOMPARE(run.err, startFailureMessage(said));
        }
        QCOMPARE(dir.snapshot(), before);

        std::filesystem::remove(dir.file(std::string(vault::appendRecordName)));
        QCOMPARE(stored(dir), theirs);
    }

    // The whole directory synced: the other machine's record of a write cut short
    // arrives here with the files. The start and every command leave it alone (the
    // companion says so) and read this machine's store as it is.
    void anotherMachinesRecordIsLeftAlone_data()
    {
        QTest::addColumn<bool>("byProgram");
        QTest::addColumn<QString>("record");
        for (const char* record : {"store_append", "master_change"}) {
            QTest::addRow("%s, the program's start", record) << true << QString(record);
            QTest::addRow("%s, list", record) << false << QString(record);
        }
    }

    void anotherMachinesRecordIsLeftAlone()
    {
        QFETCH(bool, byProgram);
        QFETCH(QString, record);
        TempDir other;
        writeRawStore(other, shared);
        if (record == "store_append") {
            QVERIFY(appendKilledAtFirstWrite(other, threeMore));
        } else {
            vault::setChangeStepHook([](vault::ChangeStep step) {
                if (step == vault::ChangeStep::KeyReplaced)
                    throw step; // stops the change right there, its record written
            });
            try {
                static_cast<void>(vault::changeMasterPassword(other.directory(),
                                                              vault::checkMaster(other.directory(), master).key.value(),
                                                              "Changed#Master2"));
            } catch (vault::ChangeStep) {
            }
            vault::setChangeStepHook(nullptr);
        }
        const std::string name = record.toStdString();
        QVERIFY(other.exists(name));
        TempDir dir; // this machine: the same store, and the other's record, synced
        dir.write("user_agreement", std::string(vault::disclaimerFileText) + std::string(vault::acceptanceLine));
        writeRawStore(dir, shared);
        dir.write(name, other.read(name));
        const QStringList before = dir.snapshot();

        if (byProgram) {
            QCOMPARE(probeStart(dir, START_PROBE).value(0), "window: " + u("Менеджер паролей"));
        } else {
            const Run run = companion(dir, {"list"});
            QCOMPARE(run.status, 0);
            QCOMPARE(run.err, u("Файл ") + record + u(" оставлен другой машиной или другим каталогом (он пришел с "
                                                       "синхронизацией) и не тронут: его завершит та машина. Если там он "
                                                       "уже не нужен, удалите его.\n"));
        }
        QCOMPARE(dir.snapshot(), before);
        QCOMPARE(stored(dir), shared);
    }

    // Two directories of one machine with Passwords linked from one synced folder:
    // a write in one leaves the other's temporary there alone (it may be a write
    // still running, which this directory's lock does not cover) and removes its own.
    void anotherDirectorysTemporaryIsLeftAlone()
    {
        TempDir folder, here, there;
        writeRawStore(here, shared);
        std::filesystem::rename(here.file("Passwords"), folder.file("Passwords"));
        there.write("Key", here.read("Key"));
        for (const TempDir* machine : {&here, &there})
            std::filesystem::create_symlink(folder.file("Passwords"), machine->file("Passwords"));
        const std::string theirs = "Passwords.tmp-" + vault::writerTag(there.directory()) + "-AbC123";
        const std::string ours = "Passwords.tmp-" + vault::writerTag(here.directory()) + "-AbC123";
        QVERIFY(theirs != ours);
        folder.write(theirs, "a write running in the other directory");
        folder.write(ours, "a write of this directory cut short");
        QCOMPARE(companion(here, {"add", "site", "me"}, master, "pw\n").status, 0);
        QVERIFY(folder.exists(theirs));
        QVERIFY(!folder.exists(ours));
    }
};

QTEST_GUILESS_MAIN(TestSyncedFolder)
#include "test_synced_folder.moc"
