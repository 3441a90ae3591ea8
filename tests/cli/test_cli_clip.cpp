// The companion's clip on private displays, X11 and Wayland: the secret on the
// clipboard with the mark clipboard managers honour, given back after its time
// with no copy left in the helper's memory, a later copy of the user's kept, an
// earlier secret never given back, and failures without a display or an entry.

#include "cli/cli_test.h"
#include "support/private_display.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <string_view>
#include <vector>

namespace {

const Entry entry{"mail", "clip.user@example.org", "Clip-secret-7"};
const Entry otherEntry{"bank", "clip.user@example.org", "Other-clip-secret-9"};
const QByteArray password = QByteArray::fromStdString(entry.password);
const QByteArray login = QByteArray::fromStdString(entry.login);

// The clip companion on `display`, with the master password on its standard input.
Run clip(const PrivateDisplay& display, const TempDir& dir, QStringList arguments,
         const std::function<void(QProcess&)>& prepare = {})
{
    arguments.prepend("clip");
    arguments << "--password-stdin";
    return runIn(dir.path(), PASSWORD_MANAGER_CLI, arguments, QByteArray::fromStdString(master + "\n"),
                 [&](QProcess& process) {
                     process.setProcessEnvironment(display.environment());
                     if (prepare)
                         prepare(process);
                 });
}

// The clipboard helpers of this build that are running, by process id.
QStringList runningHelpers()
{
    const QString helper = QFileInfo(PASSWORD_MANAGER_CLIPBOARD).canonicalFilePath();
    QStringList found;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs))
        if (pid.front().isDigit() && QFileInfo("/proc/" + pid + "/exe").symLinkTarget() == helper)
            found << pid;
    return found;
}

// Whether a running helper holds `secret` in its command line or environment.
bool helperShows(const QByteArray& secret)
{
    for (const QString& pid : runningHelpers())
        for (const char* part : {"/cmdline", "/environ"}) {
            QFile file("/proc/" + pid + part);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
                return true;
        }
    return false;
}

// Whether the readable memory of process `pid` holds `secret` anywhere, as read through /proc/PID/mem.
bool memoryHolds(const QString& pid, const QByteArray& secret)
{
    QFile maps("/proc/" + pid + "/maps");
    const int memory = ::open(qPrintable("/proc/" + pid + "/mem"), O_RDONLY | O_CLOEXEC);
    if (!maps.open(QIODevice::ReadOnly) || memory < 0) {
        qWarning("the memory of process %s cannot be read", qPrintable(pid));
        return true;
    }
    bool found = false;
    std::vector<char> chunk(std::size_t{1} << 20);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (found || fields.size() < 2 || !fields[1].startsWith('r') || line.contains("[vvar]") || line.contains("[vsyscall]"))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        const off_t end = static_cast<off_t>(range.value(1).toULongLong(nullptr, 16));
        // Chunks overlap by the secret's length, so that none is missed at a chunk's edge.
        for (off_t at = static_cast<off_t>(range.value(0).toULongLong(nullptr, 16)); at < end && !found;
             at += static_cast<off_t>(chunk.size()) - secret.size()) {
            const ssize_t got = ::pread(memory, chunk.data(), static_cast<std::size_t>(std::min<off_t>(end - at, off_t(chunk.size()))), at);
            if (got <= 0)
                break;
            found = std::string_view(chunk.data(), static_cast<std::size_t>(got)).find(secret.toStdString()) != std::string_view::npos;
        }
    }
    ::close(memory);
    return found;
}

// Both kinds of display, for a test's rows.
void addDisplayRows()
{
    QTest::addColumn<DisplayKind>("kind");
    QTest::newRow("X11") << DisplayKind::X11;
    QTest::newRow("Wayland") << DisplayKind::Wayland;
}

// Makes standard output and error a pipe whose reader is gone; runs in the child.
void closeOutputs() { pipeWithoutReader({STDOUT_FILENO, STDERR_FILENO}); }

QByteArray pasted(const PrivateDisplay& display) { return display.paste().value_or("<nothing>"); }

} // namespace

class TestCliClip : public QObject {
    Q_OBJECT
private slots:
    // The password or the login, marked secret, and neither printed nor passed in the open.
    void putsSecretMarked_data()
    {
        QTest::addColumn<DisplayKind>("kind");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<QString>("told");
        for (const auto& [kind, name] : {std::pair{DisplayKind::X11, "X11"}, std::pair{DisplayKind::Wayland, "Wayland"}}) {
            QTest::addRow("%s, password by name", name)
                << kind << QStringList{"mail"} << password << QString::fromUtf8("Пароль в буфере обмена на 30 с.\n");
            QTest::addRow("%s, login by number for 5 s", name)
                << kind << QStringList{"--number", "1", "--login", "--seconds", "5"} << login
                << QString::fromUtf8("Логин в буфере обмена на 5 с.\n");
        }
    }
    void putsSecretMarked()
    {
        QFETCH(DisplayKind, kind);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, secret);
        QFETCH(QString, told);
        const PrivateDisplay display(kind);
        QVERIFY2(display.problem().isEmpty(), qPrintable(display.problem()));
        TempDir dir;
        writeStore(dir, {entry});
        const Run run = clip(display, dir, arguments);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, told);
        QCOMPARE(run.out, QString());
        QVERIFY(!helperShows(secret));
        QCOMPARE(pasted(display), secret);
        const QStringList types = display.offeredTypes();
        QVERIFY2(types.contains("x-kde-passwordManagerHint"), qPrintable(types.join(' ')));
        QCOMPARE(display.paste("x-kde-passwordManagerHint").value_or("<nothing>"), QByteArray("secret"));
    }

    // After its time the secret goes, and what was copied before comes back;
    // the helper that serves it then holds no copy of the secret.
    void givesBackEarlierContent_data()
    {
        QTest::addColumn<DisplayKind>("kind");
        QTest::addColumn<QByteArray>("earlier");
        QTest::newRow("X11, text before") << DisplayKind::X11 << QByteArray("copied before");
        QTest::newRow("X11, nothing before") << DisplayKind::X11 << QByteArray();
        QTest::newRow("Wayland, text before") << DisplayKind::Wayland << QByteArray("copied before");
        QTest::newRow("Wayland, nothing before") << DisplayKind::Wayland << QByteArray();
    }
    void givesBackEarlierContent()
    {
        QFETCH(DisplayKind, kind);
        QFETCH(QByteArray, earlier);
        const PrivateDisplay display(kind);
        QVERIFY2(display.problem().isEmpty(), qPrintable(display.problem()));
        if (!earlier.isEmpty())
            QVERIFY(display.copy(earlier));
        TempDir dir;
        writeStore(dir, {entry});
        const Run run = clip(display, dir, {"mail", "--seconds", "2"});
        QCOMPARE(run.status, 0);
        QVERIFY(!run.out.toUtf8().contains(password) && !run.err.toUtf8().contains(password));
        QCOMPARE(pasted(display), password);
        QTRY_COMPARE_WITH_TIMEOUT(pasted(display), earlier.isEmpty() ? QByteArray("<nothing>") : earlier, 30'000);
        if (earlier.isEmpty())
            return; // the helper has ended
        // It still serves the earlier content: no copy of the secret is left in its memory.
        const QStringList helpers = runningHelpers();
        QCOMPARE(helpers.size(), 1);
        QVERIFY(!memoryHolds(helpers.front(), password));
    }

    // A second clip within the first one's time never takes the first password for
    // the user's content: once its own time is over, the clipboard is empty.
    void secondClipNeverGivesBackTheFirst_data() { addDisplayRows(); }
    void secondClipNeverGivesBackTheFirst()
    {
        QFETCH(DisplayKind, kind);
        const PrivateDisplay display(kind);
        QVERIFY2(display.problem().isEmpty(), qPrintable(display.problem()));
        QVERIFY(display.copy("copied before"));
        TempDir dir;
        writeStore(dir, {entry, otherEntry});
        QCOMPARE(clip(display, dir, {"bank"}).status, 0);
        QCOMPARE(pasted(display), QByteArray::fromStdString(otherEntry.password));
        QCOMPARE(clip(display, dir, {"mail", "--seconds", "2"}).status, 0);
        QCOMPARE(pasted(display), password);
        QTRY_COMPARE_WITH_TIMEOUT(pasted(display), QByteArray("<nothing>"), 30'000);
        QTRY_VERIFY_WITH_TIMEOUT(runningHelpers().isEmpty(), 30'000);
    }

    // A copy the user made meanwhile stays, and the helper leaves.
    void keepsUserCopy_data() { addDisplayRows(); }
    void keepsUserCopy()
    {
        QFETCH(DisplayKind, kind);
        const PrivateDisplay display(kind);
        QVERIFY2(display.problem().isEmpty(), qPrintable(display.problem()));
        TempDir dir;
        writeStore(dir, {entry});
        QCOMPARE(clip(display, dir, {"mail", "--seconds", "2"}).status, 0);
        QCOMPARE(pasted(display), password);
        QVERIFY(display.copy("mine"));
        QTRY_VERIFY_WITH_TIMEOUT(runningHelpers().isEmpty(), 30'000);
        QCOMPARE(pasted(display), QByteArray("mine"));
    }

    // No such entry: refused, and the clipboard untouched.
    void unknownServiceRefused_data() { addDisplayRows(); }
    void unknownServiceRefused()
    {
        QFETCH(DisplayKind, kind);
        const PrivateDisplay display(kind);
        QVERIFY2(display.problem().isEmpty(), qPrintable(display.problem()));
        QVERIFY(display.copy("copied before"));
        TempDir dir;
        writeStore(dir, {entry});
        const Run run = clip(display, dir, {"bank"});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err, QString::fromUtf8("Записи с сервисом «bank» нет: «list --numbers» покажет все.\n"));
        QCOMPARE(pasted(display), QByteArray("copied before"));
    }

    // A helper whose companion stopped waiting takes the secret back at once, and ends.
    void helperUnheardTakesSecretBack_data()
    {
        QTest::addColumn<DisplayKind>("kind");
        QTest::addColumn<bool>("closed");
        QTest::newRow("X11, pipes nobody reads") << DisplayKind::X11 << false;
        QTest::newRow("X11, outputs closed") << DisplayKind::X11 << true;
        QTest::newRow("Wayland, pipes nobody reads") << DisplayKind::Wayland << false;
        QTest::newRow("Wayland, outputs closed") << DisplayKind::Wayland << true;
    }
    void helperUnheardTakesSecretBack()
    {
        QFETCH(DisplayKind, kind);
        QFETCH(bool, closed);
        const PrivateDisplay display(kind);
        QVERIFY2(display.problem().isEmpty(), qPrintable(display.problem()));
        TempDir dir;
        const Run run = runIn(dir.path(), PASSWORD_MANAGER_CLIPBOARD, {"600"}, password, [&](QProcess& process) {
            QProcessEnvironment environment = display.environment();
            // Its status is read here: D-Bus and Qt's display plug-ins leave allocations at exit, outside our code.
            environment.insert("LSAN_OPTIONS", "detect_leaks=0");
            process.setProcessEnvironment(environment);
            if (closed)
                process.setChildProcessModifier([] {
                    ::close(STDOUT_FILENO);
                    ::close(STDERR_FILENO);
                });
            else
                process.setChildProcessModifier(closeOutputs);
        });
        QCOMPARE(run.status, 0);
        QCOMPARE(pasted(display), QByteArray("<nothing>"));
    }

    // Standard output and error that are pipes nobody reads change nothing.
    void closedPipesDoNotMatter_data() { addDisplayRows(); }
    void closedPipesDoNotMatter()
    {
        QFETCH(DisplayKind, kind);
        const PrivateDisplay display(kind);
        QVERIFY2(display.problem().isEmpty(), qPrintable(display.problem()));
        TempDir dir;
        writeStore(dir, {entry});
        const Run run = clip(display, dir, {"mail"}, [](QProcess& process) { process.setChildProcessModifier(closeOutputs); });
        QCOMPARE(run.status, 0);
        QCOMPARE(pasted(display), password);
    }

    // A time that is not a number of seconds from 1 to 3600: refused before anything else.
    void secondsOutOfRange_data()
    {
        QTest::addColumn<QString>("seconds");
        for (const char* seconds : {"0", "3601", "2s", ""})
            QTest::newRow(seconds) << QString(seconds);
    }
    void secondsOutOfRange()
    {
        QFETCH(QString, seconds);
        TempDir dir;
        const Run run = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"clip", "mail", "--seconds", seconds});
        QCOMPARE(run.status, 2);
        QCOMPARE(run.err, QString::fromUtf8("Секунды — целое число от 1 до 3600: ") + seconds + ".\n");
    }

    // No display to reach: said plainly, with status 4, and no entry read in vain.
    void noReachableDisplay_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::newRow("none set") << QStringList{};
        QTest::newRow("X11 display not running") << QStringList{"DISPLAY=:4093"};
        QTest::newRow("Wayland socket missing")
            << QStringList{"WAYLAND_DISPLAY=wayland-none", "XDG_RUNTIME_DIR=/nonexistent"};
    }
    void noReachableDisplay()
    {
        QFETCH(QStringList, variables);
        TempDir dir;
        writeStore(dir, {entry});
        const Run run = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"clip", "mail", "--password-stdin"},
                              QByteArray::fromStdString(master + "\n"), [&](QProcess& process) {
                                  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                                  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
                                      environment.remove(name);
                                  for (const QString& variable : variables)
                                      environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
                                  process.setProcessEnvironment(environment);
                              });
        QCOMPARE(run.status, 4);
        QCOMPARE(run.err, QString::fromUtf8(
                              "Буфер обмена недоступен: нет дисплея X11 или Wayland (DISPLAY, WAYLAND_DISPLAY).\n"));
        QVERIFY(!run.out.toUtf8().contains(password));
    }
};

QTEST_GUILESS_MAIN(TestCliClip)
#include "test_cli_clip.moc"
