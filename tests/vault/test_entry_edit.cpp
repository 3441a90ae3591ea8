// Entries written by their line: found wherever the line has moved, never
// written when it is gone, and a removed line put back at its place or the end.
#include "support/temp_dir.h"
#include "support/test_text.h"
#include "vault/entry_edit.h"
#include "vault/store_replace.h"

#include <QTest>

namespace {

// Lines of the store's format need not decode for a write by line.
const std::string a = "aaaa", b = "bbbbbb", c = "cc", d = "dddddddd";

// Every line gets its LF, the last one too, so store({a, b}) is "aaaa\nbbbbbb\n". Comparing whole
// texts therefore also catches a lost or doubled line end.
std::string store(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return text;
}

} // namespace

class TestEntryEdit : public QObject {
    Q_OBJECT
private slots:
    void insertPutsTheLineAtItsPlace_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("expected");
        // Line numbers count from 1, and the number given is the one the new line has afterwards.
        QTest::newRow("first") << 1 << QString::fromStdString(store({d, a, b, c}));
        QTest::newRow("middle") << 3 << QString::fromStdString(store({a, b, d, c}));
        QTest::newRow("one past the last") << 4 << QString::fromStdString(store({a, b, c, d}));
    }

    void insertPutsTheLineAtItsPlace()
    {
        QFETCH(int, number);
        QFETCH(QString, expected);
        TempDir dir;
        dir.write("Passwords", store({a, b, c}));
        // The line goes in without an LF, so the insert has to end it itself, also when it becomes
        // the last line.
        const vault::StoreReplace inserted = vault::insertStoreLine(dir.directory(), std::size_t(number), d);
        QVERIFY(!inserted.error);
        QCOMPARE(QString::fromStdString(dir.read("Passwords")), expected);
        QCOMPARE(dir.read(inserted.backup), store({a, b, c}));
        // The store has four lines by now, so 5 would still append and 6 is the first number past
        // that. The refusal comes back as an error code.
        QCOMPARE(vault::insertStoreLine(dir.directory(), 6, d).error, std::make_error_code(std::errc::invalid_argument));
    }

    // Known by its bytes: a line that moved is still found; one that changed is not.
    void aLineIsFoundWhereverItMoved_data()
    {
        QTest::addColumn<bool>("removing");
        QTest::newRow("replace") << false;
        QTest::newRow("remove") << true;
    }

    void aLineIsFoundWhereverItMoved()
    {
        QFETCH(bool, removing);
        TempDir dir;
        dir.write("Passwords", store({a, b, c}));
        // The identity is made from the number and the text alone, before the store changes, as a
        // caller holding an older view of the store would have it.
        const vault::LineIdentity known = vault::identifyLine(2, b);
        dir.write("Passwords", store({d, a, b, c})); // another writer put a line first
        const auto write = [&](const vault::LineIdentity& line) {
            return removing ? vault::removeEntry(dir.directory(), line) : vault::replaceEntry(dir.directory(), line, "new");
        };
        const vault::EntryWrite written = write(known);
        QCOMPARE(written.outcome, vault::EntryWrite::Outcome::Done);
        // The result names the line where it was found, 3, and not the 2 it was known by.
        QCOMPARE(written.line.number, std::size_t(3));
        QCOMPARE(dir.read("Passwords"), removing ? store({d, a, c}) : store({d, a, "new", c}));
        const std::string after = dir.read("Passwords");
        // In both rows b is no longer in the store, either removed or turned into "new", so the
        // same identity must find nothing the second time.
        QCOMPARE(write(known).outcome, vault::EntryWrite::Outcome::LineGone);
        QCOMPARE(write(vault::identifyLine(1, "bbbbbc")).outcome, vault::EntryWrite::Outcome::LineGone); // same size, other bytes
        // A write that finds no line leaves the file as it was, byte for byte.
        QCOMPARE(dir.read("Passwords"), after);
    }

    void restoreGoesBackOrToTheEnd_data()
    {
        QTest::addColumn<bool>("writtenSince");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing written since") << false << QString::fromStdString(store({a, b, c}));
        // Removing b leaves a, c and the append makes it a, c, d. The old place 2 no longer counts
        // once the store has changed, so b comes back last.
        QTest::newRow("an entry added since") << true << QString::fromStdString(store({a, c, d, b}));
    }

    void restoreGoesBackOrToTheEnd()
    {
        QFETCH(bool, writtenSince);
        QFETCH(QString, expected);
        TempDir dir;
        dir.write("Passwords", store({a, b, c}));
        const vault::EntryWrite removal = vault::removeEntry(dir.directory(), vault::identifyLine(2, b));
        QCOMPARE(removal.outcome, vault::EntryWrite::Outcome::Done);
        // The removal carries the removed text, because restoreEntry gets nothing but the
        // directory and this result to work from.
        QCOMPARE(removal.removedLine, b);
        if (writtenSince)
            QVERIFY(!vault::appendRecord(dir.directory(), d));
        QCOMPARE(vault::restoreEntry(dir.directory(), removal).outcome, vault::EntryWrite::Outcome::Done);
        QCOMPARE(QString::fromStdString(dir.read("Passwords")), expected);
    }
};

QTEST_APPLESS_MAIN(TestEntryEdit)
#include "test_entry_edit.moc"
