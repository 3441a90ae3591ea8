// The companion's export and import, run as a separate program on real files,
// and proven against the real KeePassXC.

#include "cli/cli_test.h"
#include "cli/csv.h"

#include <QTest>

// Runs the companion's export and import as real commands and checks the result from the outside.
// One direction seeds a store, exports it and reads the file back through KeePassXC or the CSV
// parser; the other feeds it CSV files and compares the store afterwards. Tests work in temporary
// directories of their own and share no state beyond the fixed list of awkward entries. Within a
// test the steps build on each other, so a command's exit status is checked before its result is
// used.
class TestCliTransfer : public QObject {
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
        // The export holds passwords in the clear, so nobody but the owner may read or write it.
        QCOMPARE(dir.mode("export.xml"), 0600u);
        const Run imported = keepass(dir, {"import", "-p", "export.xml", "moved.kdbx"}, 2);
        QVERIFY2(imported.status == 0, qPrintable(imported.err));
        for (const Entry& entry : awkward) {
            // With -s the password is printed as it is, and the -a options set which attributes
            // appear and in what order, which the comparison below depends on.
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
        // One row more than there are entries, for the header; the loop below therefore reads
        // entry i from row i + 1.
        QCOMPARE(rows.size(), awkward.size() + 1);
        QCOMPARE(std::vector<std::string>(rows[0].fields.begin(), rows[0].fields.end()),
                 (std::vector<std::string>{"Group", "Title", "Username", "Password", "URL", "Notes"}));
        for (std::size_t i = 0; i < awkward.size(); ++i) {
            const cli::CsvFields& fields = rows[i + 1].fields;
            // Field 0 is the group, so service, login and password sit in fields 1 to 3. URL and
            // Notes are not compared.
            QCOMPARE((Entry{std::string(fields[1]), std::string(fields[2]), std::string(fields[3])}), awkward[i]);
        }
    }

    // A database made with KeePassXC comes in through its own CSV export.
    void keePassXCExportImports()
    {
        TempDir dir;
        registered(dir);
        QCOMPARE(keepass(dir, {"db-create", "-p", "source.kdbx"}, 2).status, 0);
        // The comma and quotes in the first password need CSV quoting, and the spaces around the
        // second service and login are lost if either side trims.
        const std::vector<Entry> entries = {{"mail", "me@example.org", "s3cret, \"quoted\""}, {"  bank  ", "  you ", "p|w||x"}};
        for (const Entry& entry : entries) {
            // Two different secrets go in on standard input, in the order they are asked for:
            // first the one that opens the database, then the new entry's password.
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
        // Compares the whole store, so an extra, missing or reordered entry fails as well as a
        // changed one.
        QCOMPARE(stored(dir), entries);
    }

    void importsEveryKnownLayout_data()
    {
        QTest::addColumn<std::string>("csv");
        QTest::addColumn<std::string>("service");
        QTest::newRow("Chrome") << std::string("name,url,username,password,note\r\n"
                                               "mail,https://mail.example.org/,me,pw1,\r\n") << std::string("mail");
        // There is no name column here, so the service comes from the address: scheme, user, port
        // 8443 and path are dropped, leaving mail.example.org.
        QTest::newRow("Firefox, named by its address")
            << std::string("\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\",\"timeCreated\","
                           "\"timeLastUsed\",\"timePasswordChanged\"\n"
                           "\"https://me@mail.example.org:8443/login\",\"me\",\"pw1\",,\"\",\"{1}\",\"1\",\"1\",\"1\"\n")
            << std::string("mail.example.org");
        QTest::newRow("Bitwarden") << std::string("folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
                                                  "login_password,login_totp\n"
                                                  ",,login,mail,,,0,https://mail.example.org,me,pw1,\n") << std::string("mail");
        // The mark stands right before "name" and would make that column unknown if it stayed. The
        // blank line at the end must not count as a row.
        QTest::newRow("byte-order mark, LF in a quoted note")
            << std::string("\xEF\xBB\xBFname,url,username,password,note\n"
                           "mail,,me,pw1,\"two\nlines\"\n\n") << std::string("mail");
    }

    void importsEveryKnownLayout()
    {
        QFETCH(std::string, csv);
        QFETCH(std::string, service);
        TempDir dir;
        // An entry already present shows that an import adds after what is there and does not
        // replace it.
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
        // Only the presence of each complete line is checked, not their order or what else is
        // printed.
        for (const QString& line : expected)
            QVERIFY2(refused.err.contains(line + "\n"), qPrintable(refused.err));
        QCOMPARE(dir.read("Passwords"), before);

        const Run skipped = companion(dir, {"import", "--format", "csv", "in.csv", "--skip-invalid"});
        // Refused rows do not make the run a failure once skipping was asked for.
        QCOMPARE(skipped.status, 0);
        QCOMPARE(stored(dir), (std::vector<Entry>{{"old", "a", "b"}, {"good", "me", "pw"}}));
    }

    // Passwords on a screen need asking for: a terminal as output takes --to-terminal.
    void exportToATerminalNeedsTheFlag()
    {
        TempDir dir;
        writeStore(dir, {{"mail", "me", "s3cret-pass"}});
        // One string, because script hands it to a shell. The master password comes by standard
        // input, so no prompt is involved.
        const QString command = QString(PASSWORD_MANAGER_CLI) + " export --format csv --password-stdin";
        // script(1) gives the companion a terminal as its standard output.
        const Run refused = runIn(dir.path(), "script", {"-q", "-e", "-c", command, "/dev/null"},
                                  QByteArray::fromStdString(master + "\n"));
        // The companion's own status, which script passes on because of -e.
        QCOMPARE(refused.status, 2);
        // On a terminal, standard output and error arrive as one stream, so the message is looked
        // for in out.
        QVERIFY(refused.out.contains(QString::fromUtf8("укажите -o ФАЙЛ или --to-terminal")));
        QVERIFY(!refused.out.contains("s3cret-pass"));
        const Run shown = runIn(dir.path(), "script", {"-q", "-e", "-c", command + " --to-terminal", "/dev/null"},
                                QByteArray::fromStdString(master + "\n"));
        QCOMPARE(shown.status, 0);
        // Looks for the password alone, since a terminal changes line ends and may echo input.
        QVERIFY(shown.out.contains("s3cret-pass"));
    }
};

// Provides a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestCliTransfer)
#include "test_cli_transfer.moc"
