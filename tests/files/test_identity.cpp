// Which file and which writer: the tags, marks, temporaries' names and step
// records that every recovery trusts, one table each.
#include "files/errors.h"
#include "files/identity.h"
#include "support/temp_dir.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

// Checks the small texts and comparisons by which files and their writers are recognised: writer
// tags, names of temporaries, file marks and step records. Most tests take a text or a real file
// in a temporary directory, ask the vault functions to judge it, and compare the answer with the
// table's. Where a text is accepted, several tests also write it back and expect the same bytes,
// so that reading and writing cannot drift apart. The tests on marks take the mark first, then
// alter the file, and only then ask whether the mark still holds. Registering std::string with Qt
// lets the tables carry it as a column.
Q_DECLARE_METATYPE(std::string)

namespace {

const std::string tag = "0a1b2c3d";
// Right in length and alphabet. It is made of a letter, not a numeral, so that its upper-case form
// is a different text.
const std::string digest(64, 'e');

// Builds the four lines of a mark with a fixed device and inode; the rows vary only length and
// digest, or cut the finished text.
std::string markText(const std::string& length, const std::string& hex)
{
    return "old-device=2049\nold-inode=131\nold-length=" + length + "\nold-digest=" + hex + "\n";
}

// On failure the digest becomes a text that no hex digest can equal, so an unreadable file cannot
// pass for a match.
vault::FileMark markOf(const TempDir& dir, const std::string& name)
{
    vault::FileMark mark;
    if (vault::markWholeFile(dir.directory(), name, mark))
        mark.digest = "<unreadable>";
    return mark;
}

} // namespace

// Qt calls each _data function first, then the test of the same name once for each row, so every
// row gets a fresh TempDir.
class TestIdentity : public QObject {
    Q_OBJECT
private slots:
    void tags_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<bool>("isTag");
        QTest::newRow("eight hex digits") << tag << true;
        // A placeholder: the real tag depends on the directory, which exists only once the test
        // runs, so tags() replaces it there.
        QTest::newRow("this directory's") << std::string("own") << true;
        QTest::newRow("upper case") << std::string("0A1B2C3D") << false;
        QTest::newRow("seven digits") << tag.substr(1) << false;
        QTest::newRow("nine digits") << tag + "0" << false;
        QTest::newRow("not hex") << std::string("0a1b2c3g") << false;
        QTest::newRow("empty") << std::string() << false;
    }

    void tags()
    {
        QFETCH(std::string, text);
        QFETCH(bool, isTag);
        TempDir dir;
        if (text == "own")
            text = vault::writerTag(dir.directory());
        QCOMPARE(vault::isWriterTag(text), isTag);
        std::string content, taken;
        vault::appendWriterLine(content, text);
        std::string_view rest = content;
        // The writing side takes any text; it is the reading side that must refuse a malformed
        // tag.
        QCOMPARE(vault::takeWriterLine(rest, taken), isTag);
        if (isTag)
            QVERIFY(taken == text && rest.empty());
    }

    // A tag names the directory whose lock its writer holds, on this machine.
    void tagNamesItsDirectory_data()
    {
        QTest::addColumn<bool>("sameDirectory");
        QTest::newRow("the directory opened again") << true;
        QTest::newRow("another directory") << false;
    }

    void tagNamesItsDirectory()
    {
        QFETCH(bool, sameDirectory);
        // Both exist at the same time, so they are certain to be two different directories.
        TempDir dir, other;
        const std::string tagHere = vault::writerTag(dir.directory());
        // One comparison serves both rows: the tags must be equal for the same directory and must
        // differ for another.
        QCOMPARE(vault::writerTag((sameDirectory ? dir : other).directory()) == tagHere, sameDirectory);
    }

    void temporaryNames_data()
    {
        QTest::addColumn<std::string>("entry");
        QTest::addColumn<std::string>("name");
        QTest::addColumn<bool>("isSuffix"); // of what follows "<name>.tmp-"
        QTest::addColumn<bool>("ownTemporary");
        QTest::newRow("the store's") << "Passwords.tmp-" + tag + "-Ab12Cd" << std::string("Passwords") << true << true;
        QTest::newRow("a record's") << std::string(vault::appendRecordName) + ".tmp-" + tag + "-Zz09aA"
                                     << std::string(vault::appendRecordName) << true << true;
        // Eight nines are a well-formed tag, so the suffix passes by its form; only the comparison
        // with the given tag turns the name down.
        QTest::newRow("another writer's") << std::string("Passwords.tmp-99999999-Ab12Cd") << std::string("Passwords") << true
                                          << false;
        QTest::newRow("another file's") << "Key.tmp-" + tag + "-Ab12Cd" << std::string("Passwords") << true << false;
        // The entry begins with "Passwords", so comparing the start of the name alone would
        // wrongly claim it.
        QTest::newRow("a longer name") << "Passwords.removed.tmp-" + tag + "-Ab12Cd" << std::string("Passwords") << true
                                       << false;
        QTest::newRow("five letters") << "Passwords.tmp-" + tag + "-Ab12C" << std::string("Passwords") << false << false;
        QTest::newRow("seven letters") << "Passwords.tmp-" + tag + "-Ab12Cde" << std::string("Passwords") << false << false;
        QTest::newRow("not a letter") << "Passwords.tmp-" + tag + "-Ab1_Cd" << std::string("Passwords") << false << false;
        QTest::newRow("no tag") << std::string("Passwords.tmp-Ab12Cd") << std::string("Passwords") << false << false;
        QTest::newRow("no infix") << "Passwords-" + tag + "-Ab12Cd" << std::string("Passwords") << false << false;
    }

    void temporaryNames()
    {
        QFETCH(std::string, entry);
        QFETCH(std::string, name);
        QFETCH(bool, isSuffix);
        QFETCH(bool, ownTemporary);
        // Form and ownership are judged apart: isTemporarySuffix sees only the suffix, while
        // isTemporaryOf also needs the right name and tag.
        const std::string_view suffix = vault::suffixOfTemporary(entry);
        QCOMPARE(vault::isTemporarySuffix(suffix), isSuffix);
        QCOMPARE(vault::isTemporaryOf(entry, name, tag), ownTemporary);
        if (ownTemporary)
            QCOMPARE(vault::temporaryNameOf(name, suffix), entry);
    }

    // Any random bytes make a suffix of the tag's writer that names its temporaries.
    void temporarySuffixes_data()
    {
        QTest::addColumn<int>("byte");
        // Letters in both cases and digits make 62 characters: 61 is the last index into them and
        // 62 the first past it, while 0 and 255 are the ends of a byte's range.
        for (const int byte : {0, 61, 62, 255})
            QTest::addRow("bytes %d", byte) << byte;
    }

    void temporarySuffixes()
    {
        QFETCH(int, byte);
        std::array<unsigned char, vault::temporaryRandomSize> random;
        // With every byte alike, the value under test decides each random character of the suffix.
        random.fill(static_cast<unsigned char>(byte));
        const std::string suffix = vault::temporarySuffixOf(tag, random);
        QVERIFY(vault::isTemporarySuffix(suffix));
        QVERIFY(vault::isTemporaryOf(vault::temporaryNameOf("Key", suffix), "Key", tag));
    }

    void markLines_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<bool>("taken");
        QTest::newRow("whole") << markText("4096", digest) << true;
        // Zero is a valid length: an empty file can be marked too.
        QTest::newRow("empty file") << markText("0", digest) << true;
        QTest::newRow("negative length") << markText("-1", digest) << false;
        // A number parser that stops at the first non-digit would read 40 here, so the rest of the
        // line has to be checked as well.
        QTest::newRow("length and more") << markText("40x", digest) << false;
        QTest::newRow("short digest") << markText("4096", digest.substr(1)) << false;
        // Accepting one case only leaves a single spelling for each digest, which the byte
        // comparison in markLines() counts on.
        QTest::newRow("upper-case digest") << markText("4096", std::string(64, 'E')) << false;
        // Only the first line gets the new prefix, and that is enough for the whole mark to be
        // refused.
        QTest::newRow("another prefix") << "new-" + markText("1", digest).substr(4) << false;
        QTest::newRow("a line missing") << markText("1", digest).substr(14) << false;
        QTest::newRow("no last LF") << markText("1", digest).substr(0, 100) << false;
    }

    void markLines()
    {
        QFETCH(std::string, text);
        QFETCH(bool, taken);
        std::string_view rest = text;
        vault::FileMark mark;
        QCOMPARE(vault::takeMarkLines(rest, "old-", mark), taken);
        // After a refusal nothing is asked of mark or rest.
        if (!taken)
            return;
        // All four lines are consumed, the last line feed included, so whatever follows a mark can
        // be read from there.
        QVERIFY(rest.empty());
        std::string written;
        vault::appendMarkLines(written, "old-", mark);
        QCOMPARE(written, text);
    }

    // A mark names a file by its place and its first bytes, or by those bytes alone.
    void fileMarks_data()
    {
        QTest::addColumn<QString>("since");
        QTest::addColumn<bool>("byPlaceAndBytes");
        QTest::addColumn<bool>("byBytes");
        QTest::newRow("unchanged") << "" << true << true;
        // The mark covers 11 bytes and the grown file has 17, of which the first 11 are the same.
        // This row also needs dir.write to keep the file in place, not swap in a new one.
        QTest::newRow("grown past the mark") << "append" << true << true;
        QTest::newRow("a byte changed") << "change" << false << false;
        QTest::newRow("shorter") << "truncate" << false << false;
        // The copy is another file with the same bytes, so the place no longer fits but the bytes
        // do.
        QTest::newRow("a copy renamed over it") << "copy" << false << true;
    }

    void fileMarks()
    {
        QFETCH(QString, since);
        QFETCH(bool, byPlaceAndBytes);
        QFETCH(bool, byBytes);
        TempDir dir;
        dir.write("Passwords", "alpha\nbeta\n");
        const vault::FileMark mark = markOf(dir, "Passwords");
        // "alpha" and "beta" with their line feeds are 6 + 5 bytes.
        QCOMPARE(mark.length, off_t(11));
        if (since == "append")
            dir.write("Passwords", "alpha\nbeta\ngamma\n");
        else if (since == "change")
            dir.write("Passwords", "alpha\nbetA\n");
        else if (since == "truncate")
            dir.write("Passwords", "alpha\n");
        else if (since == "copy")
            dir.write("copy", "alpha\nbeta\n"), std::filesystem::rename(dir.file("copy"), dir.file("Passwords"));
        // Opened after the change, so the descriptor and the fstat result both belong to the file
        // that now has the name.
        const int fd = ::open(dir.file("Passwords").c_str(), O_RDONLY);
        struct stat info {};
        QCOMPARE(::fstat(fd, &info), 0);
        bool same = false;
        // The return value tells only whether the check could be made; a file that does not match
        // is no error, and the answer is in same.
        QVERIFY(!vault::fileHasMark(fd, info, mark, vault::MarkMatch::PlaceAndBytes, same));
        QCOMPARE(same, byPlaceAndBytes);
        QVERIFY(!vault::fileHasMark(fd, info, mark, vault::MarkMatch::BytesOnly, same));
        QCOMPARE(same, byBytes);
        ::close(fd);
    }

    // A reader's mark stands for the file only while nothing about it changed.
    void readMarks_data()
    {
        QTest::addColumn<QString>("since");
        QTest::addColumn<bool>("asRead");
        QTest::newRow("unchanged") << "" << true;
        QTest::newRow("grown") << "append" << false;
        // Setting the modification time back still moves the inode's change time, which utimensat
        // cannot set, so size and modification time are not enough to tell.
        QTest::newRow("rewritten, same size and modification time") << "rewrite" << false;
        QTest::newRow("a copy renamed over it") << "copy" << false;
    }

    void readMarks()
    {
        QFETCH(QString, since);
        QFETCH(bool, asRead);
        TempDir dir;
        dir.write("Passwords", "alpha\nbeta\n");
        struct stat info {};
        QCOMPARE(::stat(dir.file("Passwords").c_str(), &info), 0);
        // The digest is made up and not the file's own. That does no harm here, as stillAsRead
        // gets only the mark and a stat result and so cannot compare bytes.
        const vault::ReadMark read = vault::readMarkOf(info, 11, digest);
        QCOMPARE(read.mark.digest, digest);
        if (since == "append") {
            dir.write("Passwords", "alpha\nbeta\ngamma\n");
        } else if (since == "rewrite") {
            dir.write("Passwords", "alpha\nbetA\n");
            const timespec times[2] = {read.modified, read.modified};
            QCOMPARE(::utimensat(AT_FDCWD, dir.file("Passwords").c_str(), times, 0), 0);
        } else if (since == "copy") {
            dir.write("copy", "alpha\nbeta\n");
            // The copy is written while the first file still exists, so it has an inode of its
            // own, which the rename brings to this name.
            std::filesystem::rename(dir.file("copy"), dir.file("Passwords"));
        }
        // Overwrites info with the file's present state; read still holds the earlier one.
        QCOMPARE(::stat(dir.file("Passwords").c_str(), &info), 0);
        QCOMPARE(vault::stillAsRead(read, info), asRead);
    }

    // A step record by its name: absent, read whole, or damaged past its bound.
    void stepRecords_data()
    {
        QTest::addColumn<std::string>("name");
        QTest::addColumn<std::string>("content"); // "<none>": no file
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("damaged");
        const std::string change(vault::changeRecordName), append(vault::appendRecordName);
        QTest::newRow("no change record") << change << std::string("<none>") << false << false;
        QTest::newRow("a change record") << change << std::string(64, 'c') << true << false;
        QTest::newRow("an append record") << append << std::string(64, 'a') << true << false;
        // The bound of 64 is inclusive: the 64 bytes of the rows above are read whole, and one
        // byte more counts as damage.
        QTest::newRow("an append record past its bound") << append << std::string(65, 'a') << true << true;
    }

    void stepRecords()
    {
        QFETCH(std::string, name);
        QFETCH(std::string, content);
        QFETCH(bool, present);
        QFETCH(bool, damaged);
        TempDir dir;
        if (content != "<none>")
            dir.write(name, content);
        // The caller chooses the error that stands for damage, and the same one is passed for both
        // record names.
        const std::error_code mark = make_error_code(vault::Error::AppendRecordDamaged);
        const vault::StepRecord record = vault::readStepRecord(dir.directory(), name, 64, mark);
        QCOMPARE(record.present, present);
        QCOMPARE(record.error == mark, damaged);
        // A whole record must come with no error of any kind, not merely without the damage error.
        QCOMPARE(!record.error && present, present && !damaged);
        if (present && !damaged)
            QCOMPARE(record.content, content);
        if (present) {
            // A damaged record is removed like a whole one.
            QVERIFY(!vault::removeStepRecord(dir.directory(), name));
            QVERIFY(!dir.exists(name));
        }
    }
};

// No application object is made, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestIdentity)
#include "test_identity.moc"
