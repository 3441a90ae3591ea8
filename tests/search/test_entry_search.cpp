// The one search of both front-ends, on entries made here.

#include "search/entry_search.h"
#include "search/keyboard_layout.h"
#include "support/search_cases.h"

#include <QTest>

#include <numeric>

namespace {

vault::Entries entriesOf(const std::vector<std::pair<std::string, std::string>>& names)
{
    vault::Entries entries;
    for (const auto& [service, login] : names)
        entries.push_back({vault::SecureString(service), vault::SecureString(login), vault::SecureString("pw")});
    return entries;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<std::size_t>)

class TestEntrySearch : public QObject {
    Q_OBJECT
private slots:
    void findsAndOrders_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::vector<std::size_t>>("found");
        for (const SearchCase& row : searchCases)
            QTest::newRow(row.name) << QByteArray::fromStdString(row.text) << row.found;
    }

    // The same answer from a search made once for many texts and from a single one.
    void findsAndOrders()
    {
        QFETCH(QByteArray, text);
        QFETCH(std::vector<std::size_t>, found);
        const vault::Entries entries = entriesOf(searchedEntries);
        const search::EntrySearch search(entries);
        QCOMPARE(search.size(), entries.size());
        QCOMPARE(search.find(text.toStdString()), found);
        QCOMPARE(search::findEntries(entries, text.toStdString()), found);
    }

    // Every Cyrillic letter of the layout, both cases, is the key it shares.
    void everyLetterIsItsKey()
    {
        const char* russian = "йцукенгшщзхъфывапролджэячсмитьбюёЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";
        const std::string latin = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`qwertyuiop{}asdfghjkl:\"zxcvbnm<>~";
        const auto key = search::searchKey(russian);
        QVERIFY(key);
        QCOMPARE(std::string(*key), latin);
    }

    // An entry among others with its service and login: its place, in saved order.
    void namesakesKnowTheirPlace()
    {
        const vault::Entries entries = entriesOf({{"mail", "anna"}, {"mail", "bob"}, {"mail", "anna"}, {"Mail", "anna"},
                                                  {"mail", "anna"}});
        const std::vector<search::Place> places = search::namesakePlaces(entries);
        QCOMPARE(places.size(), entries.size());
        const std::vector<std::pair<std::size_t, std::size_t>> expected = {{1, 3}, {1, 1}, {2, 3}, {1, 1}, {3, 3}};
        for (std::size_t i = 0; i < entries.size(); ++i) {
            QCOMPARE(places[i].ordinal, expected[i].first);
            QCOMPARE(places[i].namesakes, expected[i].second);
        }
    }

    // An entry added after the order was made is found, and in its place.
    void anEntryAddedLaterIsOrdered()
    {
        search::EntrySearch search(entriesOf({{"mail", "anna"}, {"bank", "bob"}}));
        search.add("Alpha", "carl");
        QCOMPARE(search.find(""), (std::vector<std::size_t>{2, 1, 0}));
        QCOMPARE(search.find("a"), (std::vector<std::size_t>{2, 1, 0}));
    }

    // No entries, no matches; an entry of fewer pieces is searched by what it has.
    void fewEntriesAndFewPieces()
    {
        QCOMPARE(search::findEntries({}, "a"), std::vector<std::size_t>{});
        QCOMPARE(search::findEntries({}, ""), std::vector<std::size_t>{});
        vault::Entries entries;
        entries.push_back({vault::SecureString("solo")});
        entries.push_back({});
        QCOMPARE(search::findEntries(entries, "SOL"), std::vector<std::size_t>{0});
        QCOMPARE(search::findEntries(entries, ""), (std::vector<std::size_t>{1, 0}));
    }
};

QTEST_GUILESS_MAIN(TestEntrySearch)
#include "test_entry_search.moc"
