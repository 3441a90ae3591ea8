#include "support/record_text.h"
#include "support/temp_dir.h"
#include "vault/codec.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include <QTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

using Outcome = vault::StoreRead::Outcome;
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(std::string)

namespace {

const vault::VaultKey key = vault::Derive_Key("Passw0rd!", "abc123|^");
const std::string salt = "|0123456789abcdefghijklmnopqrstuvwxyz^_|";

std::string record(const std::string& service, const vault::VaultKey& with = key)
{
    return *vault::Encode_Record(with, salt, service, "login", "password");
}

std::string hexOf(const std::string& bytes)
{
    std::string out;
    vault::Append_Hex(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return out;
}

// The record with one hex digit of its record text changed, `at` digits into the
// piece after the `separators`-th separator.
std::string changedDigit(int separators, std::ptrdiff_t at)
{
    std::string text = recordText(record("mail"));
    std::size_t position = 0;
    for (int i = 0; i < separators; ++i)
        position = text.find(vault::Record_Separator, position) + vault::Record_Separator.size();
    char& digit = at < 0 ? text[text.size() + std::size_t(at)] : text[position + std::size_t(at)];
    digit = digit == '0' ? '1' : '0';
    return entryRecord(text);
}

// Appends `line` in a child process whose files may not grow past `limit` bytes;
// returns whether the child saw the append succeed.
bool appendUnderLimit(const TempDir& dir, const std::string& line, rlim_t limit)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        ::_exit(vault::Append_Record(dir.directory(), line) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void reads_data()
    {
        QTest::addColumn<std::string>("content");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QStringList>("services");
        const std::string a = record("alpha");
        const std::string b = record("beta");
        const std::string high = recordText(a);
        QTest::newRow("empty file") << std::string() << Outcome::Ok << QStringList();
        QTest::newRow("two lines") << a + "\n" + b + "\n" << Outcome::Ok << QStringList({"alpha", "beta"});
        QTest::newRow("last line without LF") << a + "\n" + b << Outcome::Ok << QStringList({"alpha"});
        QTest::newRow("odd hex") << a.substr(1) + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("non-hex") << "g" + a.substr(1) + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("upper-case hex still reads") << QByteArray::fromStdString(a).toUpper().toStdString() + "\n"
                                                    << Outcome::Ok << QStringList({"alpha"});
        QTest::newRow("bad Base64") << hexOf("QQ=A") + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("Base64 with a line break") << hexOf("QUJD\nREVG") + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("byte above 0x7F") << entryRecord(high + "\x80") + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("missing separator") << entryRecord(high.substr(0, high.rfind(vault::Record_Separator))) + "\n"
                                           << Outcome::Damaged << QStringList();
        QTest::newRow("changed nonce digit") << changedDigit(1, 5) + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("changed ciphertext digit") << changedDigit(2, 3) + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("changed tag digit") << changedDigit(2, -1) + "\n" << Outcome::Damaged << QStringList();
        QTest::newRow("another vault key") << a + "\n" + record("x", vault::Derive_Key("other", salt)) + "\n"
                                           << Outcome::Damaged << QStringList();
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
        const vault::StoreRead read = vault::Read_Records(dir.directory(), key);
        QCOMPARE(read.outcome, outcome);
        QStringList names;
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
        for (int i = 0; i < 3000; ++i) // well over one read chunk
            content += record("service-" + std::to_string(i)) + "\n";
        dir.write("Passwords", content);
        const vault::StoreRead read = vault::Read_Records(dir.directory(), key);
        QCOMPARE(read.outcome, Outcome::Ok);
        QCOMPARE(read.entries.size(), std::size_t{3000});
        QCOMPARE(std::string_view(read.entries[2999][0].data(), read.entries[2999][0].size()),
                 std::string_view("service-2999"));
    }

    void storeThatIsNotARegularFileIsUnreadable()
    {
        TempDir dir;
        std::filesystem::create_symlink("/dev/zero", dir.file("Passwords"));
        QCOMPARE(vault::Read_Records(dir.directory(), key).outcome, Outcome::Unreadable);
        TempDir missing;
        QCOMPARE(vault::Read_Records(missing.directory(), key).outcome, Outcome::Unreadable);
    }

    void appendAddsOneLineToAPrivateFile()
    {
        TempDir dir;
        const std::string a = record("alpha");
        QVERIFY(!vault::Append_Record(dir.directory(), a));
        QCOMPARE(dir.read("Passwords"), a + "\n");
        QCOMPARE(dir.mode("Passwords"), 0600u);
        QVERIFY(!vault::Append_Record(dir.directory(), a));
        QCOMPARE(dir.read("Passwords"), a + "\n" + a + "\n");
    }

    void failedAppendLeavesTheStoreAsItWas_data()
    {
        QTest::addColumn<int>("room"); // bytes the child may still add
        QTest::newRow("no room") << 0;
        QTest::newRow("torn record") << 100;
        QTest::newRow("all but the LF") << -1;
    }

    void failedAppendLeavesTheStoreAsItWas()
    {
        QFETCH(int, room);
        TempDir dir;
        const std::string before = record("alpha") + "\n";
        dir.write("Passwords", before);
        const std::string line = record("beta");
        const rlim_t limit = before.size() + std::size_t(room < 0 ? line.size() : std::size_t(room));
        QVERIFY(!appendUnderLimit(dir, line, limit));
        QCOMPARE(dir.read("Passwords"), before);
    }

    void ensureStoreCreatesButNeverChanges()
    {
        TempDir dir;
        QVERIFY(!vault::Ensure_Store(dir.directory()));
        QCOMPARE(dir.read("Passwords"), std::string());
        QCOMPARE(dir.mode("Passwords"), 0600u);
        QCOMPARE(vault::Inspect_Store(dir.directory()).kind, vault::StoreState::Kind::Empty);
        dir.write("Passwords", "abc\n");
        QVERIFY(!vault::Ensure_Store(dir.directory()));
        QCOMPARE(dir.read("Passwords"), std::string("abc\n"));
        QCOMPARE(vault::Inspect_Store(dir.directory()).kind, vault::StoreState::Kind::HasContent);
    }
};

QTEST_APPLESS_MAIN(TestStore)
#include "test_store.moc"
