// The health report from the list window's menu: passwords shared, weak by
// zxcvbn, namesakes, the master password's time to be found, and a breach list.
#include "cli/cli_test.h"
#include "housekeeping/master_strength.h"
#include "housekeeping/password_strength.h"
#include "manager/health_report_window.h"
#include "support/gui_test.h"
#include "support/main_window_fixture.h"
#include "support/test_text.h"
#include "wording/wording.h"

#include <QAccessible>
#include <QHeaderView>

#include <QCryptographicHash>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include <random>
#include <string_view>

namespace {

using Entry3 = std::array<std::string, 3>;
// Both must rate at 65 bits or more and differ from each other: the "clean" case uses the pair and
// expects no finding at all.
const std::string strong1 = "Xq7#vR2!pL9@mK4$zT";
const std::string strong2 = "Wd5%hN8^cB3&yF6*jG";

} // namespace

// Lets QTest::addColumn and QFETCH carry the list as a test column. It has to stand outside the
// unnamed namespace, because it specialises a Qt template. The alias Entry3 also keeps the comma
// of std::array's arguments out of the macro, which would read it as a second argument.
Q_DECLARE_METATYPE(std::vector<Entry3>)

class TestHealthReport : public QObject {
    Q_OBJECT
    MainWindowFixture fixture;

    // The report of `entries`, once its audit has finished.
    ui::Window* report(const std::vector<Entry3>& entries)
    {
        // Entries are saved in the given order, and the expected rows rely on it: the entry at
        // index 0 is number 1 in the report. A failed save gives nullptr, which the callers catch
        // with QVERIFY.
        for (const auto& [service, login, password] : entries)
            if (!fixture.save(master, service, login, password))
                return nullptr;
        ui::Window* list = fixture.openList(master);
        ui::Window* window = list ? driver::chooseFromMenu(list, u("Проверить пароли…")) : nullptr;
        return window && finished(window) ? window : nullptr;
    }

    // Tells the end of the audit from the label: the summary starts with "Записей", while the text
    // during the audit starts with "Проверено паролей". qWaitFor keeps the event loop running
    // meanwhile and gives false when its time runs out.
    static bool finished(ui::Window* window)
    {
        auto* progress = gui::child<QLabel>(window, "Report_Progress");
        return progress && QTest::qWaitFor([progress] { return progress->text().startsWith(u("Записей")); });
    }

    // Each row as "number service login: findings".
    static QStringList rows(ui::Window* window)
    {
        QStringList texts;
        auto* table = gui::child<QTreeWidget>(window, "Report");
        for (int i = 0; i < table->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = table->topLevelItem(i);
            // There is one row for each finding, not for each entry, so an entry with two findings
            // appears twice with the same number.
            texts << row->text(0) + ' ' + row->text(1) + ' ' + row->text(2) + ": " + row->text(3);
        }
        return texts;
    }

private slots:
    void initTestCase() { gui::initialise(); }
    // Runs before each row of a data-driven test as well, so the entries of one case are saved
    // after a new opening of the fixture.
    void init() { QVERIFY(fixture.open(master)); }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    void everyVerdictIsTold_data()
    {
        QTest::addColumn<std::vector<Entry3>>("entries");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("counts");
        QTest::newRow("clean") << std::vector<Entry3>{{"mail", "anna", strong1}, {"bank", "anna", strong2}} << QStringList{}
                               << u("повторов: 0, слабых: 0, одноименных: 0");
        // The count is of entries, not of groups: one password shared by two entries gives 2. The
        // third entry has its own password and must get no row.
        QTest::newRow("reused") << std::vector<Entry3>{{"mail", "anna", strong1}, {"bank", "anna", strong1}, {"shop", "vera", strong2}}
                                << QStringList{u("1 mail anna: Тот же пароль, что у записи 2."),
                                               u("2 bank anna: Тот же пароль, что у записи 1.")}
                                << u("повторов: 2, слабых: 0, одноименных: 0");
        // The bits are cut down to tenths, not rounded, so a password just under the limit can't
        // be shown as reaching it: 64.97 becomes 649 tenths, that is 64.9, where rounding would
        // give 65.0.
        QTest::newRow("weak") << std::vector<Entry3>{{"mail", "anna", "qwerty"}, {"bank", "anna", strong2}}
                              << QStringList{u("1 mail anna: Слабый пароль: %1 по оценке zxcvbn, нужно не меньше 65.")
                                                 .arg(QString::fromStdString(wording::countedTenths(
                                                     static_cast<long long>(std::floor(housekeeping::estimateBits({"qwerty"}).front() * 10)),
                                                     wording::bitForms)))}
                              << u("повторов: 0, слабых: 1, одноименных: 0");
        // The passwords differ on purpose, so that the shared service and login are the sole
        // finding.
        QTest::newRow("namesakes") << std::vector<Entry3>{{"mail", "anna", strong1}, {"mail", "anna", strong2}}
                                   << QStringList{u("1 mail anna: Тот же сервис и логин, что у записи 2."),
                                                  u("2 mail anna: Тот же сервис и логин, что у записи 1.")}
                                   << u("повторов: 0, слабых: 0, одноименных: 2");
    }

    void everyVerdictIsTold()
    {
        QFETCH(std::vector<Entry3>, entries);
        QFETCH(QStringList, found);
        QFETCH(QString, counts);
        ui::Window* window = report(entries);
        QVERIFY(window);
        QCOMPARE(rows(window), found);
        // No row may show a password, neither that of its own entry nor that of another one it
        // refers to.
        for (const QString& row : rows(window))
            for (const auto& entry : entries)
                QVERIFY(!row.contains(QString::fromStdString(entry[2])));
        // The number of rows can stand for the number of entries with findings because no entry in
        // these cases has more than one. A case with two findings on one entry would need its own
        // number here.
        QCOMPARE(gui::child<QLabel>(window, "Report_Progress")->text(),
                 u("Записей: %1, с находками: %2 (%3).").arg(entries.size()).arg(found.size()).arg(counts));
    }

    // The master password's estimate, and its time to be found in words.
    void masterPasswordIsRated()
    {
        ui::Window* window = report({{"mail", "anna", strong1}});
        QVERIFY(window);
        // The expected words come from the same estimate the housekeeping code gives, so a change
        // in the estimator doesn't break this test; what it checks is the wording and that it
        // reaches the window.
        const double bits = housekeeping::estimateBits({master.c_str()}).front();
        QStringList texts;
        for (const auto& item : window->canvas()->items())
            texts << item->text;
        const QString words = QString::fromStdString(housekeeping::timeToFindWords(bits));
        // A list's contains() compares whole strings, so the sentence must be one complete item on
        // the canvas. On failure all the texts are printed.
        QVERIFY2(texts.contains(u("(10 миллиардов попыток в секунду) подберет мастер-пароль за время: %1.").arg(words)),
                 qPrintable(texts.join('\n')));
        QVERIFY2(texts.contains(u("Мастер-пароль: %1 подбора по оценке zxcvbn.").arg(QString::fromStdString(housekeeping::guessesWords(bits)))),
                 qPrintable(texts.join('\n')));
        // Large numbers have to be in words: a form such as 10^12 would fail here.
        QVERIFY(!texts.join('\n').contains('^'));
        QVERIFY(gui::overflows(window).isEmpty());
    }

    // A list chosen in the file dialog marks the entries whose password it holds, with its count:
    // breached entries first, each finding readable whole in its tool tip, by a screen
    // reader and by widening the window, and the breaches counted.
    void breachListMarksEntries()
    {
        // The weak entry is saved first so that sorting shows: in order of saving it would lead
        // the table, but with the breach list it must come last. The other two share a breached
        // password and get two findings each, so the rows are 2 + 2 + 1 = 5.
        ui::Window* window = report({{"mail", "anna", "qwerty"}, {"bank", "vera", strong2}, {"shop", "vera", strong2}});
        QVERIFY(window);
        const auto hash = [](const std::string& password) {
            return QCryptographicHash::hash(QByteArray::fromStdString(password), QCryptographicHash::Sha1).toHex().toUpper();
        };
        // With 62 digits it fits no built-in integer type, so it can be shown whole only if it
        // isn't turned into one on the way.
        const QByteArray count = QByteArray(60, '7') + "12"; // a count too long for the column
        QByteArrayList lines{hash(strong2) + ':' + count, "0000000000000000000000000000000000000000:1"};
        std::sort(lines.begin(), lines.end());
        fixture.dir->write("breaches.txt", (lines.join("\r\n") + "\r\n").toStdString());
        QVERIFY(gui::click(window, "Report_Breaches"));
        auto* chooser = window->findChild<QFileDialog*>();
        QVERIFY(chooser);
        // Sends the dialog's own signal in place of a user's choice, so the test needn't find its
        // way through the directories. The signal doesn't close the dialog, hence the close() that
        // follows.
        emit chooser->fileSelected(QString::fromStdString(fixture.dir->file("breaches.txt").string()));
        chooser->close();
        QVERIFY(finished(window));
        const QStringList found = rows(window);
        QCOMPARE(found.size(), 5);
        const QString breachedText = u("Пароль есть в списке утечек, встречается %1 раз.").arg(QString::fromLatin1(count));
        QCOMPARE(found.mid(0, 4), (QStringList{"2 bank vera: " + breachedText,
                                               u("2 bank vera: Тот же пароль, что у записи 3."),
                                               "3 shop vera: " + breachedText,
                                               u("3 shop vera: Тот же пароль, что у записи 2.")}));
        // Just the beginning is compared, since the rest holds the estimate in bits.
        QVERIFY(found[4].startsWith(u("1 mail anna: Слабый пароль:")));
        // Here entries and rows part: five rows, but three entries with findings. The breach count
        // stands in the summary once a list has been read; the summaries of the other tests don't
        // have it.
        QVERIFY(gui::child<QLabel>(window, "Report_Progress")->text().contains(u("с находками: 3 (в утечках: 2, повторов: 2, слабых: 1")));

        auto* table = gui::child<QTreeWidget>(window, "Report");
        const QTreeWidgetItem* breached = table->topLevelItem(0);
        QCOMPARE(breached->toolTip(3), breached->text(3));
        // Kept only if the table offers its cells by row and column, so that a missing table
        // interface fails the check below instead of crashing at cellAt().
        QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(table)->tableInterface()
                                          ? QAccessible::queryAccessibleInterface(table) : nullptr;
        QVERIFY(cells);
        QAccessibleInterface* cell = cells->tableInterface()->cellAt(0, 3);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), breached->text(3));
        // The column is as wide as the finding: the table scrolls to it, and a wider window shows it all.
        const int findingWidth = table->fontMetrics().horizontalAdvance(breached->text(3));
        QVERIFY(table->columnWidth(3) >= findingWidth);
        // The right edge of the finding column, measured from the left of the visible area: a
        // column starting at 300 and 900 wide ends at 1200.
        const int right = table->header()->sectionViewportPosition(3) + table->columnWidth(3);
        QVERIFY2(right > table->viewport()->width(), "a finding longer than the column at first");
        const QSize before = window->size();
        // Growing by the whole of that edge is enough whatever the table's width was, as long as
        // the table takes up the added width.
        window->resize(before.width() + right, before.height() + 100);
        QVERIFY(table->viewport()->width() >= right);
        // The added height must not go to the table, which stays at 400; the button must still lie
        // inside the window.
        QCOMPARE(table->height(), 400);
        QVERIFY(gui::child<QWidget>(window, "Report_Breaches")->geometry().bottom() < window->height());
    }

    // A file not in the format is refused in a window of its own; the report stays as it was.
    void fileNotAListIsTold()
    {
        ui::Window* window = report({{"mail", "anna", strong1}});
        QVERIFY(window);
        fixture.dir->write("notes.txt", "not a breach list\n");
        QVERIFY(gui::click(window, "Report_Breaches"));
        auto* chooser = window->findChild<QFileDialog*>();
        QVERIFY(chooser);
        // Taken right before the file is handed over, so that what counts as new is what the
        // refusal opened.
        const auto before = gui::openWindows();
        emit chooser->fileSelected(QString::fromStdString(fixture.dir->file("notes.txt").string()));
        chooser->close();
        const auto opened = gui::newWindows(before);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.front()->windowTitle(), u("Ошибка"));
        QCOMPARE(rows(window), QStringList{});
        // The summary has no breach count, so the refused file wasn't taken for an empty list.
        QCOMPARE(gui::child<QLabel>(window, "Report_Progress")->text(), u("Записей: 1, с находками: 0 (повторов: 0, слабых: 0, одноименных: 0)."));
    }

    // Closing the report during a large audit stops the audit: the window is gone
    // within seconds, while the whole audit would take far longer.
    void closingStopsALargeAudit()
    {
        constexpr std::size_t count = 200'000;
        // The fixed seed gives the same passwords on each run.
        std::mt19937 random(41);
        const std::string_view characters = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789#%&*+=?@";
        vault::Entries entries;
        entries.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::string password(64, ' ');
            for (char& c : password)
                c = characters[random() % characters.size()];
            // Built in memory and passed straight to the report, because saving this many through
            // the windows, as report() does, would take far too long.
            entries.push_back(vault::Pieces{vault::SecureString("site-" + std::to_string(i)), vault::SecureString("anna"),
                                            vault::SecureString(password)});
        }
        const auto before = gui::openWindows();
        manager::openHealthReport(fixture.dir->directory(), std::move(entries), 60);
        // value(0) gives null when no window opened, which the next check catches. QPointer turns
        // null once the window is destroyed; a plain pointer would dangle after close().
        const QPointer<ui::Window> window = gui::newWindows(before).value(0);
        QVERIFY(window);
        auto* progress = gui::child<QLabel>(window, "Report_Progress");
        const QRegularExpression counts(u("^Проверено паролей: (\\d+) из (\\d+)$"));
        // Text of any other form captures nothing, which converts to 0 and keeps the wait going.
        // "Проверено паролей: 128 из 200000" gives 128 and lets the test go on while most
        // passwords are still to be checked.
        QTRY_VERIFY(counts.match(progress->text()).captured(1).toInt() > 0); // under way
        QElapsedTimer clock;
        clock.start();
        window->close();
        gui::settle();
        // Null means the window was destroyed, not merely hidden.
        QVERIFY(window.isNull());
        // The time covers both close() and settle(), so waiting for the rest of the audit in
        // either of them would show.
        QVERIFY2(clock.elapsed() < 5'000, qPrintable(QString("closed after %1 ms").arg(clock.elapsed())));
    }
};

QTEST_MAIN(TestHealthReport)
#include "test_health_report.moc"
