// The password generator's draw, in process: every character of its alphabet
// equally likely.

#include "vault/password_generator.h"

#include <QTest>

#include <array>

class TestPasswordGenerator : public QObject {
    Q_OBJECT
private slots:
    // Pearson's chi-squared over the 94 characters of many long passwords (at 128
    // characters, the redraw of a password that lacks a class tilts the counts by
    // less than a millionth). With 93 degrees of freedom a uniform draw exceeds 200
    // about once in a billion runs; taking a random byte modulo 94 without
    // rejecting the bytes above 187 makes 68 characters half as likely again as
    // the other 26, which scores in the thousands here.
    void everyCharacterEquallyLikely()
    {
        constexpr int passwords = 2000;
        std::array<int, vault::generatedAlphabetSize> counts {};
        for (int draw = 0; draw < passwords; ++draw) {
            const auto password = vault::generatePassword(vault::maxGeneratedLength);
            QVERIFY(password);
            for (const char c : *password) {
                QVERIFY(c >= vault::firstGenerated && c <= vault::lastGenerated);
                ++counts[std::size_t(c - vault::firstGenerated)];
            }
        }
        const double expected = double(passwords) * vault::maxGeneratedLength / double(counts.size());
        double chiSquared = 0;
        for (const int count : counts)
            chiSquared += (count - expected) * (count - expected) / expected;
        QVERIFY2(chiSquared < 200, qPrintable(QString::number(chiSquared)));
    }
};

QTEST_APPLESS_MAIN(TestPasswordGenerator)
#include "test_password_generator.moc"
