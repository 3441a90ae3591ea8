// The breach list searched where it lies: lists written by the test, looked up
// at their ends, between lines and past them, and every shape that is not the
// format refused with what was found and where.

#include "breach_list/breach_list.h"
#include "support/temp_dir.h"

#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(breach_list::Fault::Kind)

namespace {

using Kind = breach_list::Fault::Kind;

struct Listed {
    std::string hash;
    std::string count;
};

// `count` distinct random hashes, sorted, from a fixed seed; `prefix` starts every one.
std::vector<std::string> randomHashes(std::size_t count, unsigned seed, const std::string& prefix = {})
{
    std::mt19937_64 engine(seed);
    std::vector<std::string> hashes;
    const char* digits = "0123456789ABCDEF";
    while (hashes.size() < count) {
        std::string hash = prefix;
        while (hash.size() < breach_list::hashDigits)
            hash += digits[engine() % 16];
        hashes.push_back(hash);
        if (hashes.size() == count) {
            std::sort(hashes.begin(), hashes.end());
            hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
        }
    }
    return hashes;
}

std::string listText(const std::vector<Listed>& lines, const std::string& ending = "\r\n", bool lastEnds = true)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines[i].hash + ":" + lines[i].count + (i + 1 < lines.size() || lastEnds ? ending : "");
    return text;
}

std::vector<Listed> withCounts(const std::vector<std::string>& hashes)
{
    std::vector<Listed> lines;
    for (std::size_t i = 0; i < hashes.size(); ++i)
        lines.push_back({hashes[i], std::to_string(i % 7 == 0 ? 1 : i * 37 + 2)});
    return lines;
}

// The hash one above `hash` in its last digit (for a hash that does not end in F).
std::string nextHash(std::string hash)
{
    hash.back() = hash.back() == '9' ? 'A' : static_cast<char>(hash.back() + 1);
    return hash;
}

std::optional<breach_list::BreachList> openList(const TempDir& dir, const std::string& text, breach_list::Fault& fault)
{
    dir.write("list.txt", text);
    return breach_list::BreachList::open(dir.directory(), "list.txt", fault);
}

} // namespace

class TestBreachList : public QObject {
    Q_OBJECT
private slots:
    // Every line of small lists is found with its count, and hashes between,
    // before and after the lines are not, whatever the line ends.
    void smallListsAnswerEveryHash_data()
    {
        QTest::addColumn<std::string>("ending");
        QTest::addColumn<bool>("lastEnds");
        QTest::addColumn<int>("lines");
        QTest::newRow("CR LF") << std::string("\r\n") << true << 300;
        QTest::newRow("LF") << std::string("\n") << true << 300;
        QTest::newRow("no line end after the last line") << std::string("\r\n") << false << 300;
        QTest::newRow("one line") << std::string("\r\n") << true << 1;
        QTest::newRow("one line without its line end") << std::string("\n") << false << 1;
        QTest::newRow("two windows' worth") << std::string("\r\n") << true << 400;
    }

    void smallListsAnswerEveryHash()
    {
        QFETCH(std::string, ending);
        QFETCH(bool, lastEnds);
        QFETCH(int, lines);
        TempDir dir;
        const std::vector<Listed> listed = withCounts(randomHashes(std::size_t(lines), 7));
        breach_list::Fault fault;
        auto list = openList(dir, listText(listed, ending, lastEnds), fault);
        QVERIFY2(list, std::to_string(int(fault.kind)).c_str());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const breach_list::Lookup found = list->lookup(listed[i].hash);
            QVERIFY(!found.fault);
            QVERIFY2(found.listed, listed[i].hash.c_str());
            QCOMPARE(found.count, listed[i].count);
            const breach_list::Lookup between = list->lookup(nextHash(listed[i].hash));
            QVERIFY(!between.fault);
            QVERIFY2(!between.listed || (i + 1 < listed.size() && listed[i + 1].hash == nextHash(listed[i].hash)),
                     listed[i].hash.c_str());
        }
        for (const std::string& outside : {std::string(40, '0'), std::string(40, 'F')}) {
            const breach_list::Lookup lookup = list->lookup(outside);
            QVERIFY(!lookup.fault);
            QVERIFY(!lookup.listed);
        }
    }

    // Counts of any length come back as their digits, without leading zeros.
    void countsOfManyDigits()
    {
        TempDir dir;
        const std::vector<std::string> hashes = randomHashes(4, 3);
        const std::vector<Listed> listed = {{hashes[0], "0"}, {hashes[1], "000042"},
                                            {hashes[2], "18446744073709551616"}, {hashes[3], std::string(200, '9')}};
        breach_list::Fault fault;
        auto list = openList(dir, listText(listed), fault);
        QVERIFY(list);
        const std::vector<std::string> expected = {"0", "42", "18446744073709551616", std::string(200, '9')};
        for (std::size_t i = 0; i < listed.size(); ++i)
            QCOMPARE(list->lookup(listed[i].hash).count, expected[i]);
    }

    // On a list of uniform hashes the value of a hash tells where its line lies:
    // a lookup takes about two reads, where halving the file would take seventeen.
    void uniformListNeedsFewReads()
    {
        TempDir dir;
        const std::vector<std::string> hashes = randomHashes(200'000, 11);
        breach_list::Fault fault;
        auto list = openList(dir, listText(withCounts(hashes)), fault);
        QVERIFY(list);
        const std::uint64_t before = list->reads();
        std::size_t lookups = 0;
        std::uint64_t most = 0;
        for (std::size_t i = 0; i < hashes.size(); i += 397) {
            for (const std::string& hash : {hashes[i], nextHash(hashes[i])}) {
                const std::uint64_t start = list->reads();
                const breach_list::Lookup lookup = list->lookup(hash);
                QVERIFY(!lookup.fault);
                QCOMPARE(lookup.listed, hash == hashes[i]);
                most = std::max(most, list->reads() - start);
                ++lookups;
            }
        }
        const double average = double(list->reads() - before) / double(lookups);
        QVERIFY2(average <= 2.5, std::to_string(average).c_str());
        QVERIFY2(most <= 4, std::to_string(most).c_str());
    }

    // Where the hashes are not uniform the guesses go wrong, and the search
    // falls back to halving: still right, in a bounded number of reads.
    void skewedListStaysBounded()
    {
        TempDir dir;
        std::vector<std::string> hashes = randomHashes(100'000, 5, "0000000000");
        for (const std::string& high : randomHashes(50, 6, "F"))
            hashes.push_back(high);
        breach_list::Fault fault;
        auto list = openList(dir, listText(withCounts(hashes), "\n"), fault);
        QVERIFY(list);
        for (std::size_t i = 0; i < hashes.size(); i += 1009) {
            const std::uint64_t start = list->reads();
            const breach_list::Lookup lookup = list->lookup(hashes[i]);
            QVERIFY(lookup.listed);
            QVERIFY2(list->reads() - start <= 3 * 10, std::to_string(list->reads() - start).c_str());
            QVERIFY(!list->lookup(nextHash(hashes[i])).listed || hashes[i + 1] == nextHash(hashes[i]));
        }
    }

    // Each shape that is not the format, at the start of the file (found on
    // opening) or in its middle (found by the lookup that meets it): refused with
    // the kind of fault, the offset of its line, and what was found.
    void refusedShapes_data()
    {
        QTest::addColumn<std::string>("line"); // put in place of line 0, or of the middle line
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("found"); // the length or the byte found
        const std::string hash(40, 'A');
        QTest::newRow("NTLM's 32 digits") << std::string(32, 'B') + ":5" << Kind::HashLength << 32;
        QTest::newRow("SHA-256's 64 digits") << std::string(64, 'B') + ":5" << Kind::HashLength << 64;
        QTest::newRow("a hash alone") << std::string(40, 'B').substr(0, 12) << Kind::HashLength << 12;
        QTest::newRow("lower case") << "b" + std::string(39, 'B') + ":5" << Kind::LowerCase << 0;
        QTest::newRow("a comment") << std::string("# hashes") << Kind::NotHex << int('#');
        QTest::newRow("a letter past F") << std::string(20, 'B') + "G" + std::string(19, 'B') + ":1" << Kind::NotHex << int('G');
        QTest::newRow("an empty line") << std::string() << Kind::EmptyLine << 0;
        QTest::newRow("a tab for the colon") << std::string(40, 'B') + "\t5" << Kind::NoColon << int('\t');
        QTest::newRow("no count") << std::string(40, 'B') + ":" << Kind::NoCount << 0;
        QTest::newRow("no colon, no count") << std::string(40, 'B') << Kind::NoCount << 0;
        QTest::newRow("a word for a count") << std::string(40, 'B') + ":five" << Kind::NotCount << int('f');
        QTest::newRow("a space after the count") << std::string(40, 'B') + ":5 " << Kind::NotCount << int(' ');
        QTest::newRow("a CR alone inside") << std::string(40, 'B') + ":5\r7" << Kind::NotCount << int('\r');
        QTest::newRow("a line too long") << std::string(40, 'B') + ":" + std::string(300, '1') << Kind::LineTooLong << 0;
    }

    void refusedShapes()
    {
        QFETCH(std::string, line);
        QFETCH(Kind, kind);
        QFETCH(int, found);
        const auto check = [&](const breach_list::Fault& fault, std::uint64_t offset) {
            QCOMPARE(fault.kind, kind);
            if (kind != Kind::LineTooLong)
                QCOMPARE(fault.offset, offset);
            if (kind == Kind::HashLength)
                QCOMPARE(int(fault.length), found);
            else if (found)
                QCOMPARE(int(fault.byte), found);
        };
        // First: refused on opening, before any lookup.
        TempDir dir;
        std::vector<std::string> hashes = randomHashes(2'000, 9, "C");
        std::string text = line + "\r\n" + listText(withCounts(hashes));
        breach_list::Fault fault;
        QVERIFY(!openList(dir, text, fault));
        check(fault, 0);

        // In the middle, where the lookup of the hash that belongs there meets it.
        std::vector<Listed> lines = withCounts(hashes);
        const std::size_t middle = lines.size() / 2;
        const std::string sought = lines[middle].hash;
        const std::string before = listText({lines.begin(), lines.begin() + long(middle)});
        text = before + line + "\r\n" + listText({lines.begin() + long(middle) + 1, lines.end()});
        auto list = openList(dir, text, fault);
        QVERIFY(list);
        const breach_list::Lookup lookup = list->lookup(sought);
        QVERIFY(!lookup.listed);
        check(lookup.fault, before.size());
    }

    // Lines out of order, and a hash given twice, where a lookup meets them.
    void orderIsChecked_data()
    {
        QTest::addColumn<bool>("repeat"); // the middle line repeats the one before it, or is smaller than it
        QTest::newRow("out of order") << false;
        QTest::newRow("repeated") << true;
    }

    void orderIsChecked()
    {
        QFETCH(bool, repeat);
        TempDir dir;
        std::vector<Listed> lines = withCounts(randomHashes(2'000, 13));
        const std::size_t middle = lines.size() / 2;
        const std::string sought = lines[middle].hash;
        lines[middle].hash = repeat ? lines[middle - 1].hash : std::string(40, '0');
        const std::string before = listText({lines.begin(), lines.begin() + long(middle)});
        breach_list::Fault fault;
        auto list = openList(dir, listText(lines), fault);
        QVERIFY(list);
        const breach_list::Lookup lookup = list->lookup(sought);
        QCOMPARE(lookup.fault.kind, repeat ? Kind::Repeated : Kind::Unsorted);
        QCOMPARE(lookup.fault.offset, std::uint64_t(before.size()));
    }

    // Files that cannot be a list at all: nothing to open, or nothing in it.
    void unusableFiles_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("empty") << "empty" << Kind::Empty;
        QTest::newRow("missing") << "missing" << Kind::Unreadable;
        QTest::newRow("a directory") << "directory" << Kind::Unreadable;
        QTest::newRow("a FIFO") << "fifo" << Kind::Unreadable;
        QTest::newRow("the last line broken") << "last line" << Kind::NotCount;
    }

    void unusableFiles()
    {
        QFETCH(QString, what);
        QFETCH(Kind, kind);
        TempDir dir;
        if (what == "empty")
            dir.write("list.txt", "");
        if (what == "directory")
            std::filesystem::create_directory(dir.file("list.txt"));
        if (what == "fifo")
            QCOMPARE(::mkfifo(dir.file("list.txt").c_str(), 0600), 0);
        if (what == "last line")
            dir.write("list.txt", listText(withCounts(randomHashes(5'000, 17))) + std::string(40, 'F') + ":1x\r\n");
        breach_list::Fault fault;
        QVERIFY(!breach_list::BreachList::open(dir.directory(), "list.txt", fault));
        QCOMPARE(fault.kind, kind);
    }
};

QTEST_GUILESS_MAIN(TestBreachList)
#include "test_breach_list.moc"
