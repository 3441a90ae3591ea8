// The companion's list, find and show, run as a separate program on real files.

#include "cli/cli_test.h"
#include "support/search_cases.h"

#include <QTest>

// Runs the companion as a separate process on a store written into a fresh temporary directory,
// then compares its exit status, stdout and stderr with exact expected text. Qt Test calls each
// slot ending in _data first, then the slot of the same name once per row, so the column names and
// types declared in one must match the QFETCH lines of the other. Each run builds its own
// directory, so rows share no files and can run in any order. Successful reads must leave stderr
// empty in the table-driven tests, while output that cannot be delivered must turn into a failure
// status and one message.
class TestCliReading : public QObject {
    Q_OBJECT
private slots:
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

    // Numbers, search and one entry shown, on a store sealed by the test itself.
    void readingCommands_data()
    {
        // Expected output is compared whole, tabs and final line feeds included. Entry numbers
        // start at 1 and follow the store's order.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        QTest::newRow("list --numbers") << QStringList{"list", "--numbers"} << QString("1\tmail\n2\tBank\n3\tmail\n4\tshop\n");
        // Entries 1 and 3 match by service, entry 4 only by its login MAILER. It keeps its store
        // number 4 though it is the third match, so the number can be passed on to show.
        QTest::newRow("find in services and logins, any case")
            << QStringList{"find", "MaIl"} << QString("1\tmail\tme@example.org\n3\tmail\twork\n4\tshop\tMAILER\n");
        QTest::newRow("find in a login only") << QStringList{"find", "alice"} << QString("2\tBank\tAlice\n");
        // Passwords in this store begin with "pw-", so empty output proves that find does not look
        // into them. Finding nothing still has to exit with 0.
        QTest::newRow("find nothing") << QStringList{"find", "pw-"} << QString();
        QTest::newRow("show by name") << QStringList{"show", "Bank"}
                                      << QString::fromUtf8("Сервис: Bank\nЛогин: Alice\nПароль: pw-two\n");
        // The service "mail" belongs to both entries 1 and 3; the number singles out the one with
        // login "work".
        QTest::newRow("show by number") << QStringList{"show", "--number", "3"}
                                        << QString::fromUtf8("Сервис: mail\nЛогин: work\nПароль: pw-three\n");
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
        QCOMPARE(run.err, QString());
        // The snapshot taken before the run must still match: reading commands may not alter the
        // directory.
        QCOMPARE(dir.snapshot(), before);
    }

    // The window's search, from the terminal: the same matches in the same order, with their numbers.
    void findMatchesAsTheWindowDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("out");
        for (const SearchCase& row : searchCases) {
            QString out;
            // Found indexes count from 0 and printed numbers from 1, so index 2 becomes a line
            // starting with 3. Passing service and login to one arg call fills both places in a
            // single pass, so a percent marker inside a service name is not replaced by the login.
            for (const std::size_t index : row.found)
                out += QString("%1\t%2\t%3\n").arg(index + 1).arg(QString::fromStdString(searchedEntries[index].first),
                                                                 QString::fromStdString(searchedEntries[index].second));
            QTest::newRow(row.name) << QString::fromUtf8(row.text) << out;
        }
    }

    void findMatchesAsTheWindowDoes()
    {
        QFETCH(QString, text);
        QFETCH(QString, out);
        std::vector<Entry> entries;
        // Entries must be pushed in the order of searchedEntries, because the expected numbers are
        // computed from its indexes.
        for (const auto& [service, login] : searchedEntries)
            entries.push_back({service, login, "pw-" + service});
        TempDir dir;
        writeRawStore(dir, entries);
        const Run run = companion(dir, {"find", text});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.out, out);
        QCOMPARE(run.err, QString());
    }

    // An entry that cannot be printed fails the command, rather than vanishing unsaid.
    void entryThatCannotBePrintedFails_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Output>("output");
        QTest::addColumn<QString>("message");
        // The message depends on two things: what was being printed (the entry, or the password
        // alone) and why the output failed.
        QTest::newRow("entry, output closed") << QStringList{"show", "Bank"} << Output::Closed
                                              << QString::fromUtf8("Не удалось вывести запись в стандартный вывод: он закрыт.");
        QTest::newRow("password, output full") << QStringList{"show", "Bank", "--password-only"} << Output::Full
                                               << QString::fromUtf8("Не удалось вывести пароль в стандартный вывод: файл слишком большой.");
        // A listing, a search, a check or an audit that never reached its reader is no result (nor "nothing found").
        const QString closed = QString::fromUtf8("Не удалось вывести результат в стандартный вывод: он закрыт.");
        const QString full = QString::fromUtf8("Не удалось вывести результат в стандартный вывод: файл слишком большой.");
        for (const QStringList& arguments : {QStringList{"list"}, QStringList{"find", "mail"}, QStringList{"check"},
                                             QStringList{"audit"}}) {
            // The row name takes only the command word, which differs for all four commands,
            // giving eight distinct rows such as "list, output closed".
            QTest::addRow("%s, output closed", qPrintable(arguments[0])) << arguments << Output::Closed << closed;
            QTest::addRow("%s, output full", qPrintable(arguments[0])) << arguments << Output::Full << full;
        }
    }

    void entryThatCannotBePrintedFails()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Output, output);
        QFETCH(QString, message);
        TempDir dir;
        writeRawStore(dir, shared);
        const Run run = companionWithout(output, dir, arguments);
        QCOMPARE(run.status, 4);
        // Equality, not a search within the text: any additional line on stderr fails the test
        // too.
        QCOMPARE(run.err, message + "\n");
    }
};

// The guiless main creates no GUI application, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestCliReading)
#include "test_cli_reading.moc"
