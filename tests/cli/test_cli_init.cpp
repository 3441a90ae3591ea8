// init starts a vault from the terminal: judged against the program's own first
// start and registration, file by file, and against what the program's start
// then opens.

#include "app/gate.h"
#include "cli/cli_test.h"
#include "support/gui_test.h"
#include "vault/agreement_file.h"
#include "vault/key_file.h"
#include "vault/master_rules.h"

#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Checks the init command from two sides: the files it leaves in a directory, and the windows the
// program then opens there. The first test registers once through the windows in this process and
// once through the companion, then compares the two directories. The others feed init by standard
// input or by a terminal and check status, messages and the next start. They share this password,
// which has to satisfy the master password rules.
const std::string goodMaster = "Str0ng!pass";

// What bears each name of a vault: its mode and, but for the key file that a fresh
// salt makes differ each time, its content.
QStringList vaultFiles(const TempDir& dir)
{
    QStringList files;
    for (const char* name : {"user_agreement", "Key", "Passwords"}) {
        // An absent file adds no line, so a file present on just one side makes the two lists
        // differ.
        if (!dir.exists(name))
            continue;
        // The mode is printed in octal, padded to four digits, so 0644 reads "0644". The content
        // is substituted last, because a "%1" inside it would otherwise be taken for a placeholder
        // by a later arg().
        files << QString("%1 %2 %3").arg(name).arg(dir.mode(name), 4, 8, QChar('0'))
                     .arg(std::string_view(name) == "Key" ? QString() : QString::fromStdString(dir.read(name)));
    }
    return files;
}

// The titles of the windows the program's start opens in `dir`.
QString firstWindows(const TempDir& dir)
{
    QStringList titles;
    // Lines without the "window: " prefix are skipped, and mid(8) cuts off its eight characters.
    // Titles are joined, so an unexpected second window fails a comparison with a single title.
    for (const QString& line : probeStart(dir, START_PROBE))
        if (line.startsWith("window: "))
            titles << line.mid(8);
    return titles.join(", ");
}

// The state of the directory before init runs; refusalsChangeNothing() builds each one in its
// switch.
enum class Setup { Empty, KeyPresent, StorePresent, ReadOnly };

} // namespace

// Lets Setup be a test data column. The macro specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Setup)

class TestCliInit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gui::initialise(); }
    // Qt Test calls this after each test function and each data row, so a window left open is
    // reported against the case that left it.
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    // init writes the very files the first start and registration write, and the
    // program then opens its main window on them.
    void writesWhatRegistrationWrites()
    {
        TempDir registeredInWindows;
        // The windows are then looked up by title in the order the user meets them: registration
        // is sought once the agreement has been answered.
        app::runStartUp(registeredInWindows.directory());
        QVERIFY(gui::click(gui::window(u("Пользовательское соглашение")), "Yes"));
        ui::Window* registration = gui::window(u("Регистрация"));
        QVERIFY(gui::type(registration, "username", u("Пользователь")));
        QVERIFY(gui::type(registration, "password1", QString::fromStdString(goodMaster)));
        QVERIFY(gui::type(registration, "password2", QString::fromStdString(goodMaster)));
        QVERIFY(gui::clickForWindow(registration, "clc"));
        gui::closeAll();

        TempDir dir;
        // The flag stands in for the agreement question, and standard input carries the password
        // and its repetition, one per line.
        const Run run = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"init", "--accept-agreement", "--password-stdin"},
                              QByteArray::fromStdString(goodMaster + "\n" + goodMaster + "\n"));
        QCOMPARE(run.status, 0);
        // Key is compared by mode alone here, so its content is checked separately below.
        QCOMPARE(vaultFiles(dir), vaultFiles(registeredInWindows));
        // Comparing with the registered directory would miss a mistake common to both ways, so the
        // text is also held against the constants.
        QCOMPARE(dir.read("user_agreement"), std::string(vault::disclaimerFileText) + std::string(vault::acceptanceLine));
        const auto keyLines = vault::parseKeyFile(dir.read("Key"));
        QVERIFY(keyLines && keyLines->verifier.size() == 64 && !keyLines->salt.empty());
        // Shows that the key file really belongs to this password, which its shape alone can't.
        QCOMPARE(vault::checkMaster(dir.directory(), goodMaster).outcome, vault::MasterCheck::Outcome::Match);
        QVERIFY(!run.out.contains(QString::fromStdString(goodMaster)) && !run.err.contains(QString::fromStdString(goodMaster)));
        // The main window alone means the start asked for neither the agreement nor a
        // registration.
        QCOMPARE(firstWindows(dir), u("Менеджер паролей"));
    }

    // Every refusal leaves the directory as it was, and the program's start then
    // opens what it opened before.
    void refusalsChangeNothing_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("windows");
        const QStringList scripted{"init", "--accept-agreement", "--password-stdin"};
        const QByteArray good = QByteArray::fromStdString(goodMaster + "\n" + goodMaster + "\n");
        const QString disclaimer = u("Пользовательское соглашение");
        // Without a terminal there is nobody to ask, so the missing flag counts as a usage error,
        // status 2, even though the passwords are good.
        QTest::newRow("agreement not accepted, no terminal") << Setup::Empty << QStringList{"init", "--password-stdin"} << good
            << 2 << "--accept-agreement" << disclaimer;
        // Both lines are equal and lack only punctuation, so neither a mismatch nor another rule
        // can be the cause.
        QTest::newRow("weak password") << Setup::Empty << scripted << QByteArray("Str0ngpass\nStr0ngpass\n")
            << 1 << u("Мастер-пароль слишком простой, добавьте знаков пунктуации!") << disclaimer;
        QTest::newRow("mismatch") << Setup::Empty << scripted << QByteArray("Str0ng!pass\nStr0ng!pasz\n")
            << 1 << u("Мастер-пароли не совпадают!") << disclaimer;
        // Missing input is status 2, while a password that was read and refused is status 1.
        QTest::newRow("one line only") << Setup::Empty << scripted << QByteArray("Str0ng!pass\n")
            << 2 << u("двумя строками") << disclaimer;
        QTest::newRow("existing key file") << Setup::KeyPresent << scripted << good
            << 1 << u("уже есть файл Key") << u("Менеджер паролей");
        // With the agreement accepted but no key file, the program's start goes on to
        // registration.
        QTest::newRow("existing store") << Setup::StorePresent << scripted << good
            << 1 << u("уже есть файл Passwords") << u("Регистрация");
        // The message names user_agreement, the file whose writing fails, and failed writing has
        // its own status, 4.
        QTest::newRow("read-only directory") << Setup::ReadOnly << scripted << good
            << 4 << u("Не удалось записать файл user_agreement") << disclaimer;
    }

    void refusalsChangeNothing()
    {
        QFETCH(Setup, setup);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        TempDir dir;
        QString program = PASSWORD_MANAGER_CLI;
        switch (setup) {
        case Setup::Empty: break;
        case Setup::KeyPresent:
            dir.write("user_agreement", std::string(vault::disclaimerFileText) + std::string(vault::acceptanceLine));
            // The row's expected message relies on writeStore leaving a Key file in the directory.
            writeStore(dir, {{"mail", "anna", "pw"}});
            break;
        case Setup::StorePresent:
            dir.write("user_agreement", std::string(vault::disclaimerFileText) + std::string(vault::acceptanceLine));
            // An empty file is enough: init must refuse because the name exists, whatever it
            // holds.
            dir.write("Passwords", "");
            break;
        case Setup::ReadOnly:
            // Root may write anywhere: another user may not write here.
            QCOMPARE(::chmod(dir.path().c_str(), 0755), 0);
            // The companion's path becomes setpriv's first operand, so this must happen before
            // program is replaced. The command becomes setpriv, its options, the companion, then
            // init and its flags.
            arguments.prepend(program);
            // With mode 0755 this user can enter and read the directory but not create files in
            // it. Supplementary groups are dropped too, so no group membership gives access back.
            // The test needs the right to switch users.
            arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + arguments;
            program = "setpriv";
            break;
        }
        // Taken after the setup, so the files placed there count as part of what must survive.
        const QStringList before = dir.snapshot();
        const Run run = runIn(dir.path(), program, arguments, input);
        QTEST(run.status, "status");
        QFETCH(QString, message);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Compared before the program is started below, so nothing that start does can affect the
        // result.
        QCOMPARE(dir.snapshot(), before);
        QTEST(firstWindows(dir), "windows");
    }

    // At a terminal the agreement is shown and answered, «y» and «n» as «да» and
    // «нет»; a "no" writes nothing. A password a rule refuses is asked again with
    // the rule's message, the agreement not.
    void agreementAnsweredAtTerminal_data()
    {
        QTest::addColumn<std::string>("answer");
        QTest::addColumn<std::string>("refused");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("windows");
        QTest::newRow("accepted") << std::string("да\n") << std::string() << 0 << u("Менеджер паролей");
        // "Ab#1" has all four character classes and is only four characters long, so length is the
        // one rule it breaks.
        QTest::newRow("y, a short password first") << std::string("y\n") << std::string("Ab#1") << 0 << u("Менеджер паролей");
        QTest::newRow("declined") << std::string("нет\n") << std::string() << 1 << u("Пользовательское соглашение");
        QTest::newRow("n") << std::string("n\n") << std::string() << 1 << u("Пользовательское соглашение");
    }

    void agreementAnsweredAtTerminal()
    {
        QFETCH(std::string, answer);
        QFETCH(std::string, refused);
        TempDir dir;
        OnTerminal terminal(dir, {"init"});
        QVERIFY(terminal.started());
        // The opening 40 bytes are enough to show that the agreement's text reaches the terminal
        // before the question is answered.
        QVERIFY(terminal.waitFor(std::string(vault::disclaimerFileText.substr(0, 40))));
        QVERIFY(terminal.answerAt("(да/нет, можно y/n): ", answer));
        // The refused password is typed the same way twice, so the rule is what rejects it. The
        // same two prompts are then answered again below.
        if (!refused.empty()) {
            QVERIFY(terminal.typeAt("Новый мастер-пароль: ", refused + "\n"));
            QVERIFY(terminal.typeAt("Повторите новый мастер-пароль: ", refused + "\n"));
            QVERIFY(terminal.waitFor("Введите мастер-пароль еще раз."));
        }
        // Repeats the accepting answers of the data rows. A new row that accepts in another
        // spelling has to be added here, or the password prompts would go unanswered.
        const bool accepted = answer == "да\n" || answer == "y\n";
        if (accepted) {
            QVERIFY(terminal.typeAt("Новый мастер-пароль: ", goodMaster + "\n"));
            QVERIFY(terminal.typeAt("Повторите новый мастер-пароль: ", goodMaster + "\n"));
        }
        const int status = terminal.finish();
        // finish() returns a wait status, whose exit code has meaning only after a normal exit.
        QVERIFY(WIFEXITED(status));
        QTEST(WEXITSTATUS(status), "status");
        const std::string output = terminal.output();
        // The terminal's output must not show the password, so typing it may not be echoed.
        QCOMPARE(output.find(goodMaster), std::string::npos);
        // The agreement was asked once; the rule's message, once for each refusal.
        const std::string question = "Принимаете условия использования?";
        // The second search starts one byte past the first hit, so npos means the question did not
        // come back, even after a refused password.
        QCOMPARE(output.find(question, output.find(question) + 1), std::string::npos);
        const std::string rule(vault::masterMessages(vault::MasterVerdict::TooShort).front().firstLine);
        // Checked both ways: the message must appear when a password was refused and must be
        // absent when none was.
        QCOMPARE(output.find(rule) != std::string::npos, !refused.empty());
        if (accepted)
            QVERIFY2(output.find("Хранилище создано:") != std::string::npos, output.c_str());
        // After a "no" the start shows the agreement again, and after acceptance it goes straight
        // to the main window.
        QTEST(firstWindows(dir), "windows");
    }
};

// Unlike the generator's tests, these open windows in their own process, so they need an
// application object with GUI support.
QTEST_MAIN(TestCliInit)
#include "test_cli_init.moc"
