// The command-line companion, run as a separate program on real files, and
// proven against the real KeePassXC.

#include "cli/csv.h"
#include "registration/master_rules.h"
#include "support/raw_sealer.h"
#include "support/record_text.h"
#include "support/temp_dir.h"
#include "support/test_text.h"
#include "vault/charset.h"
#include "vault/entry_rules.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

// Lets std::string be a column type of the data-driven tests below.
Q_DECLARE_METATYPE(std::string)

namespace {

// Both ways of building a store use this password and companion sends it by default, so a test
// names a password only when it wants the wrong one.
const std::string master = "Master#1";

struct Run {
    // Stays -1 when the program did not start, ran out of time or was killed by a signal. No exit
    // code is negative, so such a run cannot pass a status check.
    int status = -1;
    QString out;
    QString err;
};

// Runs a program in `directory` with `input` on its standard input.
Run runIn(const std::filesystem::path& directory, const QString& program, const QStringList& arguments,
          const QByteArray& input = {})
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(directory.string()));
    process.start(program, arguments);
    // The input is queued and the channel closes once it is written, so the program sees end of
    // file after the last byte and cannot hang waiting for more. This is also how a missing second
    // line is tested.
    process.write(input);
    process.closeWriteChannel();
    Run run;
    // The limit is two minutes. waitForFinished also moves the queued input and the output, since
    // no event loop runs here. A crash is kept apart from a normal exit, because its exit code
    // would mean nothing.
    if (process.waitForFinished(120'000) && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The companion with the master password on its standard input, then `more`.
Run companion(const TempDir& dir, QStringList arguments, const std::string& password = master, const std::string& more = {})
{
    arguments << "--password-stdin";
    // The master password takes the first line. Whatever a command reads next, such as the
    // password of a new entry, follows in `more`, which has to bring its own line break.
    return runIn(dir.path(), PASSWORD_MANAGER_CLI, arguments, QByteArray::fromStdString(password + "\n" + more));
}

// keepassxc-cli, answering every password prompt with the database password.
Run keepass(const TempDir& dir, const QStringList& arguments, int prompts = 1)
{
    // The number of prompts depends on the command: creating a database or importing into a new
    // one asks for the password twice, opening an existing one asks once.
    return runIn(dir.path(), "keepassxc-cli", arguments, QByteArray("db-password\n").repeated(prompts));
}

// The comparison covers all three fields, so whole stores can be compared as vectors, which checks
// the order of the entries too.
struct Entry {
    std::string service, login, password;
    bool operator==(const Entry&) const = default;
};

// Returns one store line without its line break. The result is dereferenced at once, so the fields
// must be ones encodeRecord accepts. The salt is fresh unless a test passes a fixed one.
std::string record(const vault::VaultKey& key, const Entry& entry, const std::string& salt = vault::makeSalt())
{
    return *vault::encodeRecord(key, salt, entry.service, entry.login, entry.password);
}

// Writes the key file and then gets the key back through checkMaster, the way stored() does later.
// value() throws if the password is refused, so a broken setup stops the test at once.
vault::VaultKey registered(const TempDir& dir)
{
    static_cast<void>(vault::createKeyFile(dir.directory(), master));
    return vault::checkMaster(dir.directory(), master).key.value();
}

// Builds the store with the vault's own functions. Tests that should not depend on that writer use
// writeRawStore instead. The directory gets its key file here, so it has to be called once, before
// the companion runs.
void writeStore(const TempDir& dir, const std::vector<Entry>& entries)
{
    const vault::VaultKey key = registered(dir);
    std::string store;
    for (const Entry& entry : entries)
        store += record(key, entry) + "\n";
    dir.write("Passwords", store);
}

// What the program's own reader finds in the store.
std::vector<Entry> stored(const TempDir& dir)
{
    // Derives the key again from the files on disk instead of keeping it from the setup, so a
    // command that damaged the key file would be noticed here too.
    const vault::StoreRead read = vault::readRecords(dir.directory(), vault::checkMaster(dir.directory(), master).key.value());
    std::vector<Entry> entries;
    // The three pieces are service, login and password. Each string is built from pointer and
    // size, so its length does not depend on a terminator.
    for (const auto& pieces : read.entries)
        entries.push_back({std::string(pieces[0].data(), pieces[0].size()), std::string(pieces[1].data(), pieces[1].size()),
                           std::string(pieces[2].data(), pieces[2].size())});
    return entries;
}

// Each row aims at one way to lose data: record separators, CSV quotes and commas, XML markup
// including text that already looks escaped, spaces at the ends, tabs, and fields thousands of
// characters long. The service names are all different, because the KeePassXC test looks entries
// up by name.
const std::vector<Entry> awkward = {
    {"pipe|one", "user||name", "p||w|"},
    {"quote\"d", "\"login\"", "pa\"ss"},
    {"comma,s", "a,b", ",,"},
    {"lt<gt>amp&", "<x>&y", "&amp;<"},
    {"  spaced  ", "  login  ", "  pass  "},
    {"tab\tand'", "'", "a\tb'"},
    {"long", std::string(2000, 'L'), std::string(5000, 'P') + "#end"},
};

// What a bad-input row does to the directory or the run before the command.
enum class CliFault { None, WrongPassword, CyrillicPassword, NoKey, KeyDirectory, Locked, Full };

// Puts a bad-input row's damage to the directory in place.
void damageDirectory(const TempDir& dir, CliFault fault)
{
    // Only the two faults of the key file are handled here; the others act during the run, in
    // runWithFault. Call this before taking the snapshot, so the damage counts as the state that
    // must stay unchanged.
    if (fault == CliFault::NoKey)
        std::filesystem::remove(dir.file("Key"));
    // Something named Key still exists, but it is not a regular file, which needs a different
    // message from a missing file.
    if (fault == CliFault::KeyDirectory) {
        std::filesystem::remove(dir.file("Key"));
        std::filesystem::create_directory(dir.file("Key"));
    }
}

// Runs the companion as a bad-input row asks; `more` follows the master password on standard input.
Run runWithFault(const TempDir& dir, const QStringList& arguments, CliFault fault, const std::string& more = {})
{
    // The lock a running program holds on its directory, held by this test meanwhile.
    vault::Descriptor lock(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
    // flock ties the lock to this open descriptor, so the companion, which opens the directory
    // itself, is refused. If the test cannot get the lock, the default Run with status -1 makes
    // the row fail instead of testing an unlocked directory.
    if (fault == CliFault::Locked && ::flock(lock.get(), LOCK_EX) != 0)
        return {};
    // "Master#2" has only allowed characters but is not the password, while the Cyrillic one is
    // refused for its characters. Both end with status 3, with different messages.
    const std::string password = fault == CliFault::WrongPassword    ? "Master#2"
                                 : fault == CliFault::CyrillicPassword ? "Пароль#1"
                                                                       : master;
    // prlimit caps the size of any file the program writes at the store's size plus 100 bytes. An
    // appended record is longer than that, and so is the growth from a 300-letter login, so the
    // write fails part of the way while the disk has plenty of room.
    if (fault == CliFault::Full) // the store may grow by less than a new record
        return runIn(dir.path(), "prlimit", QStringList{"--fsize=" + QString::number(dir.read("Passwords").size() + 100),
                                                        PASSWORD_MANAGER_CLI} + arguments + QStringList{"--password-stdin"},
                     QByteArray::fromStdString(master + "\n" + more));
    return companion(dir, arguments, password, more);
}

// A store written without the vault's writer: a key file and records sealed by
// the test itself, one line per entry.
std::vector<std::string> writeRawStore(const TempDir& dir, const std::vector<Entry>& entries)
{
    // Salt and key are fixed, so the test can seal records itself with the helpers and does not
    // trust the code under test to have written what it later reads.
    const std::string salt = "masterSaltOfFortyCharacters0123456789abc";
    dir.write("Key", keyFileText(master, salt));
    std::vector<std::string> lines;
    std::string store;
    for (const Entry& entry : entries) {
        // The salt grows by one character per record: four entries get salts of 40, 41, 42 and 43
        // characters, so no two records share one.
        const std::string recordSalt(40 + lines.size(), 's');
        RawNonce nonce {};
        // The byte is the record's number from 1 and repeats after 256 records, so larger stores
        // would need another way to make nonces.
        nonce.fill(static_cast<unsigned char>(lines.size() + 1)); // distinct for each record under this key
        // size() is taken before the new line is added, so the record salt and the nonce of one
        // entry count from the same index.
        lines.push_back(sealedRecord(derivedKey(master, salt), nonce, recordSalt,
                                     entryPlaintext(recordSalt, entry.service, entry.login, entry.password)));
        store += lines.back() + "\n";
    }
    // Returns the lines without their breaks, ready to be compared with linesOf on the store after
    // a command.
    dir.write("Passwords", store);
    return lines;
}

std::vector<std::string> linesOf(const std::string& text)
{
    // Only text ended by a line break counts as a line: "a\nb\nc" gives "a" and "b". An empty line
    // is kept as an empty string, so positions still match the lines of the file.
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The names of the store's backups in `dir`.
std::vector<std::string> storeBackups(const TempDir& dir)
{
    std::vector<std::string> names;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // What follows the prefix is left open, so names with a longer ending are found as well.
    for (const auto& file : std::filesystem::directory_iterator(dir.path()))
        if (file.path().filename().string().rfind("Passwords.backup-", 0) == 0)
            names.push_back(file.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to give the same
    // result each time.
    std::sort(names.begin(), names.end());
    return names;
}

// Entries of the stores the reading and editing tests share: one name held
// twice, names that differ only in case from a login.
const std::vector<Entry> shared = {
    {"mail", "me@example.org", "pw-one"},
    {"Bank", "Alice", "pw-two"},
    {"mail", "work", "pw-three"},
    {"shop", "MAILER", "pw-four"},
};

} // namespace

// Declared after the unnamed namespace is closed, since the macro specialises a Qt template, and
// before the class whose columns use these types.
Q_DECLARE_METATYPE(CliFault)
Q_DECLARE_METATYPE(std::vector<Entry>)

class TestCli : public QObject {
    Q_OBJECT
private slots:
    // Every entry, awkward fields included, comes out of KeePassXC as it went in.
    void exportOpensInKeePassXC()
    {
        TempDir dir;
        writeStore(dir, awkward);
        const Run exported = companion(dir, {"export", "--format", "keepass-xml", "-o", "export.xml"});
        QCOMPARE(exported.status, 0);
        // The warning goes to standard error, where it cannot mix with exported data when that
        // goes to standard output.
        QVERIFY(exported.err.contains(QString::fromUtf8("не зашифрована")));
        // The export holds the passwords in plain text, so only its owner may read it.
        QCOMPARE(dir.mode("export.xml"), 0600u);
        // Two answers are needed, because the import creates a new database and asks for its
        // password and then for the same password again.
        const Run imported = keepass(dir, {"import", "-p", "export.xml", "moved.kdbx"}, 2);
        QVERIFY2(imported.status == 0, qPrintable(imported.err));
        for (const Entry& entry : awkward) {
            // -s prints the protected password in clear, and each -a adds one attribute on its own
            // line in the order asked, which gives the three-line text compared below.
            const Run shown = keepass(dir, {"show", "-s", "-a", "Title", "-a", "UserName", "-a", "Password", "moved.kdbx",
                                            QString::fromStdString(entry.service)});
            QVERIFY2(shown.status == 0, qPrintable(shown.err));
            // Compares the complete output, so lost spaces at either end of a field or markup
            // decoded twice would show.
            QCOMPARE(shown.out, QString::fromStdString(entry.service + "\n" + entry.login + "\n" + entry.password + "\n"));
        }
    }

    void csvExportHasKeePassXCColumns()
    {
        TempDir dir;
        writeStore(dir, awkward);
        QCOMPARE(companion(dir, {"export", "--format", "csv", "-o", "export.csv"}).status, 0);
        std::vector<cli::CsvRow> rows;
        cli::CsvError error;
        // Read back with the program's own CSV parser, which handles the quoted commas and doubled
        // quotes in these entries. That the format suits KeePassXC is checked through the header.
        QVERIFY(cli::parseCsv(dir.read("export.csv"), rows, error));
        // One row more than there are entries, for the header. The entry i is therefore in row i +
        // 1.
        QCOMPARE(rows.size(), awkward.size() + 1);
        QCOMPARE(rows[0].fields, (std::vector<std::string>{"Group", "Title", "Username", "Password", "URL", "Notes"}));
        for (std::size_t i = 0; i < awkward.size(); ++i)
            QCOMPARE((Entry{rows[i + 1].fields[1], rows[i + 1].fields[2], rows[i + 1].fields[3]}), awkward[i]);
    }

    // A database made with KeePassXC comes in through its own CSV export.
    void keePassXCExportImports()
    {
        TempDir dir;
        // The test sets up only the key file and writes no entries, so the import has to work
        // without any earlier records.
        registered(dir);
        QCOMPARE(keepass(dir, {"db-create", "-p", "source.kdbx"}, 2).status, 0);
        // Commas, doubled quotes, outer spaces and the record separator have to survive two
        // programs: KeePassXC's CSV writer and the companion's reader.
        const std::vector<Entry> entries = {{"mail", "me@example.org", "s3cret, \"quoted\""}, {"  bank  ", "  you ", "p|w||x"}};
        for (const Entry& entry : entries) {
            // The keepass helper would answer both prompts with the database password. Here the
            // second line must be the entry's own password, which -p asks for.
            const Run added = runIn(dir.path(), "keepassxc-cli",
                                    {"add", "-u", QString::fromStdString(entry.login), "-p", "source.kdbx",
                                     QString::fromStdString(entry.service)},
                                    QByteArray::fromStdString("db-password\n" + entry.password + "\n"));
            QVERIFY2(added.status == 0, qPrintable(added.err));
        }
        const Run exported = keepass(dir, {"export", "--format", "csv", "source.kdbx"});
        QCOMPARE(exported.status, 0);
        // KeePassXC prints the CSV to standard output, so the test saves it to a file, as a person
        // would with a redirection.
        dir.write("keepassxc.csv", exported.out.toStdString());
        const Run imported = companion(dir, {"import", "--format", "csv", "keepassxc.csv"});
        QVERIFY2(imported.status == 0, qPrintable(imported.err));
        QCOMPARE(stored(dir), entries);
    }

    void importsEveryKnownLayout_data()
    {
        // `service` is the name the imported entry should get; the login and the password are the
        // same in all rows.
        QTest::addColumn<std::string>("csv");
        QTest::addColumn<std::string>("service");
        QTest::newRow("Chrome") << std::string("name,url,username,password,note\r\n"
                                               "mail,https://mail.example.org/,me,pw1,\r\n") << std::string("mail");
        // This layout has no name column, so the service comes from the address. The row's address
        // has a user name, a port and a path, and all of them have to be dropped to leave the bare
        // host. Its header and most values are quoted.
        QTest::newRow("Firefox, named by its address")
            << std::string("\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\",\"timeCreated\","
                           "\"timeLastUsed\",\"timePasswordChanged\"\n"
                           "\"https://me@mail.example.org:8443/login\",\"me\",\"pw1\",,\"\",\"{1}\",\"1\",\"1\",\"1\"\n")
            << std::string("mail.example.org");
        // The columns have names and an order of their own, with empty fields in front. The
        // entry's name wins although an address is present.
        QTest::newRow("Bitwarden") << std::string("folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
                                                  "login_password,login_totp\n"
                                                  ",,login,mail,,,0,https://mail.example.org,me,pw1,\n") << std::string("mail");
        // The mark must not stick to the first column name, or the "name" column would not be
        // found. The quoted line break belongs to the note, and the blank line at the end is not a
        // row with missing fields.
        QTest::newRow("byte-order mark, LF in a quoted note")
            << std::string("\xEF\xBB\xBFname,url,username,password,note\n"
                           "mail,,me,pw1,\"two\nlines\"\n\n") << std::string("mail");
    }

    void importsEveryKnownLayout()
    {
        QFETCH(std::string, csv);
        QFETCH(std::string, service);
        TempDir dir;
        // An entry is already there, so the final comparison also shows that an import adds after
        // the old entries and does not replace them.
        writeStore(dir, {{"old", "a", "b"}});
        dir.write("in.csv", csv);
        const Run imported = companion(dir, {"import", "--format", "csv", "in.csv"});
        QVERIFY2(imported.status == 0, qPrintable(imported.err));
        QCOMPARE(imported.out, QString::fromUtf8("Записей добавлено: 1\n"));
        QCOMPARE(stored(dir), (std::vector<Entry>{{"old", "a", "b"}, {service, "me", "pw1"}}));
    }

    // The add-entry window's rules, told in words with the line of each row; with
    // any refused row nothing is written, unless the others are asked for.
    void refusedRowsAreListed()
    {
        TempDir dir;
        writeStore(dir, {{"old", "a", "b"}});
        const std::string before = dir.read("Passwords");
        dir.write("in.csv", "name,url,username,password\n"
                            "good,,me,pw\n"
                            ",,me,pw\n"
                            "\"два\",,me,pw\n"
                            "---,,,\n"
                            "ok2,,\xD0\xB6,pw\n"
                            "short,row\n");
        const Run refused = companion(dir, {"import", "--format", "csv", "in.csv"});
        QCOMPARE(refused.status, 1);
        const QStringList expected = {
            QString::fromUtf8("in.csv, строка 3: название сервиса пустое"),
            QString::fromUtf8("in.csv, строка 4: в названии сервиса можно использовать только латинский алфавит и цифры"),
            QString::fromUtf8("in.csv, строка 5: логин пустой; пароль пустой; в названии сервиса можно использовать только "
                              "латинский алфавит и цифры"),
            QString::fromUtf8("in.csv, строка 6: логин содержит недопустимые символы (только ASCII)"),
            QString::fromUtf8("in.csv, строка 7: полей 2, а в заголовке 4"),
        };
        // The line break is part of the search, so a message that goes on after the expected words
        // does not match.
        for (const QString& line : expected)
            QVERIFY2(refused.err.contains(line + "\n"), qPrintable(refused.err));
        QCOMPARE(dir.read("Passwords"), before);

        // With the flag the same file gives status 0, and only "good" is added. The run before
        // must have written nothing, or "good" would appear twice here.
        const Run skipped = companion(dir, {"import", "--format", "csv", "in.csv", "--skip-invalid"});
        QCOMPARE(skipped.status, 0);
        QCOMPARE(stored(dir), (std::vector<Entry>{{"old", "a", "b"}, {"good", "me", "pw"}}));
    }

    // Each kind of damage a line can have, found by check with its line number,
    // and left behind by salvage, which copies every other line byte for byte.
    void checkAndSalvageDamagedStores_data()
    {
        // `reasons` holds one text for each line that is not good, in file order. The test takes
        // them off the front one at a time, so a missing reason would shift those after it.
        QTest::addColumn<QStringList>("kinds"); // one a line of the store; "good" decodes
        QTest::addColumn<QStringList>("reasons");
        const QString good = "good";
        QTest::newRow("all good") << QStringList{good, good} << QStringList{};
        QTest::newRow("odd hex") << QStringList{good, "odd hex", good} << QStringList{"не шестнадцатеричная строка"};
        QTest::newRow("not hex") << QStringList{"not hex", good} << QStringList{"не шестнадцатеричная строка"};
        QTest::newRow("bad Base64") << QStringList{good, "bad Base64"} << QStringList{"внутри не Base64"};
        // From here the rows reach deeper layers of a record: first its text, then its separators,
        // then the nonce, then the authentication.
        QTest::newRow("byte above 0x7F") << QStringList{"byte above 0x7F"} << QStringList{"текст записи не ASCII"};
        QTest::newRow("missing separator") << QStringList{good, "missing separator"} << QStringList{"нет разделителей частей записи"};
        QTest::newRow("nonce not hex") << QStringList{"nonce not hex", good} << QStringList{"испорчен одноразовый номер (nonce)"};
        QTest::newRow("changed nonce") << QStringList{"changed nonce", good}
                                       << QStringList{"не прошла проверку подлинности: изменена или зашифрована другим ключом"};
        QTest::newRow("changed tag") << QStringList{good, "changed tag", good}
                                     << QStringList{"не прошла проверку подлинности: изменена или зашифрована другим ключом"};
        // A changed nonce, a changed tag and a foreign key all fail the same authentication check,
        // which cannot tell them apart, so the three rows expect one reason.
        QTest::newRow("another key") << QStringList{"another key"}
                                     << QStringList{"не прошла проверку подлинности: изменена или зашифрована другим ключом"};
        QTest::newRow("blank line") << QStringList{good, "blank", good} << QStringList{"пустая строка"};
        QTest::newRow("two damaged") << QStringList{"not hex", good, "blank"} << QStringList{"не шестнадцатеричная строка", "пустая строка"};
    }

    void checkAndSalvageDamagedStores()
    {
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, reasons);
        TempDir dir;
        const vault::VaultKey key = registered(dir);
        std::string store;
        std::string readable;
        QString damagedList;
        int entries = 0;
        for (int i = 0; i < kinds.size(); ++i) {
            // Built for each line, whatever its kind, as the starting point for the damage. The
            // service carries the line's index, so lines that changed places would be noticed.
            const std::string good = record(key, {"s" + std::to_string(i), "login", "password"}, std::string(40, 'a'));
            const QString kind = kinds[i];
            std::string line = good;
            // Dropping one digit leaves an odd number of them. The next kind replaces a digit with
            // "g" instead, so the length stays even and only the character is wrong.
            if (kind == "odd hex") line = good.substr(1);
            if (kind == "not hex") line = "g" + good.substr(1);
            // Valid hexadecimal digits, but the text inside has its padding sign before the last
            // character, which Base64 does not allow.
            if (kind == "bad Base64") line = hexOf("QQ=A");
            // The altered text is wrapped again with entryRecord, so the outer layers still decode
            // and the fault appears only in the text itself. The missing separator below is made
            // the same way, by cutting the text at its last one.
            if (kind == "byte above 0x7F") line = entryRecord(recordText(good) + "\x80");
            if (kind == "missing separator") line = entryRecord(recordText(good).substr(0, recordText(good).rfind(vault::recordSeparator)));
            // The nonce stays readable here, so the fault shows only when the record is
            // authenticated. With "z" as the digit it cannot be read at all, which gives the other
            // reason.
            if (kind == "changed nonce") line = changedDigit(good, 1, 5);
            if (kind == "nonce not hex") line = changedDigit(good, 1, 5, 'z');
            if (kind == "changed tag") line = changedDigit(good, 2, -1);
            // A complete and well-formed record, sealed under a key derived from another password
            // and salt.
            if (kind == "another key") line = record(vault::deriveKey("other", "salt"), {"x", "y", "z"});
            if (kind == "blank") line.clear();
            store += line + "\n";
            if (kind == "good") {
                ++entries;
                readable += line + "\n";
            } else {
                damagedList += QString::fromUtf8("строка %1: ").arg(i + 1) + QString::fromUtf8(reasons.takeFirst().toUtf8()) + "\n";
            }
        }
        store += record(key, {"torn", "login", "password"}).substr(0, 30); // a torn tail is never a line
        dir.write("Passwords", store);
        const std::string keyFile = dir.read("Key");

        const Run checked = companion(dir, {"check"});
        // Each store also ends in a torn tail, so the row with no damaged line shows that a tail
        // alone does not make check fail.
        QCOMPARE(checked.status, damagedList.isEmpty() ? 0 : 1);
        // The 30 bytes are the length to which the torn record was cut above. The tail is reported
        // apart from the damaged lines and is not counted among them.
        QString expected = damagedList + QString::fromUtf8("Записей: %1\n").arg(entries)
            + QString::fromUtf8("После последней строки 30 байт оборванного сохранения: это не запись, следующее "
                                "сохранение их заменит.\n");
        // The total appears only when something is damaged. Each reason was added with one line
        // break, so counting the breaks counts the lines.
        if (!damagedList.isEmpty())
            expected += QString::fromUtf8("Поврежденных строк: %1\n").arg(damagedList.count('\n'));
        QCOMPARE(checked.out, expected);

        // Runs on the same damaged store that check has just read, so both commands have to agree
        // on which lines are good.
        const Run salvaged = companion(dir, {"salvage", "-o", "rescued"});
        QCOMPARE(salvaged.status, 0);
        QCOMPARE(dir.read("rescued/Key"), keyFile);
        // Byte for byte the good lines in their old order: the records are copied and not sealed
        // again, and neither the torn tail nor a blank line goes along.
        QCOMPARE(dir.read("rescued/Passwords"), readable);
        // The file holds the same text that check prints for the damaged lines, so a person can
        // match it with the old store.
        QCOMPARE(QString::fromStdString(dir.read("rescued/damaged-lines.txt")), damagedList);
        QCOMPARE(dir.mode("rescued/Passwords"), 0600u);
        QCOMPARE(dir.mode("rescued"), 0700u); // the copy of Key must not be readable by others
        // The damaged store and its key have to stay as they were, since they may be the only copy
        // of what could not be rescued.
        QCOMPARE(dir.read("Passwords"), store);
        QCOMPARE(dir.read("Key"), keyFile);
    }

    // Bad input of every kind: a clear message, a nonzero status, nothing written.
    void badInputWritesNothing_data()
    {
        // The statuses follow the cause: 1 when the content is refused, 2 for a wrong command
        // line, 3 for the master password, and 4 when a file or the directory cannot be used.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CliFault>("fault");
        QTest::addColumn<QByteArray>("csv"); // the content of in.csv; empty: one valid row
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QStringList importCsv{"import", "--format", "csv", "in.csv"};
        QTest::newRow("wrong password") << QStringList{"list"} << CliFault::WrongPassword << QByteArray() << 3 << QString::fromUtf8("Неверный мастер-пароль!");
        QTest::newRow("non-ASCII password") << QStringList{"check"} << CliFault::CyrillicPassword << QByteArray() << 3
                                            << QString::fromUtf8("Мастер-пароль не может содержать такие символы!");
        QTest::newRow("no key file") << QStringList{"check"} << CliFault::NoKey << QByteArray() << 4
                                     << QString::fromUtf8("Не удалось прочитать файл Key: файл не найден.\n"
                                                          "Запустите команду в каталоге менеджера паролей или укажите "
                                                          "--directory КАТАЛОГ.");
        QTest::newRow("key file is a directory") << QStringList{"export", "--format", "csv", "-o", "x.csv"} << CliFault::KeyDirectory << QByteArray() << 4
                                                 << QString::fromUtf8("Не удалось прочитать файл Key: это не обычный файл.");
        // in.csv is there before each run, so naming it as the output is enough to meet the rule.
        // The snapshot then shows that it was not overwritten.
        QTest::newRow("output exists") << QStringList{"export", "--format", "csv", "-o", "in.csv"} << CliFault::None << QByteArray() << 4
                                       << QString::fromUtf8("Файл in.csv уже существует: выгрузка его не перезаписывает.");
        QTest::newRow("salvage into an existing directory") << QStringList{"salvage", "-o", "."} << CliFault::None << QByteArray() << 4
                                                            << QString::fromUtf8("Каталог . уже существует: salvage пишет только в новый.");
        QTest::newRow("wrong columns") << importCsv << CliFault::None << QByteArray("title,user,secret\nmail,me,pw\n") << 1
                                       << QString::fromUtf8("в заголовке нет столбца с логином");
        QTest::newRow("broken quoting") << importCsv << CliFault::None << QByteArray("name,username,password\nmail,me,\"pw\nother,x,y\n") << 1
                                        << QString::fromUtf8("in.csv, строка 2: кавычка не закрыта до конца файла");
        QTest::newRow("quote after a field") << importCsv << CliFault::None << QByteArray("name,username,password\n\"mail\"x,me,pw\n") << 1
                                             << QString::fromUtf8("строка 2: после закрывающей кавычки ожидается запятая");
        QTest::newRow("not UTF-8") << importCsv << CliFault::None << QByteArray("name,username,password\nmail,me,pw\nm\xff,me,pw\n") << 1
                                   << QString::fromUtf8("in.csv, строка 3: текст не в кодировке UTF-8");
        QTest::newRow("refused row") << importCsv << CliFault::None << QByteArray("name,username,password\nmail,me,\n") << 1
                                     << QString::fromUtf8("in.csv, строка 2: пароль пустой");
        QTest::newRow("program running") << importCsv << CliFault::Locked << QByteArray() << 4
                                         << QString::fromUtf8("Менеджер паролей или другая копия password-manager-cli "
                                                              "открыты в этом каталоге: закройте их и повторите.");
        // The one valid row makes a record longer than the 100 bytes of room that runWithFault
        // leaves.
        QTest::newRow("no room to write") << importCsv << CliFault::Full << QByteArray() << 4
                                          << QString::fromUtf8("Не удалось записать файл Passwords: файл слишком большой.");
        // The rows from here on are mistakes in the command line itself. Each message names the
        // word that was wrong, so a person can find it in a long command.
        QTest::newRow("unknown option") << QStringList{"list", "--all"} << CliFault::None << QByteArray() << 2 << QString::fromUtf8("Неизвестный параметр --all.");
        QTest::newRow("option of another command") << QStringList{"check", "-o", "x"} << CliFault::None << QByteArray() << 2
                                                   << QString::fromUtf8("Параметр -o не для команды check.");
        QTest::newRow("no format") << QStringList{"export", "-o", "x"} << CliFault::None << QByteArray() << 2
                                   << QString::fromUtf8("Укажите --format keepass-xml или --format csv.");
        QTest::newRow("unknown command") << QStringList{"slavage", "-o", "x"} << CliFault::None << QByteArray() << 2
                                         << QString::fromUtf8("Неизвестная команда slavage.");
        // runWithFault adds --password-stdin to this one as well, so the command line holds
        // options but no command.
        QTest::newRow("no command") << QStringList{"--password-stdin"} << CliFault::None << QByteArray() << 2
                                    << QString::fromUtf8("Укажите команду.");
        QTest::newRow("help of an unknown command") << QStringList{"help", "frob"} << CliFault::None << QByteArray() << 2
                                                    << QString::fromUtf8("Неизвестная команда frob.");
        QTest::newRow("missing argument") << QStringList{"add", "mail"} << CliFault::None << QByteArray() << 2
                                          << QString::fromUtf8("Команде add нужен аргумент ЛОГИН.");
        QTest::newRow("extra argument") << QStringList{"list", "mail"} << CliFault::None << QByteArray() << 2
                                        << QString::fromUtf8("Лишний аргумент mail.");
        QTest::newRow("value to a flag") << QStringList{"list", "--numbers=2"} << CliFault::None << QByteArray() << 2
                                         << QString::fromUtf8("Параметр --numbers не принимает значения.");
    }

    void badInputWritesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CliFault, fault);
        QFETCH(QByteArray, csv);
        QFETCH(int, status);
        QFETCH(QString, message);
        TempDir dir;
        writeStore(dir, {{"old", "a", "b"}});
        // The default file has one valid row. A row that tests a lock or a full disk therefore
        // fails for that reason and not because of its CSV.
        dir.write("in.csv", csv.isEmpty() ? "name,username,password\nnew,me,pw\n" : csv.toStdString());
        damageDirectory(dir, fault);
        // Taken after the damage and before the run, so a half-written store or a leftover
        // temporary file would make the last check fail.
        const QStringList before = dir.snapshot();
        const Run run = runWithFault(dir, arguments, fault);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Nothing may reach standard output, where a script could take it for a result.
        QCOMPARE(run.out, QString());
        QCOMPARE(dir.snapshot(), before);
    }

    // Passwords on a screen need asking for: a terminal as output takes --to-terminal.
    void exportToATerminalNeedsTheFlag()
    {
        TempDir dir;
        writeStore(dir, {{"mail", "me", "s3cret-pass"}});
        // Written as one string, since script passes it to a shell. With -e script returns the
        // companion's own status, and /dev/null takes the recording.
        const QString command = QString(PASSWORD_MANAGER_CLI) + " export --format csv --password-stdin";
        // script(1) gives the companion a terminal as its standard output.
        const Run refused = runIn(dir.path(), "script", {"-q", "-e", "-c", command, "/dev/null"},
                                  QByteArray::fromStdString(master + "\n"));
        QCOMPARE(refused.status, 2);
        // Error messages are looked for in `out` here, because the companion writes both of its
        // streams to the one terminal that script relays.
        QVERIFY(refused.out.contains(QString::fromUtf8("укажите -o ФАЙЛ или --to-terminal")));
        QVERIFY(!refused.out.contains("s3cret-pass"));
        // The same command with the flag added, which shows that the refusal came from the missing
        // flag and not from the store or the password.
        const Run shown = runIn(dir.path(), "script", {"-q", "-e", "-c", command + " --to-terminal", "/dev/null"},
                                QByteArray::fromStdString(master + "\n"));
        QCOMPARE(shown.status, 0);
        QVERIFY(shown.out.contains("s3cret-pass"));
    }

    void helpForEveryCommand()
    {
        TempDir dir;
        for (const char* command : {"check", "list", "find", "show", "add", "edit", "remove", "generate", "export",
                                    "import", "salvage", "help"}) {
            // Run without a master password and in an empty directory, so help must not depend on
            // a key file or ask for anything.
            const Run help = runIn(dir.path(), PASSWORD_MANAGER_CLI, {command, "--help"});
            QCOMPARE(help.status, 0);
            QVERIFY(help.out.startsWith(QString::fromUtf8("Использование: password-manager-cli ") + command + " "));
            // Both ways of asking have to print the same text, so they cannot drift apart.
            QCOMPARE(runIn(dir.path(), PASSWORD_MANAGER_CLI, {"help", command}).out, help.out);
        }
        const Run version = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"--version"});
        QCOMPARE(version.status, 0);
        // Only the first part of the number is fixed, so a new minor version does not break the
        // test.
        QVERIFY(version.out.startsWith("password-manager-cli 1."));
        const Run general = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"--help"});
        QCOMPARE(general.status, 0);
        QVERIFY(general.out.contains(QString::fromUtf8("Коды выхода:")));
        // Counts what is in the directory after all the runs above: asking for help or the version
        // must not create a file.
        QCOMPARE(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
    }

    // Names, never secrets; in file order.
    void listShowsServicesOnly()
    {
        TempDir dir;
        writeStore(dir, awkward);
        const Run listed = companion(dir, {"list"});
        QCOMPARE(listed.status, 0);
        QString expected;
        for (const Entry& entry : awkward)
            expected += QString::fromStdString(entry.service) + "\n";
        // The awkward names are printed as they are, without quoting, and the whole output is
        // compared, so a login or an extra line would show as well.
        QCOMPARE(listed.out, expected);
        for (const Entry& entry : awkward)
            if (entry.password.size() > 3) // shorter ones occur inside service names
                QVERIFY(!listed.out.contains(QString::fromStdString(entry.password)));
    }

    // Numbers, search and one entry shown, on a store sealed by the test itself.
    void readingCommands_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        QTest::newRow("list --numbers") << QStringList{"list", "--numbers"} << QString("1\tmail\n2\tBank\n3\tmail\n4\tshop\n");
        // The search ignores case and looks at both fields: entries 1 and 3 match by service,
        // entry 4 by its login "MAILER". The entries keep their numbers from the full list, so a
        // number found here can be given to --number.
        QTest::newRow("find in services and logins, any case")
            << QStringList{"find", "MaIl"} << QString("1\tmail\tme@example.org\n3\tmail\twork\n4\tshop\tMAILER\n");
        QTest::newRow("find in a login only") << QStringList{"find", "alice"} << QString("2\tBank\tAlice\n");
        // Each password in the store begins with these characters, so an empty result shows that
        // find does not search passwords. Finding nothing is still a success with status 0.
        QTest::newRow("find nothing") << QStringList{"find", "pw-"} << QString();
        QTest::newRow("show by name") << QStringList{"show", "Bank"}
                                      << QString::fromUtf8("Сервис: Bank\nЛогин: Alice\nПароль: pw-two\n");
        // "mail" occurs twice, so this entry cannot be chosen by name. The number is the one that
        // list --numbers prints.
        QTest::newRow("show by number") << QStringList{"show", "--number", "3"}
                                        << QString::fromUtf8("Сервис: mail\nЛогин: work\nПароль: pw-three\n");
        // Only the password and a line break, fit for a pipe. The row also covers the form of the
        // option with an equals sign.
        QTest::newRow("password only") << QStringList{"show", "--number=4", "--password-only"} << QString("pw-four\n");
    }

    void readingCommands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        TempDir dir;
        writeRawStore(dir, shared);
        const QStringList before = dir.snapshot();
        const Run run = companion(dir, arguments);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.out, out);
        // Nothing goes to standard error on success, and the snapshot below shows that reading
        // leaves no lock file or backup behind.
        QCOMPARE(run.err, QString());
        QCOMPARE(dir.snapshot(), before);
    }

    // One entry changed or removed in a store sealed by the test: every other line
    // keeps its bytes and place, the old store is kept as a private backup, and the
    // vault's reader opens the result.
    void editAndRemoveTouchOnlyTheChosenEntry_data()
    {
        // The test tells a removal from an edit by the size of `after`, so a row needs no column
        // of its own for that.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("more"); // standard input after the master password
        QTest::addColumn<int>("changedLine"); // the line changed or removed, from 0
        QTest::addColumn<std::vector<Entry>>("after");
        const std::vector<Entry>& e = shared;
        // The new password contains the character that separates the parts of a record and even
        // ends with it, and it has to come back whole.
        QTest::newRow("new password by name") << QStringList{"edit", "Bank", "--new-password"} << "n3w|pass||\n" << 1
                                              << std::vector<Entry>{e[0], {"Bank", "Alice", "n3w|pass||"}, e[2], e[3]};
        // The password is not named in the command, so it has to be carried over from the old
        // record into the new one.
        QTest::newRow("service and login by number")
            << QStringList{"edit", "--number", "3", "--service", "work-mail", "--login", "boss"} << "" << 2
            << std::vector<Entry>{e[0], e[1], {"work-mail", "boss", "pw-three"}, e[3]};
        // A login of two spaces is accepted and kept as it is, so the command may neither trim it
        // nor take it for empty.
        QTest::newRow("first entry") << QStringList{"edit", "--number", "1", "--login", "  "} << "" << 0
                                     << std::vector<Entry>{{"mail", "  ", "pw-one"}, e[1], e[2], e[3]};
        QTest::newRow("last entry") << QStringList{"edit", "shop", "--service", "Shop2"} << "" << 3
                                    << std::vector<Entry>{e[0], e[1], e[2], {"Shop2", "MAILER", "pw-four"}};
        // After this removal each later entry moves up by one number, so numbers printed before it
        // no longer fit.
        QTest::newRow("remove by number") << QStringList{"remove", "--number", "1"} << "" << 0
                                          << std::vector<Entry>{e[1], e[2], e[3]};
        QTest::newRow("remove by name") << QStringList{"remove", "Bank"} << "" << 1 << std::vector<Entry>{e[0], e[2], e[3]};
        QTest::newRow("remove the last") << QStringList{"remove", "--number", "4"} << "" << 3
                                         << std::vector<Entry>{e[0], e[1], e[2]};
    }

    void editAndRemoveTouchOnlyTheChosenEntry()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, more);
        QFETCH(int, changedLine);
        QFETCH(std::vector<Entry>, after);
        const auto line = std::size_t(changedLine);
        TempDir dir;
        // The lines are kept as bytes and not as decoded entries. Sealing an untouched entry again
        // would decode the same but fail the comparison below.
        const std::vector<std::string> oldLines = writeRawStore(dir, shared);
        const std::string oldStore = dir.read("Passwords");
        const Run run = companion(dir, arguments, master, more.toStdString());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.out, QString());

        std::vector<std::string> expectedLines = oldLines;
        const std::vector<std::string> newLines = linesOf(dir.read("Passwords"));
        // Fewer entries than before means a removal: one line goes and the others close up.
        if (after.size() < shared.size()) {
            expectedLines.erase(expectedLines.begin() + changedLine);
        } else {
            // The size is checked first, so the index is valid. The line has to differ from the
            // old one, and since the test does not predict the bytes of a new record, it takes
            // them from the result. Their content is checked through stored() below.
            QVERIFY(newLines.size() > line && newLines[line] != oldLines[line]);
            expectedLines[line] = newLines[line];
        }
        QCOMPARE(newLines, expectedLines);
        QCOMPARE(stored(dir), after);
        QCOMPARE(dir.mode("Passwords"), 0600u);
        const std::vector<std::string> backups = storeBackups(dir);
        QCOMPARE(backups.size(), std::size_t{1});
        // A date of eight digits and a time of six. The name is matched from start to end, so a
        // single edit adds nothing after the time.
        QVERIFY(QRegularExpression("^Passwords\\.backup-\\d{8}-\\d{6}$").match(QString::fromStdString(backups[0])).hasMatch());
        // The backup is the old store byte for byte, so putting it back undoes the command. It
        // holds the same records, so it needs the same private mode.
        QCOMPARE(dir.read(backups[0]), oldStore);
        QCOMPARE(dir.mode(backups[0]), 0600u);
        // The person is told the backup's name, and on standard error, since standard output has
        // to stay empty.
        QVERIFY2(run.err.contains(QString::fromStdString(backups[0])), qPrintable(run.err));
    }

    // Each replace keeps the store it replaces; a later one never overwrites an earlier backup.
    void everyEditKeepsItsOwnBackup()
    {
        TempDir dir;
        writeRawStore(dir, shared);
        // Collects each version of the store: the first one and one after each of the three edits,
        // four in all.
        std::vector<std::string> stores{dir.read("Passwords")};
        // The edits may well fall within the same second, so a name made from the time alone could
        // be taken already.
        for (const char* login : {"one", "two", "three"}) {
            QCOMPARE(companion(dir, {"edit", "Bank", "--login", login}).status, 0);
            stores.push_back(dir.read("Passwords"));
        }
        std::vector<std::string> kept;
        for (const std::string& name : storeBackups(dir))
            kept.push_back(dir.read(name));
        std::sort(kept.begin(), kept.end());
        // The last version is the current store, which nothing has replaced yet, so three are left
        // for the three backups. Both lists are sorted by content, so the order of the backup
        // names does not matter.
        stores.pop_back();
        std::sort(stores.begin(), stores.end());
        QCOMPARE(kept, stores);
        QCOMPARE(stored(dir)[1], (Entry{"Bank", "three", "pw-two"}));
    }

    // add appends one line after the others, untouched; a generated password is
    // printed once and is the one saved.
    void addAppendsOneEntry_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("more");
        QTest::addColumn<int>("generated"); // the length printed, 0 when typed
        // The typed password, "p a|s s", has seven characters, with inner spaces and a separator.
        // The 7 in the test below is this length, so change both together.
        QTest::newRow("typed") << QStringList{"add", "new-site", "me me"} << "p a|s s\n" << 0;
        // No password line follows the master password, so the command must not wait for one.
        QTest::newRow("generated") << QStringList{"add", "new-site", "me me", "--generate"} << "" << 20;
        QTest::newRow("generated, 64 long") << QStringList{"add", "new-site", "me me", "--generate=64"} << "" << 64;
    }

    void addAppendsOneEntry()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, more);
        QFETCH(int, generated);
        TempDir dir;
        writeRawStore(dir, shared);
        const std::string oldStore = dir.read("Passwords");
        const Run run = companion(dir, arguments, master, more.toStdString());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // Takes the password from the output when it was generated and from the input when it was
        // typed, without the line break in both cases.
        const std::string password = generated ? run.out.chopped(1).toStdString() : more.chopped(1).toStdString();
        QCOMPARE(run.out, generated ? QString::fromStdString(password + "\n") : QString());
        QCOMPARE(int(password.size()), generated ? generated : 7);
        // The old bytes have to be the beginning of the new store, which allows only an addition
        // at the end.
        QCOMPARE(dir.read("Passwords").substr(0, oldStore.size()), oldStore);
        std::vector<Entry> after = shared;
        after.push_back({"new-site", "me me", password});
        QCOMPARE(stored(dir), after);
        // Adding appends to the file and replaces nothing, so unlike edit and remove it makes no
        // backup.
        QVERIFY(storeBackups(dir).empty());
    }

    // Refused edits of every kind: the message, the status, and a directory left
    // exactly as it was; nothing secret on standard output.
    void badEntryInputChangesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CliFault>("fault");
        QTest::addColumn<QString>("more");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Lists the number and the login of each match, enough to choose one, and no password.
        // Status 1 is used because the command line was correct and only the store made it
        // ambiguous.
        const QString twice = QString::fromUtf8("Сервис «mail» есть в нескольких записях; выберите одну по --number N:\n"
                                                "1\tme@example.org\n3\twork\n");
        QTest::newRow("show, name held twice") << QStringList{"show", "mail"} << CliFault::None << "" << 1 << twice;
        QTest::newRow("edit, name held twice") << QStringList{"edit", "mail", "--login", "x"} << CliFault::None << "" << 1 << twice;
        QTest::newRow("remove, name held twice") << QStringList{"remove", "mail"} << CliFault::None << "" << 1 << twice;
        // Unlike find, choosing an entry by name respects case: the store has "mail" twice but no
        // "Mail", so an edit cannot hit an entry that only looks similar.
        QTest::newRow("unknown name") << QStringList{"remove", "Mail"} << CliFault::None << "" << 1
                                      << QString::fromUtf8("Записи с сервисом «Mail» нет: «list --numbers» покажет все.");
        // This is status 1 and the zero below is status 2: whether entry 5 exists depends on the
        // store, while 0 cannot be a number in any store.
        QTest::newRow("number out of range") << QStringList{"edit", "--number", "5", "--login", "x"} << CliFault::None << ""
                                             << 1 << QString::fromUtf8("Записи с номером 5 нет: записей 4.");
        QTest::newRow("number zero") << QStringList{"show", "--number", "0"} << CliFault::None << "" << 2
                                     << QString::fromUtf8("Номер записи — целое число от 1: 0.");
        QTest::newRow("name and number") << QStringList{"remove", "shop", "--number", "4"} << CliFault::None << "" << 2
                                         << QString::fromUtf8("Укажите СЕРВИС или --number N, но не оба.");
        QTest::newRow("nothing to change") << QStringList{"edit", "shop"} << CliFault::None << "" << 2
                                           << QString::fromUtf8("Укажите, что изменить: --service, --login, --new-password или --generate.");
        QTest::newRow("wrong master password, edit") << QStringList{"edit", "shop", "--login", "x"} << CliFault::WrongPassword
                                                     << "" << 3 << QString::fromUtf8("Неверный мастер-пароль!");
        QTest::newRow("wrong master password, remove") << QStringList{"remove", "shop"} << CliFault::WrongPassword << "" << 3
                                                       << QString::fromUtf8("Неверный мастер-пароль!");
        QTest::newRow("wrong master password, show") << QStringList{"show", "shop"} << CliFault::WrongPassword << "" << 3
                                                     << QString::fromUtf8("Неверный мастер-пароль!");
        const QString held = QString::fromUtf8("Менеджер паролей или другая копия password-manager-cli открыты в этом каталоге: "
                                               "закройте их и повторите. Ничего не изменено.");
        QTest::newRow("program running, edit") << QStringList{"edit", "shop", "--login", "x"} << CliFault::Locked << "" << 4 << held;
        QTest::newRow("program running, remove") << QStringList{"remove", "shop"} << CliFault::Locked << "" << 4 << held;
        // The password line is supplied here so that the held lock is the one reason left for the
        // command to fail.
        QTest::newRow("program running, add") << QStringList{"add", "x", "y"} << CliFault::Locked << "pw\n" << 4 << held;
        const QString full = QString::fromUtf8("Не удалось записать файл Passwords: файл слишком большой. Ничего не изменено.");
        // An edit writes the whole store again. The long login makes the new version larger than
        // the old one by more than the 100 bytes of room, while a short login might have fitted.
        QTest::newRow("disk full, edit") << QStringList{"edit", "shop", "--login", QString(300, 'l')} << CliFault::Full << "" << 4 << full;
        QTest::newRow("disk full, add") << QStringList{"add", "x", "y"} << CliFault::Full << QString(300, 'p') + "\n" << 4
                                        << QString::fromUtf8("Не удалось записать файл Passwords: файл слишком большой. Ничего не добавлено.");
        QTest::newRow("refused service") << QStringList{"edit", "shop", "--service", "Магазин"} << CliFault::None << "" << 1
                                         << QString::fromUtf8("В названии сервиса можно использовать только латинский алфавит и цифры. Ничего не изменено.");
        QTest::newRow("refused login") << QStringList{"edit", "shop", "--login", "логин"} << CliFault::None << "" << 1
                                       << QString::fromUtf8("Логин не может содержать такие символы! Ничего не изменено.");
        // The password comes by standard input and not as an argument, so this row also shows that
        // typed input is judged by the same kind of rule.
        QTest::newRow("refused password") << QStringList{"edit", "shop", "--new-password"} << CliFault::None << "пароль\n" << 1
                                          << QString::fromUtf8("Пароль не может содержать такие символы! Ничего не изменено.");
        QTest::newRow("empty service") << QStringList{"add", "", "me"} << CliFault::None << "pw\n" << 1
                                       << QString::fromUtf8("Название сервиса: Это поле не может быть пустым! Ничего не добавлено.");
        // An empty line was typed, so the password was read and is empty, which the entry rules
        // refuse with status 1. Further down the line is missing altogether, which is status 2.
        QTest::newRow("empty login and password") << QStringList{"add", "x", ""} << CliFault::None << "\n" << 1
                                                  << QString::fromUtf8("Укажите логин и пароль! Ничего не добавлено.");
        QTest::newRow("login and password not ASCII") << QStringList{"add", "x", "я"} << CliFault::None << "ю\n" << 1
                                                      << QString::fromUtf8("Логин и пароль не могут содержать такие символы!");
        QTest::newRow("no entry password line") << QStringList{"add", "x", "y"} << CliFault::None << "" << 2
                                                << QString::fromUtf8("Пароль записи не прочитан");
        // Seven is the first length below the allowed range; the message names both limits and the
        // value given.
        QTest::newRow("generated length out of range") << QStringList{"add", "x", "y", "--generate=7"} << CliFault::None << ""
                                                       << 2 << QString::fromUtf8("Длина пароля — число от 8 до 128, а не 7.");
        QTest::newRow("no key file") << QStringList{"remove", "shop"} << CliFault::NoKey << "" << 4
                                     << QString::fromUtf8("или укажите --directory КАТАЛОГ.");
    }

    void badEntryInputChangesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CliFault, fault);
        QFETCH(QString, more);
        QFETCH(int, status);
        QFETCH(QString, message);
        TempDir dir;
        writeRawStore(dir, shared);
        damageDirectory(dir, fault);
        const QStringList before = dir.snapshot();
        const Run run = runWithFault(dir, arguments, fault, more.toStdString());
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        // Each password in the shared entries contains "pw-", so this one search covers them all.
        QVERIFY(!run.err.contains("pw-"));
        // Besides the store this covers backups and temporary files: a refused edit must not leave
        // either behind.
        QCOMPARE(dir.snapshot(), before);
    }

    void generatedPasswords_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("length");
        // Twenty characters when no length is given, the same default that add --generate uses.
        QTest::newRow("default") << QStringList{"generate"} << 20;
        // The two rows at the limits, 8 and 128, are accepted; generateRefusesBadLengths tries the
        // numbers just outside.
        QTest::newRow("shortest") << QStringList{"generate", "8"} << 8;
        QTest::newRow("longest") << QStringList{"generate", "128"} << 128;
    }

    // Every password has the length asked, all four classes, and passes both the
    // add-entry rules and the registration's rules for a master password.
    void generatedPasswords()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, length);
        TempDir dir;
        // The passwords are random, so a single draw could have all four classes by luck. This
        // matters most at length 8, where a class is easily missed.
        for (int draw = 0; draw < 50; ++draw) {
            // Run without --password-stdin and in an empty directory, since generating needs
            // neither a master password nor a key file.
            const Run run = runIn(dir.path(), PASSWORD_MANAGER_CLI, arguments);
            QCOMPARE(run.status, 0);
            QVERIFY(run.out.endsWith('\n'));
            const QString password = run.out.chopped(1);
            QCOMPARE(password.size(), length);
            QVERIFY(password.contains(QRegularExpression("[a-z]")) && password.contains(QRegularExpression("[A-Z]"))
                    && password.contains(QRegularExpression("[0-9]")) && password.contains(QRegularExpression("[^a-zA-Z0-9]")));
            QVERIFY2(!vault::checkEntry("site", "me", password.toStdString()).any(), qPrintable(password));
            QCOMPARE(registration::judgeRegistration("me", password, password), registration::MasterVerdict::Accepted);
        }
    }

    // Over a few hundred draws every one of the 94 characters turns up, nothing
    // else does, and no password comes twice.
    void generatorUsesTheWholeSet()
    {
        TempDir dir;
        std::set<QChar> seen;
        QSet<QString> passwords;
        // 300 passwords of 20 characters are 6000 characters, about 64 for each of the 94 if they
        // are drawn evenly. A character missing by chance is then practically impossible, so the
        // test does not fail at random.
        for (int draw = 0; draw < 300; ++draw) {
            const QString password = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"generate"}).out.chopped(1);
            QVERIFY2(!passwords.contains(password), qPrintable(password));
            passwords.insert(password);
            seen.insert(password.begin(), password.end());
        }
        // From "!" to "~" there are exactly 94 codes, 0x21 to 0x7E. With 94 different characters
        // seen and these two as the lowest and the highest, each code in between has turned up and
        // the space has not.
        QCOMPARE(seen.size(), std::size_t{94});
        QCOMPARE(*seen.begin(), QChar('!'));
        QCOMPARE(*seen.rbegin(), QChar('~'));
    }

    void generateRefusesBadLengths_data()
    {
        QTest::addColumn<QString>("length");
        // Besides the numbers just outside the range there is a sign, trailing text and a word.
        // The last value is 2 to the power of 64 plus 20, which would pass as 20 if the parser let
        // a 64-bit number wrap around.
        for (const char* length : {"7", "129", "0", "+8", "20x", "twenty", "18446744073709551636"})
            QTest::newRow(length) << QString(length);
    }

    void generateRefusesBadLengths()
    {
        QFETCH(QString, length);
        TempDir dir;
        const Run run = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"generate", length});
        QCOMPARE(run.status, 2);
        // No password may be printed along with the refusal, or a script that ignores the status
        // would use it.
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(QString::fromUtf8("Длина пароля — число от 8 до 128")), qPrintable(run.err));
    }

    // A signal while the master password is asked leaves the terminal echoing
    // again, and the companion dies by that same signal.
    void signalRestoresEcho_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl-C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGQUIT") << int(SIGQUIT);
    }

    void signalRestoresEcho()
    {
        QFETCH(int, signal);
        TempDir dir;
        writeRawStore(dir, shared);
        int controller = -1;
        int terminal = -1;
        // A pseudo-terminal is needed because echo is a setting of a terminal, and a pipe has
        // none. The test keeps both ends open, so it can read the settings while the companion
        // runs and after it has died.
        QCOMPARE(::openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
        // Owned from here on, so both ends are released even when a check below returns early.
        const vault::Descriptor controllerSide(controller);
        const vault::Descriptor terminalSide(terminal);
        termios settings {};
        QCOMPARE(::tcgetattr(terminal, &settings), 0);
        // Echo has to be on at the start; otherwise finding it on at the end would prove nothing.
        QVERIFY(settings.c_lflag & ECHO);
        const pid_t child = ::fork();
        // The order matters: setsid starts a session without a terminal, and only the leader of
        // such a session can then take this one as its controlling terminal. After that the three
        // standard streams are pointed at it.
        if (child == 0) { // the companion with the pseudo-terminal as its controlling terminal
            ::setsid();
            ::ioctl(terminal, TIOCSCTTY, 0);
            ::dup2(terminal, STDIN_FILENO);
            ::dup2(terminal, STDOUT_FILENO);
            ::dup2(terminal, STDERR_FILENO);
            // exec returns only on failure. The child then leaves with _exit, so it does not go on
            // to run the rest of the tests as a second copy, and 127 is a normal exit that the
            // signal check below refuses.
            if (::chdir(dir.path().c_str()) == 0)
                ::execl(PASSWORD_MANAGER_CLI, PASSWORD_MANAGER_CLI, "list", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        QVERIFY(child > 0);
        // Echo goes off once the prompt is shown.
        QTRY_VERIFY_WITH_TIMEOUT(::tcgetattr(terminal, &settings) == 0 && !(settings.c_lflag & ECHO), 10'000);
        // Sent only after echo was seen to be off, so the signal arrives while the password is
        // being asked. It goes straight to the process, so the same code serves signals that no
        // key sends.
        QCOMPARE(::kill(child, signal), 0);
        int status = 0;
        // Waiting for the end first makes sure the settings are read after the companion has done
        // its cleanup.
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Exiting with a code of its own would not be enough: a shell has to see a death by signal
        // to stop a script that Ctrl-C interrupted.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), signal);
        // Read again into the same structure. The settings belong to the terminal and not to the
        // process, so echo left off would stay off after the companion's death.
        QCOMPARE(::tcgetattr(terminal, &settings), 0);
        QVERIFY(settings.c_lflag & ECHO);
    }
};

// The tests start other programs and draw no windows, so a core application without a display is
// enough.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
