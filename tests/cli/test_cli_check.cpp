// The companion's check and salvage of damaged stores, run as a separate program on real files.

#include "cli/cli_test.h"
#include "support/record_text.h"
#include "support/test_text.h"

#include <QTest>

// Builds a store line by line from named kinds of damage, then compares what check reports and
// what salvage copies with results gathered during the building. The loop adds each line to the
// store, and either to the readable text or to the list of damaged lines, so the expectations come
// from the same pass as the input. Check runs first and salvage second, on the same files, and the
// originals must come through both unchanged.
class TestCliCheck : public QObject {
    Q_OBJECT
private slots:
    // Each kind of damage a line can have, found by check with its line number,
    // and left behind by salvage, which copies every other line byte for byte.
    void checkAndSalvageDamagedStores_data()
    {
        QTest::addColumn<QStringList>("kinds"); // one a line of the store; "good" decodes
        // Holds one reason for each line that is not "good", in line order, because the loop takes
        // them from the front.
        QTest::addColumn<QStringList>("reasons");
        const QString good = "good";
        QTest::newRow("all good") << QStringList{good, good} << QStringList{};
        QTest::newRow("odd hex") << QStringList{good, "odd hex", good} << QStringList{"не шестнадцатеричная строка"};
        QTest::newRow("not hex") << QStringList{"not hex", good} << QStringList{"не шестнадцатеричная строка"};
        QTest::newRow("bad Base64") << QStringList{good, "bad Base64"} << QStringList{"внутри не Base64"};
        QTest::newRow("byte above 0x7F") << QStringList{"byte above 0x7F"} << QStringList{"текст записи не ASCII"};
        QTest::newRow("missing separator") << QStringList{good, "missing separator"} << QStringList{"нет разделителей частей записи"};
        QTest::newRow("nonce not hex") << QStringList{"nonce not hex", good} << QStringList{"испорчен одноразовый номер (nonce)"};
        QTest::newRow("changed nonce") << QStringList{"changed nonce", good}
                                       << QStringList{"не прошла проверку подлинности: изменена или зашифрована другим ключом"};
        QTest::newRow("changed tag") << QStringList{good, "changed tag", good}
                                     << QStringList{"не прошла проверку подлинности: изменена или зашифрована другим ключом"};
        // The line is well formed but encrypted with a different key, so it gets the same reason
        // as a changed one: authentication cannot tell them apart.
        QTest::newRow("another key") << QStringList{"another key"}
                                     << QStringList{"не прошла проверку подлинности: изменена или зашифрована другим ключом"};
        QTest::newRow("blank line") << QStringList{good, "blank", good} << QStringList{"пустая строка"};
        QTest::newRow("two damaged") << QStringList{"not hex", good, "blank"} << QStringList{"не шестнадцатеричная строка", "пустая строка"};
    }

    void checkAndSalvageDamagedStores()
    {
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, reasons);
        TempDir dir;
        const vault::VaultKey key = registered(dir);
        std::string store;
        std::string readable;
        QString damagedList;
        int entries = 0;
        for (int i = 0; i < kinds.size(); ++i) {
            const std::string good = record(key, {"s" + std::to_string(i), "login", "password"}, std::string(40, 'a'));
            const QString kind = kinds[i];
            std::string line = good;
            // Dropping one digit leaves an odd number of them, which cannot form whole bytes.
            if (kind == "odd hex") line = good.substr(1);
            // Replaces the first digit instead of adding one, so the length stays even and only
            // the letter "g" is at fault.
            if (kind == "not hex") line = "g" + good.substr(1);
            // The hex is valid here; the text inside fails, since Base64 padding may not be
            // followed by more data.
            if (kind == "bad Base64") line = hexOf("QQ=A");
            if (kind == "byte above 0x7F") line = entryRecord(recordText(good) + "\x80");
            // Cuts the text at its last separator, so the record has one part too few.
            if (kind == "missing separator") line = entryRecord(recordText(good).substr(0, recordText(good).rfind(vault::recordSeparator)));
            if (kind == "changed nonce") line = changedDigit(good, 1, 5);
            // The same place as in "changed nonce", but "z" is no hex digit: the nonce fails to
            // parse before authentication is tried.
            if (kind == "nonce not hex") line = changedDigit(good, 1, 5, 'z');
            if (kind == "changed tag") line = changedDigit(good, 2, -1);
            if (kind == "another key") line = record(vault::deriveKey("other", "salt"), {"x", "y", "z"});
            if (kind == "blank") line.clear();
            store += line + "\n";
            if (kind == "good") {
                ++entries;
                readable += line + "\n";
            } else {
                // Lines count from 1 in the report, hence i + 1.
                damagedList += QString::fromUtf8("строка %1: ").arg(i + 1) + QString::fromUtf8(reasons.takeFirst().toUtf8()) + "\n";
            }
        }
        store += record(key, {"torn", "login", "password"}).substr(0, 30); // a torn tail is never a line
        dir.write("Passwords", store);
        const std::string keyFile = dir.read("Key");

        const Run checked = companion(dir, {"check"});
        // The torn tail alone is no damage: "all good" has one too and still expects status 0.
        QCOMPARE(checked.status, damagedList.isEmpty() ? 0 : 1);
        QString expected = damagedList + QString::fromUtf8("Записей: %1\n").arg(entries)
            + QString::fromUtf8("После последней строки 30 байт оборванного сохранения: это не запись, следующее "
                                "сохранение их заменит.\n");
        // Each damaged line added one newline to the list, so counting newlines gives their
        // number.
        if (!damagedList.isEmpty())
            expected += QString::fromUtf8("Поврежденных строк: %1\n").arg(damagedList.count('\n'));
        QCOMPARE(checked.out, expected);

        const Run salvaged = companion(dir, {"salvage", "-o", "rescued"});
        QCOMPARE(salvaged.status, 0);
        QCOMPARE(dir.read("rescued/Key"), keyFile);
        // Holds the good lines only, in their order, without the torn tail.
        QCOMPARE(dir.read("rescued/Passwords"), readable);
        // Salvage writes the same lines that check printed; the text is empty when nothing is
        // damaged.
        QCOMPARE(QString::fromStdString(dir.read("rescued/damaged-lines.txt")), damagedList);
        QCOMPARE(dir.mode("rescued/Passwords"), 0600u);
        QCOMPARE(dir.mode("rescued"), 0700u); // the copy of Key must not be readable by others
        QCOMPARE(dir.read("Passwords"), store);
        QCOMPARE(dir.read("Key"), keyFile);
    }
};

QTEST_GUILESS_MAIN(TestCliCheck)
#include "test_cli_check.moc"
