// The program as separate processes: one copy per directory, a process that
// cannot be dumped, a directory that refuses the program's user.

#include "files/identity.h"
#include "support/cut_append.h"
#include "support/lock_refusal.h"
#include "support/temp_dir.h"
#include "support/test_text.h"
#include "vault/agreement_file.h"
#include "vault/store.h"

#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

// The start-up windows the probe saw, one "window: " or "text: " line each.
QStringList probe(const TempDir& dir, const QStringList& arguments = {},
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(dir.path().string()));
    process.setProcessEnvironment(environment);
    process.start(START_PROBE, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {"<probe failed>"};
    return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Whether some process holds the lock the program takes on its directory.
bool directoryLocked(const TempDir& dir)
{
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

void writeAccepted(const TempDir& dir)
{
    dir.write("user_agreement", std::string(vault::disclaimerFileText) + std::string(vault::acceptanceLine));
}

class RunningProgram {
public:
    // Starts the program in `dir`, optionally as the unprivileged user 65534.
    RunningProgram(const TempDir& dir, bool asNobody)
    {
        process_.setWorkingDirectory(QString::fromStdString(dir.path().string()));
        if (asNobody)
            process_.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", PASSWORD_MANAGER});
        else
            process_.start(PASSWORD_MANAGER, QStringList{});
    }
    ~RunningProgram()
    {
        process_.kill();
        process_.waitForFinished();
    }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
};

} // namespace

Q_DECLARE_METATYPE(std::filesystem::perms)

class TestProcesses : public QObject {
    Q_OBJECT
private slots:
    // A second copy could replace the key file under the first one's entries, or
    // undo an entry the first one saved: it is turned away and touches nothing.
    void secondCopyIsTurnedAway_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("firstWindow");
        QTest::newRow("first copy in registration") << false << u("Регистрация");
        QTest::newRow("first copy in the main window") << true << u("Менеджер паролей");
    }

    void secondCopyIsTurnedAway()
    {
        QFETCH(bool, registered);
        QFETCH(QString, firstWindow);
        TempDir dir;
        writeAccepted(dir);
        if (registered) {
            dir.write("Key", std::string(64, 'a') + "\n" + std::string(40, 's'));
            dir.write("Passwords", "entry\n");
        }
        {
            const RunningProgram first(dir, false);
            QTRY_VERIFY_WITH_TIMEOUT(directoryLocked(dir), 30'000);
            // The first copy takes the lock before it prepares an empty store for registration.
            QTRY_VERIFY_WITH_TIMEOUT(dir.exists("Passwords"), 30'000);
            const QStringList before = dir.snapshot();
            QCOMPARE(probe(dir), (QStringList{"window: " + u("Ошибка"),
                                              "text: " + u("Менеджер паролей уже открыт в этой папке."),
                                              "text: " + u("Закройте его, прежде чем открывать снова.")}));
            QCOMPARE(dir.snapshot(), before);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!directoryLocked(dir), 30'000);
        QCOMPARE(probe(dir).value(0), "window: " + firstWindow); // the lock ends with the process
    }

    // A lock refused for another reason than another copy is told as it is; on a
    // file system without locks, the program works unlocked, as it must there.
    void refusedLockIsToldOrWorkedWithout_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("windows");
        QTest::newRow("no locks on this file system") << ENOLCK << QStringList{"window: " + u("Менеджер паролей"), "text: " + u("Менеджер паролей")};
        QTest::newRow("the lock fails") << EIO << QStringList{"window: " + u("Ошибка"),
                                                                 "text: " + u("Не удалось заблокировать рабочую папку:"),
                                                                 "text: " + u("ошибка ввода-вывода (код 5).")};
    }

    void refusedLockIsToldOrWorkedWithout()
    {
        QFETCH(int, error);
        QFETCH(QStringList, windows);
        TempDir dir;
        writeAccepted(dir);
        dir.write("Key", std::string(64, 'a') + "\n" + std::string(40, 's'));
        dir.write("Passwords", "entry\n");
        QCOMPARE(probe(dir, {}, refusingLocks(error)), windows);
    }

    // An append of several entries cut short by a crash, its record beside it: the
    // program's start gives back the store as it was before it, then opens as usual.
    void cutAppendIsUndoneAtTheStart()
    {
        TempDir dir;
        writeAccepted(dir);
        dir.write("Key", std::string(64, 'a') + "\n" + std::string(40, 's'));
        writeCutAppend(dir, "entry\n", "new entry\nnew entry\n", 16);
        QCOMPARE(probe(dir).value(0), "window: " + u("Менеджер паролей"));
        QCOMPARE(dir.read("Passwords"), std::string("entry\n"));
        QVERIFY(!dir.exists(std::string(vault::appendRecordName)));
    }

    // Another process of the same user can neither read the program's memory nor
    // get a core file of it.
    void runningProgramCannotBeDumped()
    {
        TempDir dir;
        std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
        const RunningProgram program(dir, true);
        QTRY_VERIFY_WITH_TIMEOUT(dir.exists("user_agreement"), 30'000); // the disclaimer is up
        const std::string proc = "/proc/" + std::to_string(program.pid());
        std::ifstream status(proc + "/status");
        std::string line;
        while (std::getline(status, line) && line.rfind("Uid:", 0) != 0) {
        }
        QVERIFY2(line.find("65534") != std::string::npos, line.c_str()); // it runs as that user...
        struct stat info {};
        QCOMPARE(::stat((proc + "/mem").c_str(), &info), 0);
        QCOMPARE(info.st_uid, uid_t{0}); // ...yet its memory file is root's: it is not dumpable
        std::ifstream limits(proc + "/limits");
        bool noCore = false;
        while (std::getline(limits, line))
            noCore = noCore || (line.rfind("Max core file size", 0) == 0 && line.find(" 0 ") != std::string::npos);
        QVERIFY(noCore);
    }

    // A name that cannot be checked is not a missing one: nothing is removed or
    // created, and the user is told. A disclaimer that cannot be written is told too.
    void refusedDirectoryChangesNothing_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<std::filesystem::perms>("othersMay");
        QTest::addColumn<QString>("headline");
        using std::filesystem::perms;
        QTest::newRow("not searchable") << true << perms::others_read << u("Не удалось прочитать файл «user_agreement»:");
        QTest::newRow("not writable") << false << (perms::others_read | perms::others_exec)
                                      << u("Не удалось записать файл «user_agreement»:");
    }

    void refusedDirectoryChangesNothing()
    {
        QFETCH(bool, accepted);
        QFETCH(std::filesystem::perms, othersMay);
        QFETCH(QString, headline);
        TempDir dir;
        if (accepted)
            writeAccepted(dir);
        dir.write("Passwords", "entry\n");
        const QStringList before = dir.snapshot();
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | othersMay);
        const QStringList windows = probe(dir, {"--as-nobody"});
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
        QCOMPARE(windows, (QStringList{"window: " + u("Ошибка"), "text: " + headline, "text: " + u("нет прав доступа.")}));
        QCOMPARE(dir.snapshot(), before);
    }

    // Temporaries of a file replacement cut short are removed at the next start;
    // nothing else is.
    void staleTemporariesAreRemoved()
    {
        TempDir dir;
        writeAccepted(dir);
        dir.write("Key", std::string(64, 'a') + "\n" + std::string(40, 's'));
        // The store kept in another folder and linked in: its replace writes its temporary there.
        std::filesystem::create_directory(dir.file("synced"));
        dir.write("synced/store", "");
        std::filesystem::create_symlink("synced/store", dir.file("Passwords"));
        // This directory's own by their tag; another machine's (synced here) or another
        // directory's (sharing the synced folder) are not this start's to remove.
        const std::string own = vault::writerTag(dir.directory()) + "-";
        const std::string stale[] = {"Key.tmp-" + own + "AbC123", "user_agreement.tmp-" + own + "zz09Zq",
                                     "Passwords.tmp-" + own + "000000", "synced/store.tmp-" + own + "x1Y2z3"};
        const std::string others[] = {"Key.tmp-" + own + "toolong7", "Key.tmp-" + own + "ab!123", "Notes.tmp-" + own + "AbC123",
                                      "Key.tmp-" + own + "Ab12", "synced/Key.tmp-" + own + "AbC123",
                                      "Key.tmp-0badc0de-AbC123", "synced/store.tmp-0badc0de-x1Y2z3", "Key.tmp-AbC123"};
        for (const std::string& name : stale)
            dir.write(name, "partial");
        for (const std::string& name : others)
            dir.write(name, "partial");
        QCOMPARE(probe(dir).value(0), "window: " + u("Менеджер паролей"));
        for (const std::string& name : stale)
            QVERIFY2(!dir.exists(name), name.c_str());
        for (const std::string& name : others)
            QVERIFY2(dir.exists(name), name.c_str());
    }
};

QTEST_GUILESS_MAIN(TestProcesses)
#include "test_processes.moc"
