// The master password's time to be found, in words, at ten billion guesses a second.
#include "housekeeping/master_strength.h"

#include <QTest>

#include <cmath>

// Rows pair a time in seconds with the Russian phrase expected for it. The test turns the seconds
// into bits of strength, the unit the tested function takes, and compares the phrases exactly.
class TestMasterStrength : public QObject {
    Q_OBJECT

private slots:
    void timeInWords_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("words");
        constexpr double day = 86400, year = 365 * day;
        QTest::newRow("a tenth of a second") << 0.1 << QString::fromUtf8("меньше секунды");
        QTest::newRow("half a minute") << 30.0 << QString::fromUtf8("меньше минуты");
        QTest::newRow("ten minutes") << 600.0 << QString::fromUtf8("меньше часа");
        QTest::newRow("five hours") << 5 * 3600.0 << QString::fromUtf8("меньше суток");
        // On the edge between "less than a day" and counted days: the bits are a rounded
        // logarithm, so a hair under 86400 must still read as one day.
        QTest::newRow("one day") << day << QString::fromUtf8("около 1 дня");
        QTest::newRow("three days") << 3 * day << QString::fromUtf8("около 3 дней");
        QTest::newRow("two months") << 60 * day << QString::fromUtf8("около 2 месяцев");
        QTest::newRow("one year") << year << QString::fromUtf8("около 1 года");
        QTest::newRow("three years") << 3 * year << QString::fromUtf8("около 3 лет");
        // 21 takes "года" as 1 does, while 11 takes "лет" though it also ends in 1.
        QTest::newRow("twenty-one years") << 21 * year << QString::fromUtf8("около 21 года");
        QTest::newRow("eleven years") << 11 * year << QString::fromUtf8("около 11 лет");
        QTest::newRow("five thousand years") << 5000 * year << QString::fromUtf8("больше тысячи лет");
        QTest::newRow("a billion years") << 1e9 * year << QString::fromUtf8("больше миллиона лет");
    }

    void timeInWords()
    {
        QFETCH(double, seconds);
        QFETCH(QString, words);
        // 2^bits guesses at this rate last the row's seconds: 0.1 s is 1e9 guesses, about 29.9
        // bits. A row of zero seconds would give minus infinity.
        const double bits = std::log2(seconds * housekeeping::guessesPerSecond);
        QCOMPARE(QString::fromStdString(housekeeping::timeToFindWords(bits)), words);
    }
};

QTEST_MAIN(TestMasterStrength)
#include "test_master_strength.moc"
