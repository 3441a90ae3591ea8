// The program draws with the fonts it carries: with the system's Liberation
// fonts hidden from fontconfig, every window is pixel for pixel the same.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the screenshot tool into `out` with `environment` added; true when it succeeded.
bool shootWindows(const QString& out, const QStringList& environment)
{
    // Only the child process gets the changed environment; the test's own stays as it is.
    QProcess gallery;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Splits at the first "=" only, so a value may hold more of them. Later entries replace
    // inherited ones of the same name.
    for (const QString& variable : environment)
        env.insert(variable.section('=', 0, 0), variable.section('=', 1));
    gallery.setProcessEnvironment(env);
    gallery.start(WINDOW_GALLERY, {out});
    // A tool that cannot start or runs past two minutes fails here too. The exit code means
    // something only after a normal exit, so that is checked first.
    return gallery.waitForFinished(120'000) && gallery.exitStatus() == QProcess::NormalExit && gallery.exitCode() == 0;
}

} // namespace

class TestFonts : public QObject {
    Q_OBJECT
private slots:
    // Takes the same shots twice, with the inherited font configuration and with the restricted
    // one, and compares them by file name.
    void windowsLookTheSameWithoutInstalledLiberation()
    {
        QTemporaryDir scratch;
        const QString config = scratch.filePath("fonts.conf");
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Names a single font directory and includes no system configuration, so nothing else can
        // bring Liberation back. The cache goes into the scratch directory, apart from the user's.
        file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                   "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n  <cachedir>" + scratch.filePath("cache").toUtf8()
                   + "</cachedir>\n</fontconfig>\n");
        // Closing flushes the file before fc-list and the screenshot tool read it.
        file.close();
        const QStringList hidden{"FONTCONFIG_FILE=" + config};

        // The restricted configuration really hides them.
        QProcess list;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FONTCONFIG_FILE", config);
        list.setProcessEnvironment(env);
        list.start("fc-list", {});
        QVERIFY(list.waitForFinished(60'000));
        const QString families = QString::fromUtf8(list.readAllStandardOutput());
        // Guards the next check: an empty list, as from a broken configuration, would also lack
        // Liberation.
        QVERIFY(families.contains("DejaVu"));
        QVERIFY(!families.contains("Liberation"));

        QVERIFY(shootWindows(scratch.filePath("installed"), {}));
        QVERIFY(shootWindows(scratch.filePath("hidden"), hidden));
        const QStringList shots = QDir(scratch.filePath("installed")).entryList({"*.png"});
        // Without a minimum, a run that saved no pictures would skip the loop and pass.
        QVERIFY(shots.size() >= 13);
        for (const QString& shot : shots) {
            const QImage installed(scratch.filePath("installed/" + shot));
            // A shot missing from this run loads as a null image and so differs from its
            // counterpart.
            const QImage withoutThem(scratch.filePath("hidden/" + shot));
            QVERIFY2(!installed.isNull() && installed == withoutThem, qPrintable(shot));
        }
    }
};

// No GUI application is needed here: the windows are drawn in the child processes, and this one
// only compares images.
QTEST_GUILESS_MAIN(TestFonts)
#include "test_fonts.moc"
