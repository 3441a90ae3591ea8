// The companion's bin: removed (text, json, --show, --forget, --forget-all) and
// restore, against a store whose entries were removed and edited.
#include "cli/cli_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

// Runs the companion's bin commands on a store with two lines in its bin, and judges them by exit
// status, output and the files left behind. Each test makes its own directory with writeWithBin,
// runs its commands there, and reads the outcome from their output, the store or a directory
// snapshot. The numbers in the rows, such as 2 for "b", rest on the order in which writeWithBin
// fills the bin, so a change to its steps shifts what the tests expect. The _data functions fill
// the columns that their namesakes fetch by name.
const std::vector<Entry> entries{{"a", "me", "pw-a"}, {"b", "you", "pw-b"}, {"c", "them", "pw-c"}};

// A store of `entries` whose "b" was removed, then "a" edited: the bin lists the
// earlier "a" (1, «изменена») and "b" (2, «удалена»).
void writeWithBin(const TempDir& dir)
{
    writeRawStore(dir, entries);
    // From three entries this leaves "a" and "c" in the store; the edit below keeps that count,
    // which is why later tests expect two stored entries.
    QCOMPARE(companion(dir, {"remove", "b"}).status, 0);
    QTest::qWait(1100); // the edit a second later: newest first is then by time
    QCOMPARE(companion(dir, {"edit", "a", "--login", "new"}).status, 0);
}

} // namespace

class TestCliBin : public QObject {
    Q_OBJECT
private slots:
    void removedListsNewestFirstWithoutPasswords()
    {
        TempDir dir;
        writeWithBin(dir);
        const Run text = companion(dir, {"removed"});
        QCOMPARE(text.status, 0);
        const QString when = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d";
        // With \A and \z the pattern must cover the whole output, the last newline included, so a
        // third line or a stray notice fails. One arg call fills both %1 places.
        QVERIFY2(QRegularExpression(QString::fromUtf8("\\A1\t%1\ta\tme\tизменена\n2\t%1\tb\tyou\tудалена\n\\z").arg(when))
                     .match(text.out)
                     .hasMatch(),
                 qPrintable(text.out));
        const Run json = companion(dir, {"removed", "--format", "json"});
        QCOMPARE(json.status, 0);
        const QJsonArray items = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[1].toObject()["service"].toString(), QString("b"));
        QCOMPARE(items[1].toObject()["login"].toString(), QString("you"));
        QCOMPARE(items[1].toObject()["what"].toString(), QString::fromUtf8("удалена"));
        // Index 1 is the second line, then its second TAB-separated field: both formats must give
        // the same time for "b", character for character.
        QCOMPARE(items[1].toObject()["when"].toString(), text.out.split('\n')[1].split('\t')[1]);
        // The three test passwords all begin with "pw-", so this one search covers whichever entry
        // might leak.
        for (const Run& run : {text, json})
            QVERIFY(!run.out.contains("pw-") && !run.err.contains("pw-"));
        const Run shown = companion(dir, {"removed", "--show", "2"});
        QCOMPARE(shown.status, 0);
        QCOMPARE(shown.out, QString::fromUtf8("Сервис: b\nЛогин: you\nПароль: pw-b\n"));
    }

    // restore N: the removed line appended; the earlier version in its successor's place.
    void restorePutsOneBack_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<std::vector<Entry>>("after");
        QTest::addColumn<QString>("left");
        // Restoring 2 takes "b" out of the bin and puts it after "c", while the earlier "a" stays
        // listed with its old login "me".
        QTest::newRow("removed") << "2" << std::vector<Entry>{{"a", "new", "pw-a"}, entries[2], entries[1]} << "\ta\tme\tизменена\n";
        // Restoring 1 swaps versions: "a" gets login "me" back in first place, and the displaced
        // version with login "new" enters the bin.
        QTest::newRow("earlier version") << "1" << std::vector<Entry>{entries[0], entries[2]} << "\ta\tnew\tизменена\n";
    }

    void restorePutsOneBack()
    {
        QFETCH(QString, number);
        QFETCH(std::vector<Entry>, after);
        QFETCH(QString, left);
        TempDir dir;
        writeWithBin(dir);
        const Run run = companion(dir, {"restore", number});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(stored(dir), after);
        const Run listed = companion(dir, {"removed"});
        // Only the end of the line is sought, from the TAB after the time, because the time
        // differs from run to run.
        QVERIFY2(listed.out.contains(QString::fromUtf8(left.toUtf8())), qPrintable(listed.out));
        // Restoring 2 leaves 2 - 1 = 1 line; restoring 1 leaves 2, since one version goes out and
        // another comes in.
        QCOMPARE(listed.out.count('\n'), 2 - (number == "2" ? 1 : 0));
    }

    void forgetDropsLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("left");
        QTest::newRow("one") << QStringList{"removed", "--forget", "2", "--yes"} << 0 << "Стерто навсегда" << 1;
        QTest::newRow("all") << QStringList{"removed", "--forget-all", "--yes"} << 0 << "Стерто навсегда" << 0;
        // Without --yes the command is refused with status 2 and both lines remain.
        QTest::newRow("all, no --yes off a terminal") << QStringList{"removed", "--forget-all"} << 2
                                                      << "Подтвердите параметром --yes. Ничего не стерто." << 2;
    }

    void forgetDropsLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(int, left);
        TempDir dir;
        writeWithBin(dir);
        const Run run = companion(dir, arguments);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        QCOMPARE(companion(dir, {"removed"}).out.count('\n'), left);
        // Erasing from the bin must not reach the store: "a" and "c" stay in every row.
        QCOMPARE(stored(dir).size(), std::size_t(2));
    }

    void badArgumentsAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::string>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        const QString notANumber = "N — номер строки из «removed»: целое число от 1.";
        QTest::newRow("zero") << QStringList{"removed", "--show", "0"} << master << 2 << notANumber;
        QTest::newRow("not a number") << QStringList{"restore", "x"} << master << 2 << notANumber;
        QTest::newRow("past the last") << QStringList{"restore", "3"} << master << 1 << "Строки 3 среди удаленных нет: их 2.";
        // The --yes is given so that the number, not a missing confirmation, is the reason for the
        // refusal.
        QTest::newRow("forget past the last") << QStringList{"removed", "--forget", "9", "--yes"} << master << 1
                                              << "Строки 9 среди удаленных нет: их 2.";
        QTest::newRow("two actions") << QStringList{"removed", "--show", "1", "--forget", "1"} << master << 2
                                     << "Укажите одно из --show, --forget и --forget-all.";
        QTest::newRow("format") << QStringList{"removed", "--format", "xml"} << master << 2 << "Укажите --format text или --format json.";
        QTest::newRow("wrong master password") << QStringList{"restore", "1"} << std::string("Wrong#1") << 3 << "Неверный мастер-пароль!";
    }

    void badArgumentsAreRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::string, password);
        QFETCH(int, status);
        QFETCH(QString, err);
        TempDir dir;
        writeWithBin(dir);
        // Taken after the setup, which itself changes files, so the later comparison sees the
        // refused command alone.
        const QStringList before = dir.snapshot();
        const Run run = companion(dir, arguments, password);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(dir.snapshot(), before);
    }
};

QTEST_GUILESS_MAIN(TestCliBin)
#include "test_cli_bin.moc"
