// The Russian words both front-ends share: a counted noun's form for every kind
// of number, and lists of numbers and places as a person writes them.

#include "housekeeping/audit_text.h"
#include "wording/wording.h"

#include <QTest>

namespace {

// Turns UTF-8 text into QString, so both sides of a comparison are of one type and a failed
// QCOMPARE can print the Cyrillic.
QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

} // namespace

class TestWording : public QObject {
    Q_OBJECT

private slots:
    // One table of numbers, each with the three nouns the reports count.
    void pluralForms_data()
    {
        QTest::addColumn<qlonglong>("tenths");
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QString>("bits");
        QTest::addColumn<QString>("times");
        // The values must be streamed in the order of the columns above. The last three are all
        // QString, so swapping two would go unnoticed until the comparisons fail.
        const auto row = [](const char* name, qlonglong tenths, const char* entries, const char* bits, const char* times) {
            QTest::newRow(name) << tenths << QString::fromUtf8(entries) << QString::fromUtf8(bits) << QString::fromUtf8(times);
        };
        row("0", 0, "0 записей", "0 бит", "0 раз");
        row("1", 10, "1 запись", "1 бит", "1 раз");
        row("2", 20, "2 записи", "2 бита", "2 раза");
        row("5", 50, "5 записей", "5 бит", "5 раз");
        // The last digit alone does not decide the form: 11 and 111 end in 1 yet take the form of
        // 5, while 21 goes back to that of 1.
        row("11", 110, "11 записей", "11 бит", "11 раз");
        row("21", 210, "21 запись", "21 бит", "21 раз");
        row("22", 220, "22 записи", "22 бита", "22 раза");
        row("25", 250, "25 записей", "25 бит", "25 раз");
        row("111", 1110, "111 записей", "111 бит", "111 раз");
        // A fraction takes the form of 2 whatever its digits: 1,5 and 23,8 both give "записи",
        // although 238 by itself would call for "записей".
        row("1,5", 15, "1,5 записи", "1,5 бита", "1,5 раза");
        row("23,8", 238, "23,8 записи", "23,8 бита", "23,8 раза");
    }
    void pluralForms()
    {
        QFETCH(qlonglong, tenths);
        QFETCH(QString, entries);
        QFETCH(QString, bits);
        QFETCH(QString, times);
        QCOMPARE(text(wording::countedTenths(tenths, wording::entryForms)), entries);
        QCOMPARE(text(wording::countedTenths(tenths, wording::bitForms)), bits);
        QCOMPARE(text(wording::countedTenths(tenths, wording::timeForms)), times);
        // 210 tenths leave no remainder, so "21" is tried both as a number and as digits; 15
        // leaves 5 and is skipped. formAfter gives the noun alone, so the digits and the space are
        // joined on here.
        if (tenths % 10 == 0) { // a whole count, also as the digits a breach list gives
            const std::string digits = std::to_string(tenths / 10);
            QCOMPARE(text(wording::counted(std::stoull(digits), wording::entryForms)), entries);
            QCOMPARE(text(digits + " " + std::string(wording::formAfter(digits, wording::timeForms))), times);
        }
    }

    // The findings of one entry say one entry and several apart, and the bits with their form.
    void findingsSayTheirNumbers()
    {
        // All four findings are set at once, to fix the order of the sentences as well: the breach
        // comes first and the namesakes last, whatever the order of the assignments here.
        housekeeping::EntryFindings entry;
        entry.reusedWith = {3};
        entry.namesakes = {2, 4, 9};
        entry.weak = true;
        // Expected below as 23,8: the estimate is cut to tenths, not rounded, which would give
        // 23,9.
        entry.bits = 23.87;
        entry.breached = "22";
        const std::vector<std::string> found = housekeeping::findingSentences(entry);
        QCOMPARE(found.size(), std::size_t(4));
        QCOMPARE(text(found[0]), QString::fromUtf8("пароль есть в списке утечек, встречается 22 раза."));
        QCOMPARE(text(found[1]), QString::fromUtf8("тот же пароль, что у записи 3."));
        QCOMPARE(text(found[2]), QString::fromUtf8("слабый пароль: 23,8 бита по оценке zxcvbn, нужно не меньше 65."));
        QCOMPARE(text(found[3]), QString::fromUtf8("тот же сервис и логин, что у записей 2, 4 и 9."));
        // A whole estimate loses its decimal part and takes the noun form of a whole number: "21
        // бит", not "21,0 бита". The other findings are unchanged, so the sentence is still at
        // index 2.
        entry.bits = 21.0;
        QCOMPARE(text(housekeeping::findingSentences(entry)[2]), QString::fromUtf8("слабый пароль: 21 бит по оценке zxcvbn, нужно не меньше 65."));
    }

    void placesAmongNamesakes()
    {
        QCOMPARE(text(wording::placeAmongNamesakes(2, 3)), QString::fromUtf8("2 из 3 с этим названием"));
        // Each place repeats the total, but the closing words come once. "и" stands before the
        // last place, and commas part the earlier ones, as the three places below show.
        QCOMPARE(text(wording::placesAmongNamesakes({1, 2}, 3)), QString::fromUtf8("1 из 3 и 2 из 3 с этим названием"));
        QCOMPARE(text(wording::placesAmongNamesakes({1, 2, 3}, 3)), QString::fromUtf8("1 из 3, 2 из 3 и 3 из 3 с этим названием"));
    }
};

QTEST_APPLESS_MAIN(TestWording)
#include "test_wording.moc"
