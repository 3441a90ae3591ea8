/*
 * Exercises reading, scanning, appending to and preparing the "Passwords" store, with a temporary
 * directory for each case. Lines built with one shared key and salt are written directly or
 * through the append functions, then read back and compared as services, bytes or marks. Failures
 * are produced in forked children, because file-size limits and deaths by signal would otherwise
 * strike the test process itself. The parent waits for a child and only then examines what it left
 * on disk. Tests with a matching data slot run once per row, and the rows carry both the input and
 * the expected result.
 */
#include "files/errors.h"
#include "support/record_text.h"
#include "support/temp_dir.h"
#include "support/test_text.h"
#include "vault/key_file.h"
#include "vault/process.h"
#include "vault/removals.h"
#include "vault/store.h"

#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

using Outcome = vault::StoreRead::Outcome;
// QTest keeps column values as QVariants, so a type used in addColumn and QFETCH has to be known
// to Qt's metatype system. The same holds for the two declarations that follow.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(std::string)

enum class StoreKind { Missing, Empty, Content, LinkToContent, Directory, Fifo, DanglingLink };
Q_DECLARE_METATYPE(StoreKind)

namespace {

// Derived once, before any test runs, and shared by the writers and readers below. A record made
// with another key must be passed in explicitly through the second parameter of `record`.
const vault::VaultKey key = vault::deriveKey("Passw0rd!", "abc123|^");
const std::string salt = "|0123456789abcdefghijklmnopqrstuvwxyz^_|";

// Login and password are fixed, so a test can tell its records apart by service alone. The
// optional is dereferenced unchecked: encodeRecord returns nothing for a record beyond the size
// limit, so the service name must stay short.
std::string record(const std::string& service, const vault::VaultKey& with = key)
{
    return *vault::encodeRecord(with, salt, service, "login", "password");
}

// Appends `line` in a child process, protected as the program protects itself,
// whose files may not grow past `limit` bytes. Returns the child's exit status:
// 0 when the append succeeded, 1 when it failed with EFBIG; anything else (a
// death by SIGXFSZ included) is -1.
int appendUnderLimit(const TempDir& dir, const std::string& line, rlim_t limit)
{
    // The limit is set after the fork, so it binds the child alone and the parent can still write
    // its files. The child leaves through _exit, which skips the exit handlers and the buffered
    // output it inherited from the test.
    const pid_t child = ::fork();
    if (child == 0) {
        // Has to come before the append: protection ignores SIGXFSZ, and only then does a write
        // past the limit return EFBIG instead of killing the child.
        if (vault::protectProcess())
            ::_exit(2);
        const rlimit fileSize{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        // Three outcomes are kept apart: 0 for success, 1 for EFBIG, 3 for another error. The
        // parent folds 3, and the 2 from failed protection, into -1, so a test expecting 1 cannot
        // pass on an unrelated failure.
        const std::error_code error = vault::appendRecord(dir.directory(), line);
        ::_exit(!error ? 0 : error == std::errc::file_too_large ? 1 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // WIFEXITED is tested first because WEXITSTATUS means nothing for a child ended by a signal.
    return WIFEXITED(status) && WEXITSTATUS(status) <= 1 ? WEXITSTATUS(status) : -1;
}

// The store mark that "store_append" holds after an append of `lines` with
// `read`, by a child that dies (SIGXFSZ) at its first byte past the store's end.
std::string markOfACutAppend(const TempDir& dir, const std::vector<std::string>& lines, const vault::ReadMark& read)
{
    // The limit equals the store's present size, so overwriting is allowed and growing it is not.
    // It applies to "store_append" as well, so the store must be longer than that file or the
    // child would die while writing the mark.
    const rlim_t limit = std::filesystem::file_size(dir.file("Passwords"));
    const pid_t child = ::fork();
    if (child == 0) {
        // SIGXFSZ dumps core by default, so the core limit of zero keeps this intended death from
        // leaving a dump behind. The default action is set explicitly, since a fork inherits an
        // ignored signal.
        const rlimit fileSize{limit, limit}, noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        ::signal(SIGXFSZ, SIG_DFL);
        // The result is dropped because the child should not get past this call. If it does, it
        // exits normally and the parent returns "<not cut>", which matches no digest.
        static_cast<void>(vault::appendRecords(dir.directory(), lines, &read));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status) || !dir.exists("store_append"))
        return "<not cut>";
    const std::string record = dir.read("store_append");
    // "store-digest=" is 13 characters long, so `start` is the first character of the value, which
    // runs to the end of its line.
    const std::size_t start = record.find("store-digest=") + 13;
    return record.substr(start, record.find('\n', start) - start);
}

// Lists the services in store order. A read that is not Ok gives one marker text instead of an
// empty list, so a damaged store cannot be mistaken for an empty one in a comparison.
QStringList servicesIn(const TempDir& dir)
{
    const vault::StoreRead read = vault::readRecords(dir.directory(), key);
    if (read.outcome != Outcome::Ok)
        return {"<not readable>"};
    QStringList names;
    // The first piece of an entry is its service. It is converted by pointer and length, so the
    // result does not depend on a terminator.
    for (const auto& entry : read.entries)
        names << QString::fromLatin1(entry.front().data(), qsizetype(entry.front().size()));
    return names;
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    // Apart from the tail after the last LF, one bad line costs the whole read: the Damaged rows
    // expect no services, even where a good "alpha" line comes first.
    void reads_data()
    {
        QTest::addColumn<std::string>("content");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QStringList>("services");
        const std::string a = record("alpha");
        const std::string b = record("beta");
        // The record's inner text, which the rows below alter and wrap again with entryRecord. The
        // outer encoding stays valid that way, and the fault lies only in the text.
        const std::string high = recordText(a);
        QTest::newRow("empty file") << std::string() << Outcome::Ok << QStringList();
        QTest::newRow("two lines") << a + "\n" + b + "\n" << Outcome::Ok << QStringList({"alpha", "beta"});
        // "beta" is complete here but for its LF, and is still left out. The outcome stays Ok,
        // because an unfinished last line is not damage.
        QTest::newRow("last line without LF") << a + "\n" + b << Outcome::Ok << QStringList({"alpha"});
        // Dropping one digit from an even-length line leaves an odd count. The next row puts a "g"
        // in that digit's place, so its length is right and only the character is wrong.
        QTest::newRow("odd hex") << a.substr(1) + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("non-hex") << "g" + a.substr(1) + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("upper-case hex still reads") << QByteArray::fromStdString(a).toUpper().toStdString() + "\n"
                                                    << Outcome::Ok << QStringList({"alpha"});
        // Four characters, so the length is right for Base64, but the padding stands before a
        // letter.
        QTest::newRow("bad Base64") << hexOf("QQ=A") + "\n" << Outcome::Damaged << QStringList();
        // Both halves are valid Base64 groups, "ABC" and "DEF" when decoded, so the line break
        // alone must be what is refused.
        QTest::newRow("Base64 with a line break") << hexOf("QUJD\nREVG") + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("byte above 0x7F") << entryRecord(high + "\x80") + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("missing separator") << entryRecord(high.substr(0, high.rfind(vault::recordSeparator))) + "\n"
                                           << Outcome::Damaged << QStringList();
        // In this and the next two rows one digit is changed in an otherwise well-formed record,
        // so only the authentication of the ciphertext can expose it.
        QTest::newRow("changed nonce digit") << changedDigit(record("mail"), 1, 5) + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("changed ciphertext digit") << changedDigit(record("mail"), 2, 3) + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("changed tag digit") << changedDigit(record("mail"), 2, -1) + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("another vault key") << a + "\n" + record("x", vault::deriveKey("other", salt)) + "\n"
                                           << Outcome::Damaged << QStringList();
        // An empty line counts as a record that fails to decode. It is not skipped, neither
        // between records nor, as in the next row, at the end.
        QTest::newRow("blank line") << a + "\n\n" + b + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("doubled final LF") << a + "\n\n" << Outcome::Damaged << QStringList();
        QTest::newRow("CR before LF") << a + "\r\n" << Outcome::Damaged << QStringList();
    }

    void reads()
    {
        QFETCH(std::string, content);
        QFETCH(Outcome, outcome);
        QFETCH(QStringList, services);
        TempDir dir;
        dir.write("Passwords", content);
        const vault::StoreRead read = vault::readRecords(dir.directory(), key);
        QCOMPARE(read.outcome, outcome);
        QStringList names;
        // On a Damaged row this loop must not run at all, since the expected list is empty. On the
        // others it also checks that login and password come back in second and third place.
        for (const auto& entry : read.entries) {
            const QStringList pieces = pieceStrings(entry);
            QCOMPARE(pieces.mid(1), QStringList({"login", "password"}));
            names.append(pieces.front());
        }
        QCOMPARE(names, services);
    }

    void readsAcrossChunkBoundaries()
    {
        TempDir dir;
        std::string content;
        // Names grow from 9 to 12 characters, so line lengths are not all alike and chunk ends can
        // fall at differing places within a line.
        for (int i = 0; i < 3000; ++i) // well over one read chunk
            content += record("service-" + std::to_string(i)) + "\n";
        dir.write("Passwords", content);
        const vault::StoreRead read = vault::readRecords(dir.directory(), key);
        QCOMPARE(read.outcome, Outcome::Ok);
        QCOMPARE(read.entries.size(), std::size_t{3000});
        // The last entry is compared by content as well, since a line joined wrongly at a boundary
        // could leave the count right.
        QCOMPARE(std::string_view(read.entries[2999][0].data(), read.entries[2999][0].size()),
                 std::string_view("service-2999"));
    }

    // Any file of records is shown line by line as it is, undecoded, damaged lines
    // too, with the same numbers and tail the store's reader gives.
    void scanLinesShowsEveryLineAsItIs()
    {
        TempDir dir;
        const std::string a = record("alpha");
        const std::string b = record("beta");
        // Four lines end in LF, the blank third one included, and nine bytes follow the last LF.
        // Hence `lines` is 4 and `tailSize` is 9.
        const std::string content = a + "\nnot a record\n\n" + b + "\n" + a.substr(0, 9);
        dir.write("Passwords (copy)", content);
        std::filesystem::create_symlink("Passwords (copy)", dir.file("link"));
        for (const char* name : {"Passwords (copy)", "link"}) {
            std::vector<std::string> lines;
            // The number is put in front of the copied bytes, so a single comparison covers order,
            // numbering from 1 and content.
            const vault::StoreScan scan = vault::scanLines(dir.directory(), name, [&](const vault::RecordLine& line) {
                lines.emplace_back(std::to_string(line.number) + ":" + std::string(line.bytes));
                return true;
            });
            QVERIFY(!scan.error);
            QCOMPARE(scan.lines, std::size_t{4});
            QCOMPARE(scan.tailSize, std::size_t{9});
            QCOMPARE(lines, (std::vector<std::string>{"1:" + a, "2:not a record", "3:", "4:" + b}));
        }
        ::mkfifo(dir.file("fifo").c_str(), 0600);
        // Nobody writes to this FIFO, so an ordinary blocking open for reading would hang the test
        // here. The scan has to refuse it without waiting.
        const auto refused = vault::scanLines(dir.directory(), "fifo", [](const vault::RecordLine&) { return true; });
        QCOMPARE(refused.error, make_error_code(vault::Error::NotRegularFile));
    }

    void storeThatIsNotARegularFileIsUnreadable()
    {
        TempDir dir;
        // /dev/zero never ends and never yields an LF, so a reader that took it for a store would
        // not return.
        std::filesystem::create_symlink("/dev/zero", dir.file("Passwords"));
        QCOMPARE(vault::readRecords(dir.directory(), key).outcome, Outcome::Unreadable);
        // A store that is absent is reported as Unreadable, not as an empty store with outcome Ok.
        TempDir missing;
        QCOMPARE(vault::readRecords(missing.directory(), key).outcome, Outcome::Unreadable);
    }

    void appendAddsOneLineToAPrivateFile()
    {
        TempDir dir;
        const std::string a = record("alpha");
        QVERIFY(!vault::appendRecord(dir.directory(), a));
        QCOMPARE(dir.read("Passwords"), a + "\n");
        QCOMPARE(dir.mode("Passwords"), 0600u);
        // The same record again is added as a second line: an append does not look for duplicates.
        QVERIFY(!vault::appendRecord(dir.directory(), a));
        QCOMPARE(dir.read("Passwords"), a + "\n" + a + "\n");
    }

    void failedAppendLeavesTheStoreAsItWas_data()
    {
        QTest::addColumn<int>("room"); // bytes the child may still add
        QTest::newRow("no room") << 0;
        QTest::newRow("torn record") << 100;
        // The -1 is no byte count but a sign for "the length of the line". With that limit the
        // whole record fits and the write fails at the single LF after it.
        QTest::newRow("all but the LF") << -1;
    }

    void failedAppendLeavesTheStoreAsItWas()
    {
        QFETCH(int, room);
        TempDir dir;
        const std::string before = record("alpha") + "\n";
        dir.write("Passwords", before);
        const std::string line = record("beta");
        // The limit is on the file's total size, so it is counted from the existing content: with
        // a room of 100, the child may write 100 bytes past the end of the "alpha" line.
        const rlim_t limit = before.size() + std::size_t(room < 0 ? line.size() : std::size_t(room));
        QCOMPARE(appendUnderLimit(dir, line, limit), 1);
        QCOMPARE(dir.read("Passwords"), before);
    }

    // The scan's second reading gives the mark of the bytes up to the last LF and
    // the lines on the list of removals, by number.
    void markedScan_data()
    {
        QTest::addColumn<std::string>("tail");
        QTest::addColumn<bool>("listed");
        QTest::newRow("torn tail, a list") << record("delta").substr(0, 30) << true;
        QTest::newRow("no tail, a list") << std::string() << true;
        QTest::newRow("no list") << std::string() << false;
    }

    void markedScan()
    {
        QFETCH(std::string, tail);
        QFETCH(bool, listed);
        TempDir dir;
        const std::string gamma = record("gamma");
        const std::string lines = record("alpha") + "\nnot a record\n" + record("beta") + "\n" + gamma + "\n";
        dir.write("Passwords", lines + tail);
        // "omega" is on the list but not in the store, so it must not show up in the result.
        // `gamma` is kept in a variable because the removal and the stored line must come from the
        // same bytes.
        const std::unordered_set<std::string> removals
            = listed ? std::unordered_set<std::string>{vault::removalOf("not a record"), vault::removalOf(gamma),
                                                       vault::removalOf(record("omega"))}
                     : std::unordered_set<std::string>{};
        std::size_t visited = 0;
        // The count is at least 1 after the increment, so the visitor returns true each time and
        // the scan goes on to the end. The line that is no record is visited too, which makes
        // four.
        const vault::MarkedScan scan = vault::scanRecordsMarked(dir.directory(), key, removals, [&](const vault::StoreLine&) {
            return ++visited > 0;
        });
        QCOMPARE(visited, std::size_t{4});
        // `listed` must be set even when there are no removals. It is then an empty list, not an
        // absent one.
        QVERIFY(scan.mark && scan.listed);
        vault::FileMark expected;
        QVERIFY(!vault::markWholeFile(dir.directory(), "Passwords", expected));
        // With the tail gone from the file, a mark of the whole file covers just the complete
        // lines, which is what the scan's mark must equal.
        dir.write("Passwords", lines);
        QVERIFY(!vault::markWholeFile(dir.directory(), "Passwords", expected));
        QCOMPARE(scan.mark->mark.length, off_t(lines.size()));
        QCOMPARE(scan.mark->mark.digest, expected.digest);
        std::vector<std::size_t> numbers;
        for (const auto& [number, removal] : *scan.listed)
            numbers.push_back(number);
        QCOMPARE(numbers, listed ? (std::vector<std::size_t>{2, 4}) : std::vector<std::size_t>{});
    }

    // An append takes the store's mark from a scan's reading while the store is
    // as read, and digests it anew once it is not.
    void appendTakesTheReadMarkOnlyFromTheStoreAsRead_data()
    {
        QTest::addColumn<QString>("since");
        QTest::newRow("as read") << "";
        QTest::newRow("appended to") << "append";
        QTest::newRow("rewritten in place, same size, its source's time") << "rewrite";
    }

    void appendTakesTheReadMarkOnlyFromTheStoreAsRead()
    {
        QFETCH(QString, since);
        TempDir dir;
        dir.write("Passwords", record("alpha") + "\n" + record("beta") + "\n");
        vault::MarkedScan scan = vault::scanRecordsMarked(dir.directory(), key, {}, [](const vault::StoreLine&) { return true; });
        QVERIFY(scan.mark);
        const std::string asRead = scan.mark->mark.digest;
        // The true digest is saved first, then replaced by 64 zeros. If the zeros turn up in
        // "store_append", the append used the mark it was given; a real digest there means it read
        // the store again.
        scan.mark->mark.digest = std::string(64, '0'); // shows where the record's mark came from
        if (since == "append") {
            QVERIFY(!vault::appendRecord(dir.directory(), record("gamma")));
        } else if (since == "rewrite") {
            std::string content = dir.read("Passwords");
            // One character near the start is swapped for another, so the content differs while
            // the size stays the same.
            content[5] = content[5] == 'a' ? 'b' : 'a';
            const int fd = ::open(dir.file("Passwords").c_str(), O_WRONLY);
            QCOMPARE(::pwrite(fd, content.data(), content.size(), 0), ssize_t(content.size()));
            // Setting the modification time back to the one the scan saw makes size and time both
            // agree with the reading. The row passes only if the append looks at more than those
            // two.
            const timespec times[2] = {scan.mark->modified, scan.mark->modified};
            QCOMPARE(::futimens(fd, times), 0);
            ::close(fd);
        }
        vault::FileMark now;
        // Taken after the change and before the append, so it is the digest a fresh reading of the
        // store must give.
        QVERIFY(!vault::markWholeFile(dir.directory(), "Passwords", now));
        QCOMPARE(markOfACutAppend(dir, {record("delta"), record("epsilon")}, *scan.mark),
                 since.isEmpty() ? scan.mark->mark.digest : now.digest);
        // Guards the changed rows against passing for nothing: had the change left the digest
        // alike, the comparison above would prove little.
        QVERIFY(since.isEmpty() || now.digest != asRead);
    }

    // What follows the last LF is a save cut short: never an entry. A new line
    // starts where it starts, and on failure every byte of it is put back.
    void appendStartsOnALineBoundary_data()
    {
        QTest::addColumn<std::string>("lines");
        QTest::addColumn<std::string>("tail");
        const std::string alpha = record("alpha") + "\n";
        // Under another salt, so that no byte of the tail matches the new line's at its place.
        const std::string beta = *vault::encodeRecord(key, std::string(40, '~'), "beta", "login", "password");
        QTest::newRow("torn record") << alpha << beta.substr(0, 50);
        QTest::newRow("whole record without its LF") << alpha << beta;
        // The new line covers only part of this tail, so what remains beyond its LF has to be cut
        // off.
        QTest::newRow("tail longer than the new line") << alpha << beta + beta;
        QTest::newRow("tail alone") << std::string() << beta.substr(0, 7);
        QTest::newRow("no tail") << alpha << std::string();
    }

    void appendStartsOnALineBoundary()
    {
        QFETCH(std::string, lines);
        QFETCH(std::string, tail);
        TempDir dir;
        dir.write("Passwords", lines + tail);
        const std::string gamma = record("gamma");
        // The new line begins where the tail does, so at most ten of its bytes fit. With the
        // 50-byte tail, 40 bytes lie beyond the limit, where the child cannot write; they survive
        // only if the append leaves them in place until the new line is complete.
        QCOMPARE(appendUnderLimit(dir, gamma, lines.size() + 10), 1); // no room: every byte is put back
        QCOMPARE(dir.read("Passwords"), lines + tail);
        QVERIFY(!vault::appendRecords(dir.directory(), {})); // nothing to add changes nothing
        QCOMPARE(dir.read("Passwords"), lines + tail);
        QVERIFY(!vault::appendRecord(dir.directory(), gamma));
        // On success nothing of the tail remains, not even when it was a whole record lacking just
        // its LF.
        QCOMPARE(dir.read("Passwords"), lines + gamma + "\n");
        QCOMPARE(servicesIn(dir), (lines.empty() ? QStringList{"gamma"} : QStringList{"alpha", "gamma"}));
    }

    // A second process never interleaves with an append, nor undoes what another
    // appended: appends hold an exclusive lock on the store.
    void appendWaitsForTheStoreLock()
    {
        TempDir dir;
        dir.write("Passwords", "");
        // A flock belongs to the open file description, and LOCK_EX needs no write access. The
        // child inherits this descriptor, but an append that opens the store itself gets a
        // description of its own and so must wait.
        vault::Descriptor held(::open(dir.file("Passwords").c_str(), O_RDONLY));
        QCOMPARE(::flock(held.get(), LOCK_EX), 0);
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(vault::appendRecord(dir.directory(), record("alpha")) ? 1 : 0);
        int status = 0;
        for (int i = 0; i < 20; ++i) { // a fifth of a second for an append that does not wait
            // With WNOHANG, 0 means the child is still running. Twenty rounds of 10 ms make the
            // 0.2 seconds it must stay blocked.
            QCOMPARE(::waitpid(child, &status, WNOHANG), 0);
            ::usleep(10'000);
        }
        QCOMPARE(dir.read("Passwords"), std::string());
        // Unlocking explicitly frees the lock even though the child still holds a copy of the
        // descriptor. The waitpid that follows blocks until the append is done.
        QCOMPARE(::flock(held.get(), LOCK_UN), 0);
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QCOMPARE(servicesIn(dir), QStringList{"alpha"});
    }

    // Processes appending at once, some of them failing for lack of room: every
    // append reported as done is in the store, every failed one is not, and the
    // store reads whole.
    void concurrentAppendsKeepEveryConfirmedRecord()
    {
        TempDir dir;
        const std::string sample = record("p0-00") + "\n";
        constexpr int processes = 4;
        constexpr int appends = 30;
        // Holds the read end of each child's pipe. The parent reads only after all the forks,
        // which cannot stall a child: 30 reports of 6 bytes are 180 bytes, far less than a pipe
        // holds.
        int results[processes];
        pid_t children[processes];
        for (int p = 0; p < processes; ++p) {
            int pipeEnds[2];
            QCOMPARE(::pipe(pipeEnds), 0);
            children[p] = ::fork();
            if (children[p] == 0) {
                ::close(pipeEnds[0]);
                // Without it, children 1 and 3 would be killed by SIGXFSZ at their limit instead
                // of getting an error and going on.
                static_cast<void>(vault::protectProcess());
                if (p % 2 == 1) { // these run out of room halfway through
                    // Service names are all five characters long, so each line is as long as the
                    // sample. The limit is 4 * 30 / 2 = 60 lines: an odd child's append succeeds
                    // while its line ends within the first 60 and fails after that, whereas even
                    // children go on.
                    const rlim_t limit = sample.size() * processes * appends / 2;
                    const rlimit fileSize{limit, limit};
                    ::setrlimit(RLIMIT_FSIZE, &fileSize);
                }
                for (int i = 0; i < appends; ++i) {
                    char service[16];
                    std::snprintf(service, sizeof service, "p%d-%02d", p, i);
                    // A name is reported only after its append returned no error. The extra byte
                    // sends the terminating NUL, which separates the names in the pipe.
                    if (!vault::appendRecord(dir.directory(), record(service))
                        && ::write(pipeEnds[1], service, std::strlen(service) + 1) < 0)
                        ::_exit(3); // a confirmation that could not be reported
                }
                ::_exit(0);
            }
            ::close(pipeEnds[1]);
            // The parent has closed its write end by now, before the next fork. If a later child
            // inherited it, the read loop below would not see the end of this pipe until that
            // child had exited.
            results[p] = pipeEnds[0];
        }
        QStringList confirmed;
        for (int p = 0; p < processes; ++p) {
            std::string reported;
            char buffer[4096];
            for (ssize_t n; (n = ::read(results[p], buffer, sizeof buffer)) > 0;)
                reported.append(buffer, std::size_t(n));
            ::close(results[p]);
            for (const QString& name : QString::fromStdString(reported).split(QChar(0), Qt::SkipEmptyParts))
                confirmed << name;
            int status = 0;
            QCOMPARE(::waitpid(children[p], &status, 0), children[p]);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        QStringList stored = servicesIn(dir);
        QVERIFY(confirmed.size() > processes * appends / 2); // some failed, most did not
        QVERIFY(confirmed.size() < processes * appends);
        // The order in the store depends on how the processes interleaved, so both lists are
        // sorted. Comparing whole lists also catches a record stored twice.
        stored.sort();
        confirmed.sort();
        QCOMPARE(stored, confirmed);
    }

    // The writer refuses what the reader would refuse: the longest record reads
    // back, one more character is not written, and a line longer than any record
    // fails the whole read with no entries.
    void recordSizeLimit()
    {
        // A salt of even length makes the record text a whole number of Base64 groups.
        const std::string evenSalt(40, 's');
        // Each password character adds 16/3 record bytes: two hex digits, then Base64, then hex.
        std::size_t longest = (vault::maxRecordSize - vault::recordSize(evenSalt.size(), 1, 1, 0)) * 3 / 16;
        // The estimate may come out low through integer rounding, so the loop climbs one character
        // at a time to the last length that fits.
        while (vault::recordSize(evenSalt.size(), 1, 1, longest + 1) <= vault::maxRecordSize)
            ++longest;
        QCOMPARE(vault::recordSize(evenSalt.size(), 1, 1, longest), vault::maxRecordSize);
        QVERIFY(vault::recordSize(evenSalt.size(), 1, 1, longest + 1) > vault::maxRecordSize);
        // encodeRecord returns an empty optional one character past the limit, so such a record
        // never reaches an append.
        QVERIFY(!vault::encodeRecord(key, evenSalt, "s", "l", std::string(longest + 1, 'p')));

        TempDir dir;
        const std::optional<std::string> atLimit = vault::encodeRecord(key, evenSalt, "s", "l", std::string(longest, 'p'));
        QVERIFY(atLimit);
        QCOMPARE(atLimit->size(), vault::maxRecordSize);
        QVERIFY(!vault::appendRecord(dir.directory(), record("alpha")));
        QVERIFY(!vault::appendRecord(dir.directory(), *atLimit));
        {
            const vault::StoreRead read = vault::readRecords(dir.directory(), key);
            QCOMPARE(read.outcome, Outcome::Ok);
            QCOMPARE(read.entries.size(), std::size_t{2});
            // Entry 1 is the record at the limit and piece 2 its password, so nothing was cut off
            // on the way.
            QCOMPARE(read.entries[1][2].size(), longest);
        }
        const std::string before = dir.read("Passwords");
        // One more hex digit makes the line a byte too long. The append checks this itself,
        // whatever encodeRecord would have allowed.
        QCOMPARE(vault::appendRecord(dir.directory(), *atLimit + "0"), make_error_code(vault::Error::RecordTooLong));
        QCOMPARE(dir.read("Passwords").size(), before.size());

        // The long line has no LF. A shorter tail would merely be ignored, but one beyond the
        // record limit makes the store Unreadable, and the good "alpha" before it is not returned
        // either.
        dir.write("Passwords", record("alpha") + "\n" + std::string(vault::maxRecordSize + 1, 'a'));
        const vault::StoreRead tooLong = vault::readRecords(dir.directory(), key);
        QCOMPARE(tooLong.outcome, Outcome::Unreadable);
        QVERIFY(tooLong.entries.empty());
    }

    void recordSizeIsExact()
    {
        // Salts of 40, 41 and 42 give each remainder modulo 3, and fields of 0 to 3 characters
        // shift the lengths further, so the Base64 padding varies. Zero also covers an empty
        // service and password.
        for (std::size_t saltSize : {40u, 41u, 42u, 100u})
            for (std::size_t fields : {0u, 1u, 2u, 3u, 100u}) {
                const std::string salt(saltSize, 'x');
                const auto made = vault::encodeRecord(key, salt, std::string(fields, 'a'), "b", std::string(fields * 2, 'c'));
                QVERIFY(made);
                QCOMPARE(made->size(), vault::recordSize(saltSize, fields, 1, fields * 2));
            }
    }

    // Registration needs an empty store, but nothing saved is lost on the way:
    // content is kept as a backup copy, and what is no regular file is left alone.
    void prepareEmptyStore_data()
    {
        QTest::addColumn<StoreKind>("store");
        // Zero stands for success and is tested as false below, so an expected vault::Error must
        // have a nonzero value.
        QTest::addColumn<int>("error"); // 0, or the vault::Error expected
        QTest::addColumn<bool>("backup");
        QTest::newRow("missing") << StoreKind::Missing << 0 << false;
        QTest::newRow("empty") << StoreKind::Empty << 0 << false;
        QTest::newRow("content") << StoreKind::Content << 0 << true;
        QTest::newRow("link to content") << StoreKind::LinkToContent << 0 << true;
        QTest::newRow("directory") << StoreKind::Directory << int(vault::Error::NotRegularFile) << false;
        QTest::newRow("FIFO") << StoreKind::Fifo << int(vault::Error::NotRegularFile) << false;
        QTest::newRow("dangling link") << StoreKind::DanglingLink << int(vault::Error::DanglingLink) << false;
    }

    void prepareEmptyStore()
    {
        QFETCH(StoreKind, store);
        QFETCH(int, error);
        QFETCH(bool, backup);
        TempDir dir;
        const std::string content = record("alpha") + "\n";
        switch (store) {
        case StoreKind::Missing: break;
        case StoreKind::Empty: dir.write("Passwords", ""); break;
        case StoreKind::Content: dir.write("Passwords", content); break;
        case StoreKind::LinkToContent:
            dir.write("elsewhere", content);
            std::filesystem::create_symlink("elsewhere", dir.file("Passwords"));
            break;
        case StoreKind::Directory: std::filesystem::create_directory(dir.file("Passwords")); break;
        case StoreKind::Fifo: QCOMPARE(::mkfifo(dir.file("Passwords").c_str(), 0600), 0); break;
        case StoreKind::DanglingLink: std::filesystem::create_symlink("gone", dir.file("Passwords")); break;
        }

        const vault::StorePreparation prepared = vault::prepareEmptyStore(dir.directory());
        if (error) {
            QCOMPARE(prepared.error, make_error_code(vault::Error(error)));
            // symlink_status looks at the entry itself without following it, so this shows that no
            // regular file has replaced the directory, FIFO or link. The check on "gone" shows
            // that nothing was created through the dangling link.
            QVERIFY(!std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file("Passwords"))));
            QVERIFY(!dir.exists("gone"));
            return;
        }
        QVERIFY2(!prepared.error, prepared.error.message().c_str());
        // A linked store stays linked: the file it leads to is the store.
        QCOMPARE(std::filesystem::is_symlink(dir.file("Passwords")), store == StoreKind::LinkToContent);
        QCOMPARE(dir.read("Passwords"), std::string());
        QCOMPARE(dir.mode("Passwords"), 0600u);
        // A backup is named only when there was content to keep; a missing or empty store yields
        // none.
        QCOMPARE(bool(prepared.backup), backup);
        if (backup) {
            QCOMPARE(dir.read(*prepared.backup), content);
            // For a linked store the backup must be a real file with the old content. A copy of
            // the link would lead to the store that has just been emptied.
            QVERIFY(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file(*prepared.backup))));
        }
    }

    void ensureStoreCreatesButNeverChanges()
    {
        TempDir dir;
        QVERIFY(!vault::ensureStore(dir.directory()));
        QCOMPARE(dir.read("Passwords"), std::string());
        QCOMPARE(dir.mode("Passwords"), 0600u);
        QCOMPARE(vault::inspectStore(dir.directory()).kind, vault::StoreState::Kind::Empty);
        // This text is no valid record, yet it is left untouched and reported as HasContent:
        // neither call depends on the content being readable.
        dir.write("Passwords", "abc\n");
        QVERIFY(!vault::ensureStore(dir.directory()));
        QCOMPARE(dir.read("Passwords"), std::string("abc\n"));
        QCOMPARE(vault::inspectStore(dir.directory()).kind, vault::StoreState::Kind::HasContent);
    }
};

// Runs the slots without creating an application object. The moc output is included after the
// class because Q_OBJECT is used in a source file, not a header.
QTEST_APPLESS_MAIN(TestStore)
#include "test_store.moc"
