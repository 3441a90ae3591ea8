/*
 * Drives the registration window by clicks and field text, then checks what the user sees and what
 * lands on disk. A fresh temporary directory and window are made before every test, and whatever
 * is open is closed after it. The usual path is to fill the three fields, press the button, and
 * compare either the message slots or the success dialog and the key file. Leaving the success
 * dialog runs the hand-over callback, which opens the main window on the same directory. The
 * password rules are also tested without a window, as a plain function of three strings.
 */
#include "manager/main_window.h"
#include "registration/master_rules.h"
#include "registration/registration_window.h"
#include "support/gui_test.h"
#include "support/temp_dir.h"
#include "vault/charset.h"
#include "vault/key_file.h"

#include <QStyleOptionButton>
#include <QTest>

#include <memory>

namespace {

// Tests find windows by these exact titles. The success and symbols windows have none, so they are
// looked up with an empty QString.
const QString registrationTitle = QString::fromUtf8("Регистрация");
const QString mainTitle = QString::fromUtf8("Менеджер паролей");
const QString backupTitle = QString::fromUtf8("Резервная копия");
// Marks a row of rules_data() that must succeed. It is no slot name, so it cannot be confused with
// an expected message.
const QString registered = "<registered>";

} // namespace

// Lets the verdict travel in a QVariant, as addColumn and QFETCH need. The macro has to stand at
// global scope.
Q_DECLARE_METATYPE(registration::MasterVerdict)

class TestRegistration : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir;
    // Set anew by init(). The hand-over closes this window, so tests that go on after it look up
    // the main window instead.
    ui::Window* registration = nullptr;
    // Counts runs of the hand-over callback. One test object serves all tests, so init() has to
    // reset it.
    int handOvers = 0;

    // Replaces the text of all three fields. The result must be checked, since a press after a
    // failed fill would judge other input than the row names.
    [[nodiscard]] bool fill(const QString& user, const QString& first, const QString& second)
    {
        // Clearing first keeps text of an earlier fill from mixing with the new one: rules() fills
        // the same window twice, and an empty value must really leave its field empty.
        for (const char* name : {"username", "password1", "password2"})
            if (auto* field = gui::child<QLineEdit>(registration, name))
                field->clear();
        return gui::fill(registration, {{"username", user}, {"password1", first}, {"password2", second}});
    }

    // Presses "Зарегистрироваться"; returns the registration success dialog it opened, if any.
    ui::Window* press() { return gui::clickForWindow(registration, "clc"); }

    // Success dialogs have no title either, so size tells the two apart: 400 by 480 here, 400 by
    // 200 there. If the layout of the symbols window changes, this size must follow, or the list
    // comes back empty.
    QList<ui::Window*> symbolsWindows()
    {
        QList<ui::Window*> found;
        for (ui::Window* w : gui::windows(QString()))
            if (w->size() == QSize(400, 480))
                found << w;
        return found;
    }

private slots:
    void initTestCase() { gui::initialise(); }
    // Qt Test runs this before each test function and before each data row, so no row sees a key
    // file written by another.
    void init()
    {
        dir = std::make_unique<TempDir>();
        handOvers = 0;
        // The callback reads dir when it runs, not when it is made, so it must run while the
        // directory object of this test is still alive.
        registration::openRegistrationWindow(dir->directory(), [this] {
            ++handOvers;
            manager::openMainWindow(dir->directory());
        });
        registration = gui::window(registrationTitle);
        QVERIFY(registration);
    }
    // Runs after a failed test too, so windows left by one failure do not upset the title and
    // window counts of the next test.
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    // The rules alone, without a window: one row for each verdict, in rule order.
    void verdicts_data()
    {
        using registration::MasterVerdict;
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<MasterVerdict>("verdict");
        const QString cyrillic = QString::fromUtf8("пароль12!");
        // Three faults at once: a space, no user name and differing entries. The space must win.
        QTest::newRow("space, before anything else") << "" << "a b" << "" << MasterVerdict::SpaceInPassword;
        QTest::newRow("nothing typed") << "" << "" << "" << MasterVerdict::NothingTyped;
        QTest::newRow("no user name") << "" << "Abcdef1!" << "Abcdef1!" << MasterVerdict::NoUserName;
        QTest::newRow("no password") << "me" << "" << "" << MasterVerdict::NoPassword;
        // Nine characters with digits and a symbol, so neither length nor a missing class can be
        // the reason for the refusal.
        QTest::newRow("equal, not ASCII") << "me" << cyrillic << cyrillic << MasterVerdict::NotAscii;
        QTest::newRow("different") << "me" << "Abcdef1!" << "Abcdef1?" << MasterVerdict::PasswordsDiffer;
        // Has letters, a digit and a symbol, which leaves length as its one fault. The rows below
        // have at least eight characters, so they get past this rule.
        QTest::newRow("seven characters") << "me" << "Abcde1!" << "Abcde1!" << MasterVerdict::TooShort;
        QTest::newRow("letters only") << "me" << "Abcdefgh" << "Abcdefgh" << MasterVerdict::NeedDigitsAndSymbols;
        // No field takes one by typing; a paste could: refused as not allowed.
        QTest::newRow("control characters only") << "me" << "\t\t\t\t\t\t\t\t" << "\t\t\t\t\t\t\t\t"
                                                 << MasterVerdict::NotAscii;
        QTest::newRow("digits only") << "me" << "12345678" << "12345678" << MasterVerdict::NeedSymbolsAndLetters;
        QTest::newRow("symbols only") << "me" << "!@#$%^&*" << "!@#$%^&*" << MasterVerdict::NeedDigitsAndLetters;
        QTest::newRow("symbols and letters") << "me" << "Abcdefg!" << "Abcdefg!" << MasterVerdict::NeedDigits;
        QTest::newRow("symbols and digits") << "me" << "1234567!" << "1234567!" << MasterVerdict::NeedLetters;
        QTest::newRow("digits and letters") << "me" << "Abcdefg1" << "Abcdefg1" << MasterVerdict::NeedSymbols;
        QTest::newRow("all three classes") << "me" << "Abcdef1!" << "Abcdef1!" << MasterVerdict::Accepted;
        // Handed over as UTF-8, an unpaired surrogate stays outside ASCII and apart from any other.
        QTest::newRow("unpaired surrogate") << "me" << QString("Abcdef1!") + QChar(0xD800) << QString("Abcdef1!") + QChar(0xD800)
                                            << MasterVerdict::NotAscii;
        // If both surrogates were turned into the same replacement character, the entries would
        // look equal and the verdict would be NotAscii instead.
        QTest::newRow("two unpaired surrogates") << "me" << QString("Abcdef1!") + QChar(0xD800) << QString("Abcdef1!") + QChar(0xDC00)
                                                 << MasterVerdict::PasswordsDiffer;
        // A valid four-byte UTF-8 sequence, held by QString as two code units. It is well formed,
        // unlike the rows above, and still outside ASCII.
        QTest::newRow("surrogate pair") << "me" << QString::fromUtf8("Abcdef1!\xF0\x9F\x94\x91")
                                        << QString::fromUtf8("Abcdef1!\xF0\x9F\x94\x91") << MasterVerdict::NotAscii;
    }

    void verdicts()
    {
        QFETCH(QString, user);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(registration::MasterVerdict, verdict);
        QCOMPARE(registration::judgeRegistration(user, first, second), verdict);
    }

    void rules_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // The slots expected to show, in the order gui::shownSlots() returns them; comparing
        // string lists is sensitive to order.
        QTest::addColumn<QStringList>("outcome");
        const QString good = "Abcdef1!";
        const QString cyrillic = QString::fromUtf8("пароль12!");
        QTest::newRow("all empty") << "" << "" << "" << QStringList{"No_pass", "No_username"};
        // One character is also too short, but the missing user name is judged before the length,
        // so a single message shows.
        QTest::newRow("no user, equal single character") << "" << "a" << "a" << QStringList{"No_username"};
        QTest::newRow("no user, equal good passwords") << "" << good << good << QStringList{"No_username"};
        // The user name is missing here as well: differing entries are reported first. With equal
        // entries, as in the row above, the name is what is reported.
        QTest::newRow("no user, different") << "" << good << "x" << QStringList{"Diff_pass"};
        QTest::newRow("both entries empty") << "me" << "" << "" << QStringList{"No_pass"};
        QTest::newRow("second empty") << "me" << good << "" << QStringList{"Diff_pass"};
        QTest::newRow("first empty") << "me" << "" << good << QStringList{"Diff_pass"};
        QTest::newRow("space in first only") << "me" << "Abc def1!" << good << QStringList{"Space_in_pass"};
        QTest::newRow("space beats empty user") << "" << good << "Abc def1!" << QStringList{"Space_in_pass"};
        QTest::newRow("space in both, equal") << "" << "a b" << "a b" << QStringList{"Space_in_pass"};
        QTest::newRow("Cyrillic, equal") << "me" << cyrillic << cyrillic << QStringList{"Ascii1", "Ascii2"};
        QTest::newRow("Cyrillic, equal, no user") << "" << cyrillic << cyrillic << QStringList{"Ascii1", "Ascii2"};
        // Differing entries also win over characters outside ASCII; the two rows above get the
        // Ascii messages because their entries are equal.
        QTest::newRow("Cyrillic, differing") << "me" << cyrillic << cyrillic + "x" << QStringList{"Diff_pass"};
        QTest::newRow("one Cyrillic letter") << "me" << QString::fromUtf8("Abcd12!д") << QString::fromUtf8("Abcd12!д")
                                             << QStringList{"Ascii1", "Ascii2"};
        QTest::newRow("7 characters") << "me" << "ab1!cd2" << "ab1!cd2" << QStringList{"Pass_2easy"};
        // The row above plus one letter, which puts the lower limit at exactly eight characters.
        QTest::newRow("8 characters") << "me" << "ab1!cd2e" << "ab1!cd2e" << QStringList{registered};
        QTest::newRow("letters only") << "me" << "abcdefgh" << "abcdefgh" << QStringList{"Num_sym_2easy1", "Num_sym_2easy2"};
        QTest::newRow("digits only") << "me" << "12345678" << "12345678" << QStringList{"Sym_Lat_2easy1", "Sym_Lat_2easy2"};
        QTest::newRow("punctuation only") << "me" << "!@#$%^&*" << "!@#$%^&*" << QStringList{"Num_Lat_2easy1", "Num_Lat_2easy2"};
        QTest::newRow("letters and punctuation") << "me" << "abcd!@#$" << "abcd!@#$" << QStringList{"Num_2easy"};
        // Without a letter the Sym_2easy pair shows; the next row, without punctuation, shows the
        // Lat_2easy pair.
        QTest::newRow("digits and punctuation") << "me" << "1234!@#$" << "1234!@#$" << QStringList{"Sym_2easy1", "Sym_2easy2"};
        QTest::newRow("letters and digits") << "me" << "abcd1234" << "abcd1234" << QStringList{"Lat_2easy1", "Lat_2easy2"};
        QTest::newRow("capitals, digits, punctuation") << "me" << "ABCD12!?" << "ABCD12!?" << QStringList{registered};
        // The escapes stand for one character each, so this is abc1, a double quote, a backslash,
        // an apostrophe and x: eight characters, accepted because the three marks count as
        // symbols.
        QTest::newRow("quote and backslash count") << "me" << "abc1\"\\'x" << "abc1\"\\'x" << QStringList{registered};
        // The rule against spaces covers the password entries alone.
        QTest::newRow("space in user name") << QString::fromUtf8("Иван Петров") << good << good << QStringList{registered};
        QTest::newRow("control characters only") << "me" << QString(8, QChar(1)) << QString(8, QChar(1))
                                                 << QStringList{"Ascii1", "Ascii2"};
    }

    void rules()
    {
        QFETCH(QString, user);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, outcome);
        // A press with other faults first: its messages must not remain.
        QVERIFY(fill("", "a b", ""));
        // The refused press must also leave no key file, or the check for a missing Key below
        // would fail for every refused row.
        QVERIFY(!press());
        QCOMPARE(gui::shownSlots(registration), QStringList{"Space_in_pass"});

        QVERIFY(fill(user, first, second));
        ui::Window* done = press();
        if (outcome == QStringList{registered}) {
            QVERIFY(done);
            QCOMPARE(done->size(), QSize(400, 200));
            QCOMPARE(gui::shownSlots(registration), QStringList());
            // Loses nothing: an accepted password is pure ASCII.
            const QByteArray password = first.toLatin1();
            // Checks the key file on disk with the typed password, so a dialog shown without a
            // usable file would fail here.
            QCOMPARE(vault::checkMaster(dir->directory(), password.toStdString()).outcome, vault::MasterCheck::Outcome::Match);
        } else {
            QVERIFY(!done);
            QCOMPARE(gui::shownSlots(registration), outcome);
            QVERIFY(!dir->exists("Key"));
        }
        QCOMPARE(gui::fieldText(registration, "password1"), first); // fields keep their text
    }

    void toggleSwitchesBothEntries()
    {
        // Both passwords have eight characters, hence the eight asterisks, but they differ, so
        // mixing up the two fields would show.
        QVERIFY(fill("me", "secret1!", "secret2!"));
        auto* first = gui::child<QLineEdit>(registration, "password1");
        auto* second = gui::child<QLineEdit>(registration, "password2");
        QCOMPARE(first->displayText(), QString("********"));
        // The check box has no text of its own and the caption is drawn beside it on the canvas,
        // so a click there must change nothing.
        QTest::mouseClick(registration->canvas(), Qt::LeftButton, {}, QPoint(330, 349)); // the caption
        QCOMPARE(first->echoMode(), QLineEdit::Password);
        QVERIFY(gui::click(registration, "Pass_Conf"));
        QCOMPARE(first->displayText(), QString("secret1!"));
        QCOMPARE(second->displayText(), QString("secret2!"));
        QVERIFY(gui::click(registration, "Pass_Conf"));
        QCOMPARE(first->displayText(), QString("********"));
        QCOMPARE(second->displayText(), QString("********"));
        // Masking affects the displayed text alone; the field still holds what was typed.
        QCOMPARE(first->text(), QString("secret1!"));
    }

    // A registration replaces the key file, but entries sealed under the old one
    // can only ever be opened with it: it is kept, and the user told where.
    void twoRegistrationsThenOneHandOver()
    {
        QVERIFY(fill("me", "First#111", "First#111"));
        ui::Window* firstDone = press();
        QVERIFY(firstDone);
        const std::string firstKey = dir->read("Key");
        QVERIFY(fill("me", "Second#22", "Second#22"));
        // Clicked directly rather than through press(), because two windows open this time: a
        // second success dialog and the backup notice.
        QVERIFY(gui::click(registration, "clc"));
        ui::Window* notice = gui::window(backupTitle);
        QVERIFY(notice);
        QCOMPARE(gui::windows(QString()).size(), 2); // both success dialogs
        QCOMPARE(notice->canvas()->items()[0]->text, QString::fromUtf8("Прежний файл «Key» сохранен как"));
        const QString backupText = notice->canvas()->items()[1]->text;
        QVERIFY(backupText.startsWith(QString::fromUtf8("«Key.backup-")));
        // Strips the opening and closing quotation marks, one QChar each: a text of 14 characters
        // gives mid(1, 12), the bare file name.
        const std::string backup = backupText.mid(1, backupText.size() - 2).toStdString();
        QCOMPARE(dir->read(backup), firstKey);
        // Readable and writable by the owner alone, since the backup is still a key file.
        QCOMPARE(dir->mode(backup), 0600u);
        QCOMPARE(vault::checkMaster(dir->directory(), "Second#22").outcome, vault::MasterCheck::Outcome::Match);
        QCOMPARE(vault::checkMaster(dir->directory(), "First#111").outcome, vault::MasterCheck::Outcome::Mismatch);
        // The older of the two dialogs is used on purpose: leaving either one must close both, and
        // hand over once.
        QVERIFY(gui::click(firstDone, "exit_but"));
        QCOMPARE(handOvers, 1);
        QCOMPARE(gui::windows(registrationTitle).size(), 0);
        QCOMPARE(gui::windows(QString()).size(), 0); // both dialogs
        QCOMPARE(gui::windows(mainTitle).size(), 1);
        QCOMPARE(gui::windows(backupTitle).size(), 1); // the notice stays until the user has read it
    }

    // Each row opens some symbols windows, may close the newest by hand, and states how many
    // outlive the hand-over. With two open, one remains.
    void handOverClosesOnlyTheLatestSymbolsWindow_data()
    {
        QTest::addColumn<int>("opened");
        QTest::addColumn<bool>("userClosedLatest");
        QTest::addColumn<int>("remaining");
        QTest::newRow("none") << 0 << false << 0;
        QTest::newRow("one open") << 1 << false << 0;
        QTest::newRow("one closed by the user") << 1 << true << 0;
        QTest::newRow("two open") << 2 << false << 1;
    }

    void handOverClosesOnlyTheLatestSymbolsWindow()
    {
        QFETCH(int, opened);
        QFETCH(bool, userClosedLatest);
        QFETCH(int, remaining);
        QList<ui::Window*> symbols;
        for (int i = 0; i < opened; ++i)
            symbols << gui::clickForWindow(registration, "Allowed_sym");
        QCOMPARE(symbols.size(), opened);
        // The hand-over then meets a latest window that is already gone, and must still reach the
        // main window.
        if (userClosedLatest)
            symbols.back()->close();
        QVERIFY(fill("me", "Abcdef1!", "Abcdef1!"));
        QVERIFY(gui::click(press(), "exit_but"));
        QCOMPARE(gui::windows(mainTitle).size(), 1);
        QCOMPARE(symbolsWindows().size(), remaining);
        // The count alone would not show which window was closed; the survivor has to be the first
        // one opened.
        if (remaining)
            QCOMPARE(symbolsWindows().front(), symbols.front());
    }

    void storeExistsOnceTheLastWindowCloses()
    {
        QVERIFY(fill("me", "Abcdef1!", "Abcdef1!"));
        ui::Window* done = press();
        // Makes sure the store is absent whether or not registration made one; removing a missing
        // file is no error.
        std::filesystem::remove(dir->file("Passwords"));
        QVERIFY(gui::click(done, "exit_but"));
        ui::Window* main = gui::window(mainTitle);
        QVERIFY(main);
        QVERIFY(!dir->exists("Passwords")); // not before every window has closed
        main->close();
        // The file is made in response to the last window closing, so the check polls while events
        // are processed.
        QTRY_VERIFY(dir->exists("Passwords"));
        QCOMPARE(dir->read("Passwords"), std::string());
        QCOMPARE(dir->mode("Passwords"), 0600u);
    }

    void storeThatCannotBeCreatedIsReported()
    {
        QVERIFY(fill("me", "Abcdef1!", "Abcdef1!"));
        ui::Window* done = press();
        QVERIFY(done);
        // The main window must still open without the directory; the error is due when the last
        // window closes and the store is to be created.
        std::filesystem::remove_all(dir->path()); // nowhere left to create it
        QVERIFY(gui::click(done, "exit_but"));
        gui::window(mainTitle)->close();
        QTRY_COMPARE(gui::windows(QString::fromUtf8("Ошибка")).size(), 1);
        ui::Window* failure = gui::window(QString::fromUtf8("Ошибка"));
        QVERIFY(failure);
        QCOMPARE(failure->canvas()->items()[0]->text, QString::fromUtf8("Не удалось создать файл «Passwords»:"));
        QCOMPARE(failure->canvas()->items()[1]->text, QString::fromUtf8("файл не найден."));
    }

    void storeContentIsNeverChangedByRegistration()
    {
        QVERIFY(fill("me", "Abcdef1!", "Abcdef1!"));
        press();
        // Written after the registration and before the windows close, so closing finds a store
        // that already has content and must leave every byte alone.
        dir->write("Passwords", "saved meanwhile\n");
        registration->close();
        gui::settle();
        QCOMPARE(dir->read("Passwords"), std::string("saved meanwhile\n"));
    }

    // No success dialog for a key file that was not written: the user is told why.
    void keyFileThatCannotBeWrittenIsReported()
    {
        // Makes Key a directory with something in it, which can be neither overwritten as a file
        // nor removed by a plain delete. Unlike file permissions, this also stops a privileged
        // user.
        std::filesystem::create_directories(dir->file("Key") / "inside");
        QVERIFY(fill("me", "Abcdef1!", "Abcdef1!"));
        QVERIFY(gui::click(registration, "clc"));
        // The entries themselves are valid, so no rule message may show; the reason stands in the
        // error window.
        QCOMPARE(gui::shownSlots(registration), QStringList());
        ui::Window* failure = gui::window(QString::fromUtf8("Ошибка"));
        QVERIFY(failure);
        QCOMPARE(failure->canvas()->items()[0]->text, QString::fromUtf8("Не удалось записать файл «Key»:"));
        QCOMPARE(failure->canvas()->items()[1]->text, QString::fromUtf8("это не обычный файл."));
        QCOMPARE(gui::openWindows().size(), 2); // the failure window and the registration window
        QVERIFY(std::filesystem::is_directory(dir->file("Key") / "inside"));
    }

    void windowsLookAsLaidOut()
    {
        QCOMPARE(registration->size(), QSize(600, 500));
        QCOMPARE(gui::child<QLineEdit>(registration, "username")->geometry(), QRect(245, 193, 325, 34));
        // Eight items of the layout, then 18 message slots, which gives the slots the indices 8 to
        // 25 used in the loop below.
        QCOMPARE(registration->canvas()->items().size(), std::size_t{8 + 18});
        // The text-less toggle's check box itself sits on its point (255, 350).
        auto* toggle = gui::child<QCheckBox>(registration, "Pass_Conf");
        QStyleOptionButton option;
        // The style computes the indicator in the toggle's own coordinates, so the rectangle is
        // moved into those of the window before comparing.
        option.initFrom(toggle);
        const QRect box = toggle->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, toggle)
                              .translated(toggle->mapTo(registration, QPoint(0, 0)));
        // QRect::center() rounds down to a whole pixel. A box 20 wide starting at 245 gives 254,
        // and adding 0.5 makes 254.5; one 21 wide gives 255.5. The half-pixel tolerance therefore
        // accepts even and odd sizes centred on the point.
        QVERIFY2(qAbs(box.center().x() + 0.5 - 255) <= 0.5 && qAbs(box.center().y() + 0.5 - 350) <= 0.5,
                 qPrintable(QString("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        // A hidden slot is one filled with white, so it is an item of the canvas all along.
        for (std::size_t i = 8; i < 26; ++i) // the slots are made last, hidden
            QCOMPARE(registration->canvas()->items()[i]->fill, ui::colour::white);
        QCOMPARE(gui::overflows(registration), QStringList());

        QCOMPARE(gui::overflows(gui::clickForWindow(registration, "Allowed_sym")), QStringList());

        QVERIFY(fill("me", "Abcdef1!", "Abcdef1!"));
        ui::Window* done = press();
        QCOMPARE(gui::overflows(done), QStringList());
        QVERIFY(gui::click(done, "exit_but"));
        ui::Window* main = gui::window(mainTitle);
        QCOMPARE(main->size(), QSize(300, 220));
        QCOMPARE(main->canvas()->items()[1]->text, mainTitle);
        QCOMPARE(gui::child<QPushButton>(main, "Add_Pass")->text(), QString::fromUtf8("Добавить новый пароль"));
        QCOMPARE(gui::child<QPushButton>(main, "Sh_Pass")->text(), QString::fromUtf8("Просмотреть сохраненные пароли"));
        QCOMPARE(gui::overflows(main), QStringList());
    }

    void symbolsWindowListsEveryPunctuationCharacterOnce()
    {
        QVERIFY(gui::click(registration, "Allowed_sym"));
        const auto symbols = symbolsWindows();
        QCOMPARE(symbols.size(), 1);
        QStringList lines;
        // Lines of the list are told from the other texts by their leading bullet.
        for (const auto& item : symbols.front()->canvas()->items())
            if (item->text.startsWith(QChar(0x2022)))
                lines << item->text;
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QString::fromUtf8("•     A, a;  B, b..."));
        QCOMPARE(lines[4], QString::fromUtf8("•     0    1    2    3    4    5    6    7    8    9"));
        // Full lengths with bullet and spaces, so a change in spacing fails here even if the
        // characters are right.
        QCOMPARE(QList<qsizetype>({lines[1].size(), lines[2].size(), lines[3].size()}), QList<qsizetype>({59, 49, 64}));
        QString punctuation;
        for (int i = 1; i <= 3; ++i)
            punctuation += lines[i].mid(1).remove(' ');
        // The total catches a character that vault::symbols lacks, and the counts below catch one
        // that is missing or listed twice.
        QCOMPARE(punctuation.size(), 32);
        for (char c : vault::symbols)
            QCOMPARE(punctuation.count(QLatin1Char(c)), 1);
    }
};

// Widgets need the QApplication this macro creates.
QTEST_MAIN(TestRegistration)
#include "test_registration.moc"
