// Changing the master password from the list window's menu: the current password
// first, then the registration window's rules in their order, then the change
// the companion makes.
#include "cli/cli_test.h"
#include "support/gui_test.h"
#include "support/main_window_fixture.h"
#include "support/test_text.h"
#include "vault/key_file.h"

#include <QMenu>
#include <QPointer>
#include <QTest>

namespace {

// Nine characters with Latin letters, a digit and a symbol and no space, so it passes the rules
// that the refusal table below tries one by one.
const std::string renewed = "Renewed#2";

} // namespace

class TestMasterChange : public QObject {
    Q_OBJECT
    MainWindowFixture fixture;

    // One entry, its list window, and the change window opened from its menu.
    ui::Window* changeWindow()
    {
        // The entry is saved before the list opens; the last test finds it there again after the
        // change. Null stands for a failed step, so callers check the result first.
        if (!fixture.save(master, "mail", "anna", "pw-a"))
            return nullptr;
        ui::Window* list = fixture.openList(master);
        return list ? driver::chooseFromMenu(list, u("Сменить мастер-пароль…")) : nullptr;
    }

    // Null means a refusal or a field that could not be filled. The refusal test tells the two
    // apart by comparing the messages shown afterwards.
    static ui::Window* submit(ui::Window* window, const QString& current, const QString& next, const QString& repeated)
    {
        if (!gui::fill(window, {{"Master_Current", current}, {"Master_New", next}, {"Master_Repeat", repeated}}))
            return nullptr;
        return gui::clickForWindow(window, "Master_Change");
    }

    // Asks the vault directory on disk, not the windows, so it reports what a change or a cancel
    // really left there.
    [[nodiscard]] bool opensWith(const std::string& password) const
    {
        return vault::checkMaster(fixture.dir->directory(), password).outcome == vault::MasterCheck::Outcome::Match;
    }

private slots:
    void initTestCase() { gui::initialise(); }
    void init() { QVERIFY(fixture.open(master)); }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    void fieldsAreNamed()
    {
        ui::Window* window = changeWindow();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), u("Смена мастер-пароля"));
        const QStringList tree = gui::accessibleTree(window);
        // A line of the tree has to match whole, so a field that lost its password state or its
        // name fails here.
        for (const char* name : {"Текущий мастер-пароль", "Новый мастер-пароль", "Повтор нового мастер-пароля"})
            QVERIFY2(tree.contains(u("EditableText password ") + u(name)), qPrintable(tree.join('\n')));
        QVERIFY2(gui::overflows(window).isEmpty(), qPrintable(gui::overflows(window).join(u(" / "))));
    }

    // The captions end together just before their fields, as the add-entry window's do; each
    // message stands over the column of the fields; «Отмена» closes the window and changes nothing.
    void layoutFollowsTheAddEntryWindow()
    {
        ui::Window* window = changeWindow();
        QVERIFY(window);
        const QRect field = gui::child<QWidget>(window, "Master_Current")->geometry();
        QList<int> captionEnds;
        for (const auto& item : window->canvas()->items()) {
            if (item->kind != ui::CanvasItem::Kind::Text)
                continue;
            // Text items are placed by their centre, so the right end is the centre plus half the
            // width: 120 pixels centred on 100 end at 160. Halving in integers can drop half a
            // pixel, which the tolerance of 1 below absorbs.
            const int half = QFontMetrics(item->font).horizontalAdvance(item->text) / 2;
            // The final colon is what marks a caption. Other texts are checked if they have a
            // name, and unnamed ones are passed over.
            if (item->text.endsWith(':'))
                captionEnds << item->centre.x() + half;
            else if (!item->name.isEmpty())
                QVERIFY2(item->centre.x() > window->width() / 2 + 40 && item->centre.x() <= field.center().x() + 1,
                         qPrintable(item->name));
        }
        QCOMPARE(captionEnds.size(), 3);
        for (const int end : captionEnds) {
            QVERIFY(qAbs(end - captionEnds.front()) <= 1);
            // With the fields starting at x = 200, a caption may end anywhere from 176 to 199.
            QVERIFY(end < field.left() && end > field.left() - 25);
        }
        const std::string before = fixture.dir->read("Key");
        // The values are valid and the current password is right, so a cancel that submitted the
        // form would change Key and be caught below.
        QVERIFY(gui::fill(window, {{"Master_Current", QString::fromStdString(master)}, {"Master_New", "Renewed#2"},
                                   {"Master_Repeat", "Renewed#2"}}));
        const QPointer<ui::Window> open(window);
        QVERIFY(gui::click(window, "Master_Cancel"));
        // The window may be deleted only once the event loop runs, so the check is retried until
        // the QPointer turns null.
        QTRY_VERIFY(!open);
        QCOMPARE(fixture.dir->read("Key"), before);
        QVERIFY(opensWith(master));
    }

    // Each refusal shows its own messages and leaves both files as they were.
    void refusalsTellTheirMessages_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QStringList>("shown");
        const QString now = QString::fromStdString(master);
        QTest::newRow("wrong current") << "Wrong#1" << "Renewed#2" << "Renewed#2" << QStringList{"Master_err"};
        QTest::newRow("current not ASCII") << u("пароль") << "Renewed#2" << "Renewed#2" << QStringList{"Master_err_ASCII"};
        // "a b" and the empty repetition break later rules too, yet the current password is judged
        // first and its message stands alone.
        QTest::newRow("wrong current before the rules") << "Wrong#1" << "a b" << "" << QStringList{"Master_err"};
        QTest::newRow("space before shortness") << now << "a b" << "a b" << QStringList{"Space_in_pass"};
        QTest::newRow("nothing typed") << now << "" << "" << QStringList{"No_pass"};
        QTest::newRow("not ASCII") << now << u("пароль#1") << u("пароль#1") << QStringList{"Ascii1", "Ascii2"};
        QTest::newRow("repetition differs") << now << "Renewed#2" << "Renewed#3" << QStringList{"Diff_pass"};
        // Four characters that include letters, a digit and a symbol, so length is the one rule
        // broken.
        QTest::newRow("too short") << now << "Ab#1" << "Ab#1" << QStringList{"Pass_2easy"};
        // From here to the row without symbols the passwords have eight characters, which is long
        // enough, so the missing kinds of character alone decide the message.
        QTest::newRow("letters only") << now << "abcdefgh" << "abcdefgh" << QStringList{"Num_sym_2easy1", "Num_sym_2easy2"};
        QTest::newRow("digits only") << now << "12345678" << "12345678" << QStringList{"Sym_Lat_2easy1", "Sym_Lat_2easy2"};
        QTest::newRow("symbols only") << now << "########" << "########" << QStringList{"Num_Lat_2easy1", "Num_Lat_2easy2"};
        QTest::newRow("no digits") << now << "abcdefg#" << "abcdefg#" << QStringList{"Num_2easy"};
        QTest::newRow("no letters") << now << "1234567#" << "1234567#" << QStringList{"Sym_2easy1", "Sym_2easy2"};
        QTest::newRow("no symbols") << now << "abcdefg1" << "abcdefg1" << QStringList{"Lat_2easy1", "Lat_2easy2"};
        QTest::newRow("the same again") << now << now << now << QStringList{"New_same"};
    }

    void refusalsTellTheirMessages()
    {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, repeated);
        QFETCH(QStringList, shown);
        ui::Window* window = changeWindow();
        QVERIFY(window);
        // Read after changeWindow(), which itself adds a record to Passwords.
        const std::string key = fixture.dir->read("Key");
        const std::string store = fixture.dir->read("Passwords");
        QCOMPARE(submit(window, current, next, repeated), nullptr);
        QCOMPARE(gui::shownSlots(window), shown);
        QCOMPARE(fixture.dir->read("Key"), key);
        QCOMPARE(fixture.dir->read("Passwords"), store);
    }

    // The change is the companion's: the new password opens the pair, the old one
    // its backups; the notice names them; the open list keeps its entries.
    void changeKeepsBackupsAndTellsThem()
    {
        ui::Window* window = changeWindow();
        QVERIFY(window);
        ui::Window* notice = submit(window, QString::fromStdString(master), QString::fromStdString(renewed),
                                    QString::fromStdString(renewed));
        QVERIFY(notice);
        QCOMPARE(notice->windowTitle(), u("Мастер-пароль изменен"));
        QVERIFY(opensWith(renewed));
        QVERIFY(!opensWith(master));
        const std::vector<std::string> backups = storeBackups(*fixture.dir);
        // Saving the entry left no backup, so the one counted here comes from the change, and its
        // name is the one the notice must contain.
        QCOMPARE(backups.size(), std::size_t{1});
        QStringList texts;
        for (const auto& item : notice->canvas()->items())
            texts << item->text;
        QVERIFY2(texts.join(' ').contains(QString::fromStdString(backups.front())), qPrintable(texts.join('\n')));
        QCOMPARE(gui::windows(u("Смена мастер-пароля")).size(), 0);
        QCOMPARE(gui::child<QComboBox>(gui::window(u("Сохраненные пароли")), "com")->itemText(0), QString("mail"));
    }
};

QTEST_MAIN(TestMasterChange)
#include "test_master_change.moc"
