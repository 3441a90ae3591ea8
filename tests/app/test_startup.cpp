/*
 * Checks which windows the start-up sequence opens for a given set of files, and what is on disk
 * once they are answered or closed. Apart from one test with a path that does not exist, the tests
 * build a temporary directory, start the sequence in this process, then let driveWindows answer
 * and close the windows or find them by title themselves. driveWindows tells the end by the count
 * of finished sequences, so that count must be read before the sequence starts. A data function
 * fills the table that the test of the same name reads row by row. Open windows outlive a test
 * body, so cleanup deals with them before the next row.
 */
#include "vault/agreement_file.h"
#include "app/gate.h"
#include "app/program.h"
#include "support/gui_test.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>

namespace {

// The tests tell windows apart by title alone, so these strings must equal windowTitle() exactly.
const QString disclaimerTitle = QString::fromUtf8("Пользовательское соглашение");
const QString registrationTitle = QString::fromUtf8("Регистрация");
const QString mainTitle = QString::fromUtf8("Менеджер паролей");
const QString backupTitle = QString::fromUtf8("Резервная копия");
// 64 characters, a newline and 40 more make 105 bytes; the tests here only compare them before and
// after a start.
const std::string someKey = std::string(64, 'a') + "\n" + std::string(40, 's');

// None is a missing file, Unanswered is the disclaimer text with no verdict line after it, and
// Other is content that equals none of the three known texts.
enum class Agreement { None, Accepted, Refused, Unanswered, Other };
// Empty is a file that exists with no bytes; it is kept apart from None because the sequence may
// create the file.
enum class Store { None, Empty, Content };
// How the disclaimer is answered; Close shuts its window unanswered.
enum class Answer { Accept, Refuse, Close };
// Things that can occupy a name without being a regular file; makeOdd puts them there.
enum class OddFile { Directory, Fifo, DanglingLink, LinkLoop };

// Only Accepted and Refused add a verdict line. None and Other would also give the bare
// disclaimer, so fileStates handles those two before it calls this.
std::string agreementText(Agreement state)
{
    std::string text(vault::disclaimerFileText);
    if (state == Agreement::Accepted)
        text += vault::acceptanceLine;
    else if (state == Agreement::Refused)
        text += vault::refusalLine;
    return text;
}

// Compares the whole content, so a single byte more or less than a known text gives Other. This
// also catches a verdict appended twice or a text cut short.
Agreement agreementState(const TempDir& dir)
{
    if (!dir.exists("user_agreement"))
        return Agreement::None;
    const std::string content = dir.read("user_agreement");
    for (const Agreement state : {Agreement::Accepted, Agreement::Refused, Agreement::Unanswered})
        if (content == agreementText(state))
            return state;
    return Agreement::Other;
}

Store storeState(const TempDir& dir)
{
    if (!dir.exists("Passwords"))
        return Store::None;
    return dir.read("Passwords").empty() ? Store::Empty : Store::Content;
}

// True if the click or the close was carried out; callers must check it, or a test could go on
// with the disclaimer still open.
[[nodiscard]] bool answerDisclaimer(ui::Window* w, Answer answer)
{
    switch (answer) {
    case Answer::Accept: return gui::click(w, "Yes");
    case Answer::Refuse: return gui::click(w, "No");
    case Answer::Close: break;
    }
    return w->close();
}

// Answers the disclaimer with `answer` and closes every other window at once,
// until the start-up sequence begun when `finished` runs had finished is over.
// Returns the titles of the windows, in order (those open side by side sorted).
QStringList driveWindows(int finished, Answer answer)
{
    QStringList titles;
    // At most eight rounds, so a sequence that keeps opening windows ends in "<not finished>"
    // below instead of hanging the test.
    for (int step = 0; step < 8 && gui::finishedCount() == finished; ++step) {
        gui::settle();
        const auto open = gui::openWindows();
        // Nothing is open and the count has not moved, so there is nothing left to drive; the
        // check after the loop reports it.
        if (open.isEmpty())
            break;
        QStringList shown;
        for (ui::Window* w : open)
            shown << w->windowTitle();
        // Windows open side by side have no order to rely on. Sorted by code point, "Регистрация"
        // comes before "Резервная копия" (г before з), which is the order the expected lists must
        // use.
        shown.sort();
        titles << shown;
        for (ui::Window* w : open) {
            // The conditional picks the action: the disclaimer gets the answer, another window is
            // just closed. A failure goes into the titles, so the caller's comparison fails and
            // shows which window it was.
            if (w->windowTitle() == disclaimerTitle ? !answerDisclaimer(w, answer) : !w->close())
                titles << "<not answered: " + w->windowTitle() + ">";
        }
        // Settles what the closing set off before the loop condition reads the count again.
        gui::settle();
    }
    // Exactly one sequence must have finished: a count that stayed the same or rose by two gives
    // the marker too.
    if (gui::finishedCount() != finished + 1)
        titles << "<not finished>";
    return titles;
}

// Runs the start-up sequence and drives its windows as driveWindows does.
QStringList runStartUp(const TempDir& dir, Answer answer = Answer::Close)
{
    // Read before the start, so that a sequence finishing within runStartUp itself is still
    // counted as the one driven here.
    const int finished = gui::finishedCount();
    app::runStartUp(dir.directory());
    return driveWindows(finished, answer);
}

// Puts something other than a regular file under `name`.
[[nodiscard]] bool makeOdd(const TempDir& dir, const std::string& name, OddFile kind)
{
    // Frees the name first, since mkfifo and create_symlink fail on one that is taken; a name that
    // is already free is no error here.
    std::filesystem::remove(dir.file(name));
    switch (kind) {
    // The subdirectory makes it non-empty, so a plain remove or rmdir of the name would fail. The
    // result is true only if the directory was newly created.
    case OddFile::Directory: return std::filesystem::create_directories(dir.file(name) / "inside");
    // Opening a FIFO for reading normally blocks until a writer comes, so code that waits on it
    // would hang the test.
    case OddFile::Fifo: return ::mkfifo(dir.file(name).c_str(), 0600) == 0;
    // The target is never created here; a write that followed the link would bring
    // "missing-target" into being.
    case OddFile::DanglingLink: std::filesystem::create_symlink(dir.file("missing-target"), dir.file(name)); break;
    // A relative target is resolved from the link's own directory, so the link points to itself
    // and following it fails with ELOOP.
    case OddFile::LinkLoop: std::filesystem::create_symlink(name, dir.file(name)); break;
    }
    // is_symlink looks at the link itself. A check that followed it would find no file for the
    // dangling link and an error for the loop.
    return std::filesystem::is_symlink(dir.file(name));
}

} // namespace

// These macros must stand at global scope, after the unnamed namespace is closed and before
// addColumn and QFETCH use the types.
Q_DECLARE_METATYPE(Agreement)
Q_DECLARE_METATYPE(Store)
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(OddFile)

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gui::initialise(); }
    // Qt Test runs this after each data row as well, even a failed one, so a window left open
    // cannot be taken for one of the next row.
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    // The first three columns describe the files before the start, "answer" is what the disclaimer
    // gets if it opens, and the last three are the windows and files expected afterwards.
    void fileStates_data()
    {
        QTest::addColumn<Agreement>("agreement");
        QTest::addColumn<bool>("key");
        QTest::addColumn<Store>("store");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<Agreement>("agreementAfter");
        QTest::addColumn<Store>("storeAfter");
        const QStringList toRegistration{disclaimerTitle, registrationTitle};
        const QStringList disclaimerOnly{disclaimerTitle};
        const QStringList main{mainTitle};
        using A = Agreement;
        // The store exists afterwards although driveWindows closes the registration window at
        // once: it is prepared before the user registers.
        QTest::newRow("first start, accepted") << A::None << false << Store::None << Answer::Accept << toRegistration << A::Accepted << Store::Empty;
        // Without acceptance the sequence stops at the disclaimer and creates no store.
        QTest::newRow("first start, refused") << A::None << false << Store::None << Answer::Refuse << disclaimerOnly << A::Refused << Store::None;
        // There was no agreement file before, yet one without a verdict is left: the text is
        // written when the window opens, not when it is answered.
        QTest::newRow("first start, closed") << A::None << false << Store::None << Answer::Close << disclaimerOnly << A::Unanswered << Store::None;
        QTest::newRow("refused, no store") << A::Refused << false << Store::None << Answer::Accept << toRegistration << A::Accepted << Store::Empty;
        // A key file alone does not lead to the main window; with the store missing, the user
        // registers again.
        QTest::newRow("unanswered, no store") << A::Unanswered << true << Store::None << Answer::Accept << toRegistration << A::Accepted << Store::Empty;
        QTest::newRow("accepted, key and store") << A::Accepted << true << Store::Content << Answer::Close << main << A::Accepted << Store::Content;
        QTest::newRow("accepted, key and empty store") << A::Accepted << true << Store::Empty << Answer::Close << main << A::Accepted << Store::Empty;
        // The one row with two windows open together: the store's content is moved to a backup,
        // which the second window tells of, and the store is left empty.
        QTest::newRow("accepted, store, no key") << A::Accepted << false << Store::Content << Answer::Close << QStringList{registrationTitle, backupTitle} << A::Accepted << Store::Empty;
        QTest::newRow("accepted, key, no store") << A::Accepted << true << Store::None << Answer::Close << QStringList{registrationTitle} << A::Accepted << Store::Empty;
        QTest::newRow("accepted, neither") << A::Accepted << false << Store::None << Answer::Close << QStringList{registrationTitle} << A::Accepted << Store::Empty;
        // With both files present, accepting ends the sequence; the main window is not opened in
        // the same run.
        QTest::newRow("no agreement, key and store") << A::None << true << Store::Content << Answer::Accept << disclaimerOnly << A::Accepted << Store::Content;
        QTest::newRow("refused, key and store") << A::Refused << true << Store::Content << Answer::Accept << disclaimerOnly << A::Accepted << Store::Content;
        QTest::newRow("refused again, key and store") << A::Refused << true << Store::Content << Answer::Refuse << disclaimerOnly << A::Refused << Store::Content;
        // Too big to be an answer the program wrote: asked again, and written anew.
        QTest::newRow("oversized accepted agreement") << A::Other << true << Store::Content << Answer::Accept << disclaimerOnly << A::Accepted << Store::Content;
    }

    void fileStates()
    {
        QFETCH(Agreement, agreement);
        QFETCH(bool, key);
        QFETCH(Store, store);
        QFETCH(Answer, answer);
        QFETCH(QStringList, windows);
        QFETCH(Agreement, agreementAfter);
        QFETCH(Store, storeAfter);
        TempDir dir;
        // 2 << 20 is 2,097,152 newlines ahead of a valid accepted text, so a check of the file's
        // ending alone would wrongly take it for accepted.
        if (agreement == Agreement::Other)
            dir.write("user_agreement", std::string(2 << 20, '\n') + agreementText(Agreement::Accepted));
        else if (agreement != Agreement::None)
            dir.write("user_agreement", agreementText(agreement));
        if (key)
            dir.write("Key", someKey);
        if (store != Store::None)
            dir.write("Passwords", store == Store::Empty ? "" : "record\n");

        // The windows are closed when this returns, so the states read below are the final ones.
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
        dir.write("user_agreement", agreementText(Agreement::Accepted));
        QStringList backups;
        // Both rounds use one directory: the second puts new content into the store the first one
        // emptied, so a second backup must be made beside the first.
        for (const std::string content : {"old record\n", "newer record\n"}) {
            dir.write("Passwords", content);
            app::runStartUp(dir.directory());
            // The notice and the registration window are looked up before either is closed, which
            // shows that they are open together.
            ui::Window* notice = gui::window(backupTitle);
            QVERIFY(notice);
            QVERIFY(gui::window(registrationTitle));
            // The store is already empty while the windows are open, so the backup must exist by
            // now too.
            QCOMPARE(storeState(dir), Store::Empty);
            QCOMPARE(dir.mode("Passwords"), 0600u);
            // Why the entries cannot be read, where they are kept and how to get them back.
            const auto& texts = notice->canvas()->items();
            QCOMPARE(texts[1]->text, QString::fromUtf8("Без Key их не прочитать: в нем соль, из которой мастер-пароль дает ключ записей,"));
            // Captures the backup's name up to the closing quote; the name is then used to find
            // the line that tells how to restore it and to read the file itself.
            const QRegularExpression kept(QString::fromUtf8("^Записи сохранены в файле «(Passwords\\.backup-[^»]+)»\\.$"));
            const QRegularExpressionMatch named = kept.match(texts[3]->text);
            QVERIFY2(named.hasMatch(), qUtf8Printable(texts[3]->text));
            const std::string backup = named.captured(1).toStdString();
            QCOMPARE(texts[6]->text, QString::fromUtf8("«%1» в Passwords вместо нового, пустого файла.").arg(named.captured(1)));
            QCOMPARE(dir.read(backup), content);
            QCOMPARE(dir.mode(backup), 0600u);
            QCOMPARE(gui::overflows(notice), QStringList());
            backups << QString::fromStdString(backup);
            // Closes this round's windows, so that the lookup by title in the next round cannot
            // find the old notice.
            gui::closeAll();
        }
        QCOMPARE(backups.size(), 2);
        QVERIFY(backups[0] != backups[1]);
        // Read after the second round: the first backup was neither overwritten nor removed.
        QCOMPARE(dir.read(backups[0].toStdString()), std::string("old record\n"));
    }

    void emptyStoreIsCutNotReplaced()
    {
        TempDir dir;
        dir.write("user_agreement", agreementText(Agreement::Accepted));
        dir.write("Passwords", "");
        struct stat before {};
        ::stat(dir.file("Passwords").c_str(), &before);
        QCOMPARE(runStartUp(dir), QStringList{registrationTitle});
        struct stat after {};
        ::stat(dir.file("Passwords").c_str(), &after);
        // The same inode number means the name still refers to the same file; a new file renamed
        // over it would have another one.
        QCOMPARE(after.st_ino, before.st_ino);
    }

    // The sizes are UTF-8 bytes: 698 for the disclaimer alone, 97 more for the acceptance line and
    // 98 for the refusal line, as "False" is one letter longer than "True". A verdict line ends
    // without a newline.
    void agreementBytes_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("ending");
        QTest::newRow("accepted") << Answer::Accept << 795 << "= True";
        QTest::newRow("refused") << Answer::Refuse << 796 << "= False";
        QTest::newRow("closed") << Answer::Close << 698 << QString::fromUtf8("паролей\n\n");
    }

    void agreementBytes()
    {
        QFETCH(Answer, answer);
        QFETCH(int, bytes);
        QFETCH(QString, ending);
        TempDir dir;
        // The first 100 bytes match no complete text, so the disclaimer opens; appending to them
        // instead of rewriting would give a wrong size below.
        dir.write("user_agreement", agreementText(Agreement::Accepted).substr(0, 100)); // rewritten whole
        dir.write("Key", someKey);
        dir.write("Passwords", "x\n");
        app::runStartUp(dir.directory());
        ui::Window* disclaimer = gui::window(disclaimerTitle);
        QVERIFY(disclaimer);
        QCOMPARE(dir.read("user_agreement").size(), std::size_t{698}); // while the window is open
        QVERIFY(answerDisclaimer(disclaimer, answer));
        gui::settle();
        QCOMPARE(gui::openWindows().size(), 0); // one answer closes the window; the store exists, so nothing follows
        const QByteArray content = QByteArray::fromStdString(dir.read("user_agreement"));
        QCOMPARE(content.size(), bytes);
        QVERIFY(content.endsWith(ending.toUtf8()));
    }

    // Only "exists" and "no such file" decide the first window. A name that is there
    // but is no regular file is never taken for a missing one, never waited on (a
    // FIFO), and never removed, emptied or written through; what cannot be used is
    // reported in a window.
    void oddFilesChangeNothing_data()
    {
        // An empty "message" stands for rows in which no error window is expected. "key" says
        // whether a regular key file is written before the odd one is put in place.
        QTest::addColumn<QString>("name");
        QTest::addColumn<OddFile>("kind");
        QTest::addColumn<bool>("key");
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<QString>("message");
        const QStringList failure{QString::fromUtf8("Ошибка")};
        const QStringList main{mainTitle};
        const QString readAgreement = QString::fromUtf8("Не удалось прочитать файл «user_agreement»:");
        const QString prepareStore = QString::fromUtf8("Не удалось подготовить файл «Passwords»:");
        const std::pair<OddFile, const char*> kinds[] = {{OddFile::Directory, "directory"},
                                                         {OddFile::Fifo, "fifo"},
                                                         {OddFile::DanglingLink, "dangling link"},
                                                         {OddFile::LinkLoop, "link loop"}};
        for (const auto& [kind, label] : kinds) {
            QTest::addRow("agreement: %s", label) << "user_agreement" << kind << true << failure << readAgreement;
            // Without a key file the store has to be prepared for registration, and that is where
            // an odd file is refused.
            QTest::addRow("store without key: %s", label) << "Passwords" << kind << false << failure << prepareStore;
            // With a key file the store only has to exist for the main window to open, so its kind
            // is not reported at this point.
            QTest::addRow("store with key: %s", label) << "Passwords" << kind << true << main << QString();
            QTest::addRow("key: %s", label) << "Key" << kind << true << main << QString();
        }
    }

    void oddFilesChangeNothing()
    {
        QFETCH(QString, name);
        QFETCH(OddFile, kind);
        QFETCH(bool, key);
        QFETCH(QStringList, windows);
        QFETCH(QString, message);
        TempDir dir;
        dir.write("user_agreement", agreementText(Agreement::Accepted));
        if (key)
            dir.write("Key", someKey);
        dir.write("Passwords", "record\n");
        QVERIFY(makeOdd(dir, name.toStdString(), kind));
        // Taken after makeOdd, so the odd file itself is part of what must stay unchanged.
        const QStringList before = dir.snapshot();

        const int finished = gui::finishedCount();
        app::runStartUp(dir.directory());
        gui::settle();
        // The message has to be read while the window is open, so the sequence is started by hand
        // here and driveWindows only finishes it.
        if (!message.isEmpty()) {
            ui::Window* failure = gui::window(QString::fromUtf8("Ошибка"));
            QVERIFY(failure);
            QCOMPARE(failure->canvas()->items().front()->text, message);
            QCOMPARE(gui::overflows(failure), QStringList());
        }
        QCOMPARE(driveWindows(finished, Answer::Close), windows);
        QCOMPARE(dir.snapshot(), before);
    }
    // The gate runs again once the first window closes: an agreement file removed
    // meanwhile asks for the disclaimer again.
    void agreementRemovedMeanwhileIsAskedAgain()
    {
        TempDir dir;
        dir.write("user_agreement", agreementText(Agreement::Accepted));
        dir.write("Key", someKey);
        dir.write("Passwords", "record\n");
        const int finished = gui::finishedCount();
        app::runStartUp(dir.directory());
        QVERIFY(gui::window(mainTitle));
        // Removed while the main window is open, so only the check made after it closes can
        // notice.
        std::filesystem::remove(dir.file("user_agreement"));
        QCOMPARE(driveWindows(finished, Answer::Accept), (QStringList{mainTitle, disclaimerTitle}));
        QCOMPARE(agreementState(dir), Agreement::Accepted);
    }

    // An answer that cannot be written is told, not lost silently.
    void verdictThatCannotBeWrittenIsReported()
    {
        TempDir dir;
        app::runStartUp(dir.directory());
        ui::Window* disclaimer = gui::window(disclaimerTitle);
        QVERIFY(disclaimer);
        // The disclaimer wrote its file when it opened; a directory takes that name before the
        // answer, so only the writing of the verdict fails.
        QVERIFY(makeOdd(dir, "user_agreement", OddFile::Directory));
        QVERIFY(gui::click(disclaimer, "Yes"));
        ui::Window* failure = gui::window(QString::fromUtf8("Ошибка"));
        QVERIFY(failure);
        QCOMPARE(failure->canvas()->items()[0]->text, QString::fromUtf8("Не удалось записать файл «user_agreement»:"));
        QCOMPARE(failure->canvas()->items()[1]->text, QString::fromUtf8("это не обычный файл."));
        // The directory was not replaced by the file that could not be written.
        QVERIFY(std::filesystem::is_directory(dir.file("user_agreement")));
    }

    // A directory that is gone (or read-only) fails every write: the failure is
    // reported once, and the start-up sequence ends when its window is closed.
    void failureIsReportedOnce()
    {
        const int finished = gui::finishedCount();
        {
            TempDir dir;
            // Obtained while the path still exists, so it is the later work in the directory that
            // fails, not the opening of it.
            const vault::Directory directory = dir.directory();
            std::filesystem::remove_all(dir.path());
            app::runStartUp(directory);
        }
        // The list must hold exactly one title: a second report would add another "Ошибка".
        QCOMPARE(driveWindows(finished, Answer::Close), QStringList{QString::fromUtf8("Ошибка")});
    }

    void directoryThatCannotBeOpenedIsReported()
    {
        const int finished = gui::finishedCount();
        app::startProgram(vault::Directory("/nonexistent/password-manager-test"));
        ui::Window* failure = gui::window(QString::fromUtf8("Ошибка"));
        QVERIFY(failure);
        QCOMPARE(failure->canvas()->items()[0]->text, QString::fromUtf8("Не удалось открыть рабочую папку:"));
        QCOMPARE(failure->canvas()->items()[1]->text, QString::fromUtf8("файл не найден."));
        QCOMPARE(driveWindows(finished, Answer::Close), QStringList{QString::fromUtf8("Ошибка")});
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
        // The keys go to the window itself, not to a button, so an answer here would mean that the
        // window had passed them on to one.
        QTest::keyClick(disclaimer, Qt::Key_Space);
        QTest::keyClick(disclaimer, Qt::Key_Return);
        gui::settle();
        QVERIFY(disclaimer->isVisible());
        QCOMPARE(agreementState(dir), Agreement::Unanswered);
        // Tab is the user's choice: it moves the focus to "Yes", and only then does Space press
        // the button.
        QTest::keyClick(disclaimer, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("Yes"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Reads the file again until the verdict is there or the time runs out.
        QTRY_COMPARE(agreementState(dir), Agreement::Accepted);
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
        // The buttons are centred in the 380-pixel width: "Yes" spans 40 to 170, "No" 190 to 340,
        // leaving 40 on both sides and 20 between them.
        QCOMPARE(gui::child<QPushButton>(w, "Yes")->geometry(), QRect(40, 364, 130, 50));
        QCOMPARE(gui::child<QPushButton>(w, "No")->geometry(), QRect(190, 364, 150, 50));
        QCOMPARE(gui::overflows(w), QStringList());
    }
};

// These tests open real widgets, so they need the QApplication that this macro creates.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
