// The command-line companion, run as a separate program on real files, and
// proven against the real KeePassXC.

#include "cli/csv.h"
#include "support/record_text.h"
#include "support/temp_dir.h"
#include "support/test_text.h"
#include "vault/charset.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

Q_DECLARE_METATYPE(std::string)

namespace {

const std::string master = "Master#1";

struct Run {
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
    process.write(input);
    process.closeWriteChannel();
    Run run;
    if (process.waitForFinished(120'000) && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The companion with the master password on its standard input.
Run companion(const TempDir& dir, QStringList arguments, const std::string& password = master)
{
    arguments << "--password-stdin";
    return runIn(dir.path(), PASSWORD_MANAGER_CLI, arguments, QByteArray::fromStdString(password + "\n"));
}

// keepassxc-cli, answering every password prompt with the database password.
Run keepass(const TempDir& dir, const QStringList& arguments, int prompts = 1)
{
    return runIn(dir.path(), "keepassxc-cli", arguments, QByteArray("db-password\n").repeated(prompts));
}

struct Entry {
    std::string service, login, password;
    bool operator==(const Entry&) const = default;
};

std::string record(const vault::VaultKey& key, const Entry& entry, const std::string& salt = vault::makeSalt())
{
    return *vault::encodeRecord(key, salt, entry.service, entry.login, entry.password);
}

vault::VaultKey registered(const TempDir& dir)
{
    static_cast<void>(vault::createKeyFile(dir.directory(), master));
    return vault::checkMaster(dir.directory(), master).key.value();
}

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
    const vault::StoreRead read = vault::readRecords(dir.directory(), vault::checkMaster(dir.directory(), master).key.value());
    std::vector<Entry> entries;
    for (const auto& pieces : read.entries)
        entries.push_back({std::string(pieces[0].data(), pieces[0].size()), std::string(pieces[1].data(), pieces[1].size()),
                           std::string(pieces[2].data(), pieces[2].size())});
    return entries;
}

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

} // namespace

Q_DECLARE_METATYPE(CliFault)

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
        QVERIFY(exported.err.contains(QString::fromUtf8("не зашифрована")));
        QCOMPARE(dir.mode("export.xml"), 0600u);
        const Run imported = keepass(dir, {"import", "-p", "export.xml", "moved.kdbx"}, 2);
        QVERIFY2(imported.status == 0, qPrintable(imported.err));
        for (const Entry& entry : awkward) {
            const Run shown = keepass(dir, {"show", "-s", "-a", "Title", "-a", "UserName", "-a", "Password", "moved.kdbx",
                                            QString::fromStdString(entry.service)});
            QVERIFY2(shown.status == 0, qPrintable(shown.err));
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
        QVERIFY(cli::parseCsv(dir.read("export.csv"), rows, error));
        QCOMPARE(rows.size(), awkward.size() + 1);
        QCOMPARE(std::vector<std::string>(rows[0].fields.begin(), rows[0].fields.end()),
                 (std::vector<std::string>{"Group", "Title", "Username", "Password", "URL", "Notes"}));
        for (std::size_t i = 0; i < awkward.size(); ++i) {
            const cli::CsvFields& fields = rows[i + 1].fields;
            QCOMPARE((Entry{std::string(fields[1]), std::string(fields[2]), std::string(fields[3])}), awkward[i]);
        }
    }

    // A database made with KeePassXC comes in through its own CSV export.
    void keePassXCExportImports()
    {
        TempDir dir;
        registered(dir);
        QCOMPARE(keepass(dir, {"db-create", "-p", "source.kdbx"}, 2).status, 0);
        const std::vector<Entry> entries = {{"mail", "me@example.org", "s3cret, \"quoted\""}, {"  bank  ", "  you ", "p|w||x"}};
        for (const Entry& entry : entries) {
            const Run added = runIn(dir.path(), "keepassxc-cli",
                                    {"add", "-u", QString::fromStdString(entry.login), "-p", "source.kdbx",
                                     QString::fromStdString(entry.service)},
                                    QByteArray::fromStdString("db-password\n" + entry.password + "\n"));
            QVERIFY2(added.status == 0, qPrintable(added.err));
        }
        const Run exported = keepass(dir, {"export", "--format", "csv", "source.kdbx"});
        QCOMPARE(exported.status, 0);
        dir.write("keepassxc.csv", exported.out.toStdString());
        const Run imported = companion(dir, {"import", "--format", "csv", "keepassxc.csv"});
        QVERIFY2(imported.status == 0, qPrintable(imported.err));
        QCOMPARE(stored(dir), entries);
    }

    void importsEveryKnownLayout_data()
    {
        QTest::addColumn<std::string>("csv");
        QTest::addColumn<std::string>("service");
        QTest::newRow("Chrome") << std::string("name,url,username,password,note\r\n"
                                               "mail,https://mail.example.org/,me,pw1,\r\n") << std::string("mail");
        QTest::newRow("Firefox, named by its address")
            << std::string("\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\",\"timeCreated\","
                           "\"timeLastUsed\",\"timePasswordChanged\"\n"
                           "\"https://me@mail.example.org:8443/login\",\"me\",\"pw1\",,\"\",\"{1}\",\"1\",\"1\",\"1\"\n")
            << std::string("mail.example.org");
        QTest::newRow("Bitwarden") << std::string("folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
                                                  "login_password,login_totp\n"
                                                  ",,login,mail,,,0,https://mail.example.org,me,pw1,\n") << std::string("mail");
        QTest::newRow("byte-order mark, LF in a quoted note")
            << std::string("\xEF\xBB\xBFname,url,username,password,note\n"
                           "mail,,me,pw1,\"two\nlines\"\n\n") << std::string("mail");
    }

    void importsEveryKnownLayout()
    {
        QFETCH(std::string, csv);
        QFETCH(std::string, service);
        TempDir dir;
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
        for (const QString& line : expected)
            QVERIFY2(refused.err.contains(line + "\n"), qPrintable(refused.err));
        QCOMPARE(dir.read("Passwords"), before);

        const Run skipped = companion(dir, {"import", "--format", "csv", "in.csv", "--skip-invalid"});
        QCOMPARE(skipped.status, 0);
        QCOMPARE(stored(dir), (std::vector<Entry>{{"old", "a", "b"}, {"good", "me", "pw"}}));
    }

    // Each kind of damage a line can have, found by check with its line number,
    // and left behind by salvage, which copies every other line byte for byte.
    void checkAndSalvageDamagedStores_data()
    {
        QTest::addColumn<QStringList>("kinds"); // one a line of the store; "good" decodes
        QTest::addColumn<QStringList>("reasons");
        const QString good = "good";
        QTest::newRow("all good") << QStringList{good, good} << QStringList{};
        QTest::newRow("odd hex") << QStringList{good, "odd hex", good} << QStringList{"не шестнадцатеричная строка"};
        QTest::newRow("not hex") << QStringList{"not hex", good} << QStringList{"не шестнадцатеричная строка"};
        QTest::newRow("bad Base64") << QStringList{good, "bad Base64"} << QStringList{"внутри не Base64"};
        QTest::newRow("byte above 0x7F") << QStringList{"byte above 0x7F"} << QStringList{"текст записи не ASCII"};
        QTest::newRow("missing separator") << QStringList{good, "missing separator"} << QStringList{"нет разделителей частей записи"};
        QTest::newRow("nonce not hex") << QStringList{"nonce not hex", good} << QStringList{"испорчен одноразовый номер (nonce)"};
        QTest::newRow("changed nonce") << QStringList{"changed nonce", good}
                                       << QStringList{"не прошла проверку подлинности: изменена или зашифрована другим ключом"};
        QTest::newRow("changed tag") << QStringList{good, "changed tag", good}
                                     << QStringList{"не прошла проверку подлинности: изменена или зашифрована другим ключом"};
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
            const std::string good = record(key, {"s" + std::to_string(i), "login", "password"}, std::string(40, 'a'));
            const QString kind = kinds[i];
            std::string line = good;
            if (kind == "odd hex") line = good.substr(1);
            if (kind == "not hex") line = "g" + good.substr(1);
            if (kind == "bad Base64") line = hexOf("QQ=A");
            if (kind == "byte above 0x7F") line = entryRecord(recordText(good) + "\x80");
            if (kind == "missing separator") line = entryRecord(recordText(good).substr(0, recordText(good).rfind(vault::recordSeparator)));
            if (kind == "changed nonce") line = changedDigit(good, 1, 5);
            if (kind == "nonce not hex") line = changedDigit(good, 1, 5, 'z');
            if (kind == "changed tag") line = changedDigit(good, 2, -1);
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
        QCOMPARE(checked.status, damagedList.isEmpty() ? 0 : 1);
        QString expected = damagedList + QString::fromUtf8("Записей: %1\n").arg(entries)
            + QString::fromUtf8("После последней строки 30 байт оборванного сохранения: это не запись, следующее "
                                "сохранение их заменит.\n");
        if (!damagedList.isEmpty())
            expected += QString::fromUtf8("Поврежденных строк: %1\n").arg(damagedList.count('\n'));
        QCOMPARE(checked.out, expected);

        const Run salvaged = companion(dir, {"salvage", "-o", "rescued"});
        QCOMPARE(salvaged.status, 0);
        QCOMPARE(dir.read("rescued/Key"), keyFile);
        QCOMPARE(dir.read("rescued/Passwords"), readable);
        QCOMPARE(QString::fromStdString(dir.read("rescued/damaged-lines.txt")), damagedList);
        QCOMPARE(dir.mode("rescued/Passwords"), 0600u);
        QCOMPARE(dir.read("Passwords"), store);
        QCOMPARE(dir.read("Key"), keyFile);
    }

    // Bad input of every kind: a clear message, a nonzero status, nothing written.
    void badInputWritesNothing_data()
    {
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
                                     << QString::fromUtf8("Не удалось прочитать файл Key: файл не найден.");
        QTest::newRow("key file is a directory") << QStringList{"export", "--format", "csv", "-o", "x.csv"} << CliFault::KeyDirectory << QByteArray() << 4
                                                 << QString::fromUtf8("Не удалось прочитать файл Key: это не обычный файл.");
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
                                         << QString::fromUtf8("Менеджер паролей открыт в этом каталоге");
        QTest::newRow("no room to write") << importCsv << CliFault::Full << QByteArray() << 4
                                          << QString::fromUtf8("Не удалось записать файл Passwords: файл слишком большой.");
        QTest::newRow("unknown option") << QStringList{"list", "--all"} << CliFault::None << QByteArray() << 2 << QString::fromUtf8("Неизвестный параметр --all.");
        QTest::newRow("option of another command") << QStringList{"check", "-o", "x"} << CliFault::None << QByteArray() << 2
                                                   << QString::fromUtf8("Параметр -o не для команды check.");
        QTest::newRow("no format") << QStringList{"export", "-o", "x"} << CliFault::None << QByteArray() << 2
                                   << QString::fromUtf8("Укажите --format keepass-xml или --format csv.");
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
        dir.write("in.csv", csv.isEmpty() ? "name,username,password\nnew,me,pw\n" : csv.toStdString());
        if (fault == CliFault::NoKey)
            std::filesystem::remove(dir.file("Key"));
        if (fault == CliFault::KeyDirectory) {
            std::filesystem::remove(dir.file("Key"));
            std::filesystem::create_directory(dir.file("Key"));
        }
        vault::Descriptor lock(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
        if (fault == CliFault::Locked)
            QCOMPARE(::flock(lock.get(), LOCK_EX), 0);
        const QStringList before = dir.snapshot();
        const std::string password = fault == CliFault::WrongPassword    ? "Master#2"
                                     : fault == CliFault::CyrillicPassword ? "Пароль#1"
                                                                           : master;
        Run run;
        if (fault == CliFault::Full) // the store may grow by less than the new record
            run = runIn(dir.path(), "prlimit", QStringList{"--fsize=" + QString::number(dir.read("Passwords").size() + 100),
                                                           PASSWORD_MANAGER_CLI} + arguments + QStringList{"--password-stdin"},
                        QByteArray::fromStdString(master + "\n"));
        else
            run = companion(dir, arguments, password);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(dir.snapshot(), before);
    }

    // Passwords on a screen need asking for: a terminal as output takes --to-terminal.
    void exportToATerminalNeedsTheFlag()
    {
        TempDir dir;
        writeStore(dir, {{"mail", "me", "s3cret-pass"}});
        const QString command = QString(PASSWORD_MANAGER_CLI) + " export --format csv --password-stdin";
        // script(1) gives the companion a terminal as its standard output.
        const Run refused = runIn(dir.path(), "script", {"-q", "-e", "-c", command, "/dev/null"},
                                  QByteArray::fromStdString(master + "\n"));
        QCOMPARE(refused.status, 2);
        QVERIFY(refused.out.contains(QString::fromUtf8("укажите -o ФАЙЛ или --to-terminal")));
        QVERIFY(!refused.out.contains("s3cret-pass"));
        const Run shown = runIn(dir.path(), "script", {"-q", "-e", "-c", command + " --to-terminal", "/dev/null"},
                                QByteArray::fromStdString(master + "\n"));
        QCOMPARE(shown.status, 0);
        QVERIFY(shown.out.contains("s3cret-pass"));
    }

    void helpForEveryCommand()
    {
        TempDir dir;
        for (const char* command : {"check", "list", "export", "import", "salvage"}) {
            const Run help = runIn(dir.path(), PASSWORD_MANAGER_CLI, {command, "--help"});
            QCOMPARE(help.status, 0);
            QVERIFY(help.out.startsWith(QString::fromUtf8("Использование: password-manager-cli ") + command));
        }
        const Run general = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"--help"});
        QCOMPARE(general.status, 0);
        QVERIFY(general.out.contains(QString::fromUtf8("Коды выхода:")));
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
        QCOMPARE(listed.out, expected);
        for (const Entry& entry : awkward)
            if (entry.password.size() > 3) // shorter ones occur inside service names
                QVERIFY(!listed.out.contains(QString::fromStdString(entry.password)));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
