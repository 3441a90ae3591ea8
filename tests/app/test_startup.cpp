#include "app/agreement.h"
#include "app/gate.h"
#include "app/program.h"
#include "support/gui_test.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>

namespace {

const QString disclaimerTitle = QString::fromUtf8("Пользовательское соглашение");
const QString registrationTitle = QString::fromUtf8("Регистрация");
const QString mainTitle = QString::fromUtf8("Менеджер паролей");
const QString backupTitle = QString::fromUtf8("Резервная копия");
const std::string someKey = std::string(64, 'a') + "\n" + std::string(40, 's');

std::string agreementText(const QString& state)
{
    const std::string text = app::disclaimerFileText().toStdString();
    if (state == "accepted")
        return text + app::acceptanceLine().toStdString();
    if (state == "refused")
        return text + app::refusalLine().toStdString();
    return text;
}

QString agreementState(const TempDir& dir)
{
    if (!dir.exists("user_agreement"))
        return "none";
    const std::string content = dir.read("user_agreement");
    for (const QString state : {"accepted", "refused", "unanswered"})
        if (content == agreementText(state))
            return state;
    return "other";
}

QString storeState(const TempDir& dir)
{
    if (!dir.exists("Passwords"))
        return "none";
    return dir.read("Passwords").empty() ? "empty" : "content";
}

void answerDisclaimer(ui::Window* w, const QString& answer)
{
    if (answer == "accept")
        gui::click(w, "Yes");
    else if (answer == "refuse")
        gui::click(w, "No");
    else
        w->close();
}

// Answers the disclaimer with `answer` and closes every other window at once,
// until the start-up sequence begun when `finished` runs had finished is over.
// Returns the titles of the windows, in order (those open side by side sorted).
QStringList driveWindows(int finished, const QString& answer)
{
    QStringList titles;
    for (int step = 0; step < 8 && gui::finishedCount() == finished; ++step) {
        gui::settle();
        const auto open = gui::openWindows();
        if (open.isEmpty())
            break;
        QStringList shown;
        for (ui::Window* w : open)
            shown << w->windowTitle();
        shown.sort();
        titles << shown;
        for (ui::Window* w : open) {
            if (w->windowTitle() == disclaimerTitle)
                answerDisclaimer(w, answer);
            else
                w->close();
        }
        gui::settle();
    }
    if (gui::finishedCount() != finished + 1)
        titles << "<not finished>";
    return titles;
}

// Runs the start-up sequence and drives its windows as driveWindows does.
QStringList runStartUp(const TempDir& dir, const QString& answer)
{
    const int finished = gui::finishedCount();
    app::runStartUp(dir.directory());
    return driveWindows(finished, answer);
}

// Puts something other than a regular file under `name`.
void makeOdd(const TempDir& dir, const std::string& name, const QString& kind)
{
    std::filesystem::remove(dir.file(name));
    if (kind == "directory")
        std::filesystem::create_directories(dir.file(name) / "inside");
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(dir.file(name).c_str(), 0600), 0);
    else if (kind == "dangling link")
        std::filesystem::create_symlink(dir.file("missing-target"), dir.file(name));
    else if (kind == "link loop")
        std::filesystem::create_symlink(name, dir.file(name));
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gui::initialise(); }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    void fileStates_data()
    {
        QTest::addColumn<QString>("agreement");
        QTest::addColumn<bool>("key");
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<QString>("agreementAfter");
        QTest::addColumn<QString>("storeAfter");
        const QStringList toRegistration{disclaimerTitle, registrationTitle};
        const QStringList disclaimerOnly{disclaimerTitle};
        QTest::newRow("first start, accepted") << "none" << false << "none" << "accept" << toRegistration << "accepted" << "empty";
        QTest::newRow("first start, refused") << "none" << false << "none" << "refuse" << disclaimerOnly << "refused" << "none";
        QTest::newRow("first start, closed") << "none" << false << "none" << "close" << disclaimerOnly << "unanswered" << "none";
        QTest::newRow("refused, no store") << "refused" << false << "none" << "accept" << toRegistration << "accepted" << "empty";
        QTest::newRow("unanswered, no store") << "unanswered" << true << "none" << "accept" << toRegistration << "accepted" << "empty";
        QTest::newRow("accepted, key and store") << "accepted" << true << "content" << "-" << QStringList{mainTitle} << "accepted" << "content";
        QTest::newRow("accepted, key and empty store") << "accepted" << true << "empty" << "-" << QStringList{mainTitle} << "accepted" << "empty";
        QTest::newRow("accepted, store, no key") << "accepted" << false << "content" << "-" << QStringList{registrationTitle, backupTitle} << "accepted" << "empty";
        QTest::newRow("accepted, key, no store") << "accepted" << true << "none" << "-" << QStringList{registrationTitle} << "accepted" << "empty";
        QTest::newRow("accepted, neither") << "accepted" << false << "none" << "-" << QStringList{registrationTitle} << "accepted" << "empty";
        QTest::newRow("no agreement, key and store") << "none" << true << "content" << "accept" << disclaimerOnly << "accepted" << "content";
        QTest::newRow("refused, key and store") << "refused" << true << "content" << "accept" << disclaimerOnly << "accepted" << "content";
        QTest::newRow("refused again, key and store") << "refused" << true << "content" << "refuse" << disclaimerOnly << "refused" << "content";
    }

    void fileStates()
    {
        QFETCH(QString, agreement);
        QFETCH(bool, key);
        QFETCH(QString, store);
        QFETCH(QString, answer);
        QFETCH(QStringList, windows);
        QFETCH(QString, agreementAfter);
        QFETCH(QString, storeAfter);
        TempDir dir;
        if (agreement != "none")
            dir.write("user_agreement", agreementText(agreement));
        if (key)
            dir.write("Key", someKey);
        if (store != "none")
            dir.write("Passwords", store == "empty" ? "" : "record\n");

        QCOMPARE(runStartUp(dir, answer), windows);
        QCOMPARE(agreementState(dir), agreementAfter);
        QCOMPARE(storeState(dir), storeAfter);
        QCOMPARE(dir.exists("Key"), key); // the gate never writes the key file
        if (key)
            QCOMPARE(dir.read("Key"), someKey);
    }

    // Without its key file a store cannot be opened, yet a restored key file opens
    // it again: its content is kept aside, and the user is told where, every time.
    void storeWithContentIsKeptBeforeItIsEmptied()
    {
        TempDir dir;
        dir.write("user_agreement", agreementText("accepted"));
        QStringList backups;
        for (const std::string content : {"old record\n", "newer record\n"}) {
            dir.write("Passwords", content);
            app::runStartUp(dir.directory());
            ui::Window* notice = gui::window(backupTitle);
            QVERIFY(notice);
            QVERIFY(gui::window(registrationTitle));
            QCOMPARE(storeState(dir), QString("empty"));
            QCOMPARE(dir.mode("Passwords"), 0600u);
            const auto& texts = notice->canvas()->items();
            QCOMPARE(texts[0]->text, QString::fromUtf8("Прежний файл «Passwords» сохранен как"));
            QVERIFY(texts[1]->text.startsWith(QString::fromUtf8("«Passwords.backup-")));
            const std::string backup = texts[1]->text.mid(1, texts[1]->text.size() - 2).toStdString();
            QCOMPARE(dir.read(backup), content);
            QCOMPARE(dir.mode(backup), 0600u);
            QCOMPARE(gui::overflows(notice), QStringList());
            backups << QString::fromStdString(backup);
            gui::closeAll();
        }
        QCOMPARE(backups.size(), 2);
        QVERIFY(backups[0] != backups[1]);
        QCOMPARE(dir.read(backups[0].toStdString()), std::string("old record\n"));
    }

    void emptyStoreIsCutNotReplaced()
    {
        TempDir dir;
        dir.write("user_agreement", agreementText("accepted"));
        dir.write("Passwords", "");
        struct stat before {};
        ::stat(dir.file("Passwords").c_str(), &before);
        runStartUp(dir, "-");
        struct stat after {};
        ::stat(dir.file("Passwords").c_str(), &after);
        QCOMPARE(after.st_ino, before.st_ino);
    }

    void agreementBytes_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("ending");
        QTest::newRow("accepted") << "accept" << 795 << "= True";
        QTest::newRow("refused") << "refuse" << 796 << "= False";
        QTest::newRow("closed") << "close" << 698 << QString::fromUtf8("паролей\n\n");
    }

    void agreementBytes()
    {
        QFETCH(QString, answer);
        QFETCH(int, bytes);
        QFETCH(QString, ending);
        TempDir dir;
        dir.write("user_agreement", agreementText("accepted").substr(0, 100)); // rewritten whole
        dir.write("Key", someKey);
        dir.write("Passwords", "x\n");
        app::runStartUp(dir.directory());
        ui::Window* disclaimer = gui::window(disclaimerTitle);
        QVERIFY(disclaimer);
        QCOMPARE(dir.read("user_agreement").size(), std::size_t{698}); // while the window is open
        answerDisclaimer(disclaimer, answer);
        gui::settle();
        QCOMPARE(gui::openWindows().size(), 0); // one answer closes the window; the store exists, so nothing follows
        const QByteArray content = QByteArray::fromStdString(dir.read("user_agreement"));
        QCOMPARE(content.size(), bytes);
        QVERIFY(content.endsWith(ending.toUtf8()));
    }

    void acceptanceTest_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("accepted");
        const QByteArray line = app::acceptanceLine().toUtf8();
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("line alone") << line << true;
        QTest::newRow("whole file") << QByteArray::fromStdString(agreementText("accepted")) << true;
        QTest::newRow("line then LF") << line + "\n" << false;
        QTest::newRow("line then space") << line + " " << false;
        QTest::newRow("refusal") << app::refusalLine().toUtf8() << false;
        QTest::newRow("CR LF before") << "x\r\n" + line << true;
        QTest::newRow("lone CR before") << "x\r" + line << true;
        QTest::newRow("line then CR") << line + "\r" << false;
        QTest::newRow("not UTF-8") << "\xff\xfe\n" + line << false;
    }

    void acceptanceTest()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        QCOMPARE(app::isAccepted(content), accepted);
    }

    // Only "exists" and "no such file" decide the first window. A name that is there
    // but is no regular file is never taken for a missing one, never waited on (a
    // FIFO), and never removed, emptied or written through; what cannot be used is
    // reported in a window.
    void oddFilesChangeNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("key");
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<QString>("message");
        const QStringList failure{QString::fromUtf8("Ошибка")};
        const QStringList main{mainTitle};
        const QString readAgreement = QString::fromUtf8("Не удалось прочитать файл «user_agreement»:");
        const QString prepareStore = QString::fromUtf8("Не удалось подготовить файл «Passwords»:");
        for (const QString kind : {"directory", "fifo", "dangling link", "link loop"}) {
            QTest::addRow("agreement: %s", qPrintable(kind)) << "user_agreement" << kind << true << failure << readAgreement;
            QTest::addRow("store without key: %s", qPrintable(kind)) << "Passwords" << kind << false << failure << prepareStore;
            QTest::addRow("store with key: %s", qPrintable(kind)) << "Passwords" << kind << true << main << QString();
            QTest::addRow("key: %s", qPrintable(kind)) << "Key" << kind << true << main << QString();
        }
    }

    void oddFilesChangeNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, key);
        QFETCH(QStringList, windows);
        QFETCH(QString, message);
        TempDir dir;
        dir.write("user_agreement", agreementText("accepted"));
        if (key)
            dir.write("Key", someKey);
        dir.write("Passwords", "record\n");
        makeOdd(dir, name.toStdString(), kind);
        const QStringList before = dir.snapshot();

        const int finished = gui::finishedCount();
        app::runStartUp(dir.directory());
        gui::settle();
        if (!message.isEmpty()) {
            ui::Window* failure = gui::window(QString::fromUtf8("Ошибка"));
            QVERIFY(failure);
            QCOMPARE(failure->canvas()->items().front()->text, message);
            QCOMPARE(gui::overflows(failure), QStringList());
        }
        QCOMPARE(driveWindows(finished, "-"), windows);
        QCOMPARE(dir.snapshot(), before);
    }
    // A directory that is gone (or read-only) fails every write: the failure is
    // reported once, and the start-up sequence ends when its window is closed.
    void failureIsReportedOnce()
    {
        const int finished = gui::finishedCount();
        {
            TempDir dir;
            const vault::Directory directory = dir.directory();
            std::filesystem::remove_all(dir.path());
            app::runStartUp(directory);
        }
        QCOMPARE(driveWindows(finished, "-"), QStringList{QString::fromUtf8("Ошибка")});
    }

    void directoryThatCannotBeOpenedIsReported()
    {
        const int finished = gui::finishedCount();
        app::startProgram(vault::Directory("/nonexistent/password-manager-test"));
        ui::Window* failure = gui::window(QString::fromUtf8("Ошибка"));
        QVERIFY(failure);
        QCOMPARE(failure->canvas()->items()[0]->text, QString::fromUtf8("Не удалось открыть рабочую папку:"));
        QCOMPARE(failure->canvas()->items()[1]->text, QString::fromUtf8("файл не найден."));
        QCOMPARE(driveWindows(finished, "-"), QStringList{QString::fromUtf8("Ошибка")});
    }

    // Activated by a window manager, the disclaimer takes no answer from a Space
    // typed before the user chose a button.
    void spaceAloneAnswersNothing()
    {
        TempDir dir;
        app::runStartUp(dir.directory());
        ui::Window* disclaimer = gui::window(disclaimerTitle);
        QVERIFY(disclaimer);
        QApplication::setActiveWindow(disclaimer);
        QTest::keyClick(disclaimer, Qt::Key_Space);
        QTest::keyClick(disclaimer, Qt::Key_Return);
        gui::settle();
        QVERIFY(disclaimer->isVisible());
        QCOMPARE(agreementState(dir), QString("unanswered"));
        QTest::keyClick(disclaimer, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("Yes"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        gui::settle();
        QCOMPARE(agreementState(dir), QString("accepted"));
    }

    void disclaimerLayout()
    {
        TempDir dir;
        app::runStartUp(dir.directory());
        ui::Window* w = gui::window(disclaimerTitle);
        QVERIFY(w);
        QCOMPARE(w->size(), QSize(380, 425));
        QCOMPARE(w->canvas()->items().size(), std::size_t{14}); // line, heading, twelve body lines
        QCOMPARE(w->canvas()->items()[9]->text, QString::fromUtf8("шифрования и не сохраняется в"));
        QCOMPARE(w->canvas()->items()[10]->text, QString::fromUtf8("в открытом виде."));
        QCOMPARE(gui::child<QPushButton>(w, "Yes")->geometry(), QRect(40, 364, 130, 50));
        QCOMPARE(gui::child<QPushButton>(w, "No")->geometry(), QRect(190, 364, 150, 50));
        QCOMPARE(gui::overflows(w), QStringList());
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
