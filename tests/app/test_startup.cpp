#include "app/agreement.h"
#include "app/gate.h"
#include "support/gui_test.h"
#include "support/temp_dir.h"

#include <QTest>

#include <sys/stat.h>

namespace {

const QString disclaimerTitle = QString::fromUtf8("Пользовательское соглашение");
const QString registrationTitle = QString::fromUtf8("Регистрация");
const QString mainTitle = QString::fromUtf8("Менеджер паролей");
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

// Runs the start-up sequence; answers the disclaimer with `answer` and closes
// every other window at once. Returns the titles of the windows, in order.
QStringList runStartUp(const TempDir& dir, const QString& answer)
{
    const int finished = gui::finishedCount();
    QStringList titles;
    app::Start_Up(dir.path());
    for (int step = 0; step < 8 && gui::finishedCount() == finished; ++step) {
        gui::settle();
        const auto open = gui::openWindows();
        if (open.size() != 1)
            break;
        ui::Window* w = open.front();
        titles << w->windowTitle();
        if (w->windowTitle() == disclaimerTitle)
            answerDisclaimer(w, answer);
        else
            w->close();
        gui::settle();
    }
    if (gui::finishedCount() != finished + 1)
        titles << "<not finished>";
    return titles;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gui::initialise(); }
    void cleanup() { gui::closeAll(); }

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
        QTest::newRow("accepted, store, no key") << "accepted" << false << "content" << "-" << QStringList{registrationTitle} << "accepted" << "empty";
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

    void preparedStoreIsPrivate()
    {
        TempDir dir;
        dir.write("user_agreement", agreementText("accepted"));
        dir.write("Passwords", "old record\n");
        runStartUp(dir, "-");
        QCOMPARE(storeState(dir), QString("empty"));
        QCOMPARE(dir.mode("Passwords"), 0600u);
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
        app::Start_Up(dir.path());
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

    // A file the program cannot use is reported in a window, not ignored.
    void unusableFilesAreReported_data()
    {
        QTest::addColumn<QString>("directoryName");
        QTest::addColumn<QString>("message");
        QTest::newRow("agreement is a directory") << "user_agreement"
                                                  << QString::fromUtf8("Не удалось прочитать файл «user_agreement»:");
        QTest::newRow("store is a directory") << "Passwords" << QString::fromUtf8("Не удалось подготовить файл «Passwords»:");
    }

    void unusableFilesAreReported()
    {
        QFETCH(QString, directoryName);
        QFETCH(QString, message);
        TempDir dir;
        dir.write("user_agreement", agreementText("accepted"));
        std::filesystem::remove(dir.file(directoryName.toStdString()));
        std::filesystem::create_directories(dir.file(directoryName.toStdString()) / "inside");
        app::Start_Up(dir.path());
        ui::Window* failure = gui::window(QString::fromUtf8("Ошибка"));
        QVERIFY(failure);
        QVERIFY(failure->canvas()->items().front()->text == message);
        QCOMPARE(gui::overflows(failure), QStringList());
        gui::click(failure, "Failure_Close");
        QCOMPARE(gui::openWindows().size(), 0);
    }

    void disclaimerLayout()
    {
        TempDir dir;
        app::Start_Up(dir.path());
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
