#include "vault/charset.h"

#include <QProcess>
#include <QTest>

#include <array>
#include <set>
#include <thread>

namespace {

// The first salt a fresh process draws.
std::string saltOfAFreshProcess()
{
    QProcess probe;
    probe.start(SALT_PROBE, QStringList());
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return {};
    return probe.readAllStandardOutput().toStdString();
}

} // namespace

class TestCharset : public QObject {
    Q_OBJECT
private slots:
    void symIsEveryPunctuationCharacterInItsOrder()
    {
        const unsigned char codes[] = {0x21, 0x23, 0x24, 0x25, 0x26, 0x60, 0x28, 0x29, 0x2A, 0x2B, 0x2C,
                                       0x2D, 0x2E, 0x2F, 0x3A, 0x3B, 0x3C, 0x3E, 0x3D, 0x3F, 0x40, 0x7B,
                                       0x7D, 0x5F, 0x5B, 0x5D, 0x7E, 0x7C, 0x5C, 0x5E, 0x27, 0x22};
        QCOMPARE(vault::symbols.size(), sizeof codes);
        for (std::size_t i = 0; i < sizeof codes; ++i)
            QCOMPARE(static_cast<unsigned char>(vault::symbols[i]), codes[i]);
        for (int c = 0x21; c < 0x7F; ++c)
            QCOMPARE(vault::symbols.find(char(c)) != std::string_view::npos, !std::isalnum(c));
    }

    void saltsStayInTheirAlphabetAndLengths()
    {
        std::set<std::size_t> lengths;
        std::set<char> seen;
        std::set<std::string> salts;
        const int draws = 20000;
        for (int i = 0; i < draws; ++i) {
            const std::string salt = vault::makeSalt();
            QVERIFY(salt.size() >= 40 && salt.size() <= 100);
            lengths.insert(salt.size());
            salts.insert(salt);
            for (char c : salt) {
                QVERIFY2(vault::saltAlphabet.substr(0, 66).find(c) != std::string_view::npos, "character outside 0..65");
                seen.insert(c);
            }
        }
        QCOMPARE(lengths.size(), std::size_t{61}); // 40..100, both ends reached
        QCOMPARE(seen.size(), std::size_t{66});    // every drawable character, '^' and '|' among them
        QVERIFY(!seen.count('\'') && !seen.count('"') && !seen.count(' '));
        QCOMPARE(salts.size(), std::size_t(draws)); // no repeats
    }

    // Every drawable character equally likely: the chi-squared statistic over 66
    // characters (65 degrees of freedom) stays below 130, which a fair draw exceeds
    // about once in 300,000 runs; a byte taken modulo 66 without dropping the bytes
    // above 197 gives about 10,000.
    void saltCharactersAreUniform()
    {
        std::array<double, 66> counts {};
        double total = 0;
        for (int i = 0; i < 20000; ++i)
            for (const char c : vault::makeSalt()) {
                ++counts[vault::saltAlphabet.find(c)];
                ++total;
            }
        double chiSquared = 0;
        for (const double count : counts)
            chiSquared += (count - total / 66) * (count - total / 66) / (total / 66);
        QVERIFY2(chiSquared < 130, qPrintable(QString::number(chiSquared)));
    }

    // Threads that seal parts of a store at once each draw from a generator of their own.
    void threadsDrawDifferentSalts()
    {
        std::string other;
        std::thread([&other] { other = vault::makeSalt(); }).join();
        const std::string mine = vault::makeSalt();
        QVERIFY(other.size() >= 40 && mine.size() >= 40);
        QVERIFY(other != mine);
    }

    void freshProcessesDrawDifferentSalts()
    {
        const std::string first = saltOfAFreshProcess();
        const std::string second = saltOfAFreshProcess();
        QVERIFY(first.size() >= 40);
        QVERIFY(second.size() >= 40);
        QVERIFY(first != second);
    }

    void asciiTest()
    {
        QVERIFY(vault::isAscii(""));
        QVERIFY(vault::isAscii(std::string("\x00\x7f", 2)));
        QVERIFY(!vault::isAscii("\xc3\xa9"));
    }
};

QTEST_APPLESS_MAIN(TestCharset)
#include "test_charset.moc"
