// The companion's password generator, run as a separate program.

#include "cli/cli_test.h"
#include "vault/entry_rules.h"
#include "vault/master_rules.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <set>

// Runs the companion's generate command as a child process and judges it by exit status, standard
// output and standard error. The data-driven tests take their cases from the _data slot of the
// same name, and each test makes its own TempDir to run in. Good runs must print a password and
// one newline, refused lengths must exit with 2, and a password that cannot be written out must
// exit with 4.
class TestCliGenerate : public QObject {
    Q_OBJECT
private slots:
    void generatedPasswords_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("length");
        QTest::newRow("default") << QStringList{"generate"} << 20;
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
        // One draw could hold all four classes by luck. If 8 characters were picked evenly from
        // 94, about 41% of draws would have no digit, since (84/94)^8 is roughly 0.41, so 50 draws
        // expose a generator that doesn't enforce the classes.
        for (int draw = 0; draw < 50; ++draw) {
            const Run run = runIn(dir.path(), PASSWORD_MANAGER_CLI, arguments);
            QCOMPARE(run.status, 0);
            // Checked before chopped(1), which needs at least one character to remove.
            QVERIFY(run.out.endsWith('\n'));
            const QString password = run.out.chopped(1);
            QCOMPARE(password.size(), length);
            QVERIFY(password.contains(QRegularExpression("[a-z]")) && password.contains(QRegularExpression("[A-Z]"))
                    && password.contains(QRegularExpression("[0-9]")) && password.contains(QRegularExpression("[^a-zA-Z0-9]")));
            QVERIFY2(!vault::checkEntry("site", "me", password.toStdString()).any(), qPrintable(password));
            // The same password goes in twice, so a mismatch can't be what produces a message.
            QCOMPARE(vault::newMasterPasswordMessages(password.toStdString(), password.toStdString()).size(), std::size_t{0});
        }
    }

    // Over a few hundred draws every one of the 94 characters turns up, nothing
    // else does, and no password comes twice.
    void generatorUsesTheWholeSet()
    {
        TempDir dir;
        std::set<QChar> seen;
        QSet<QString> passwords;
        // 300 draws of the default 20 characters give 6000 in all, about 64 for each of the 94 if
        // they are evenly spread, so a missing character is not bad luck.
        for (int draw = 0; draw < 300; ++draw) {
            const QString password = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"generate"}).out.chopped(1);
            QVERIFY2(!passwords.contains(password), qPrintable(password));
            passwords.insert(password);
            seen.insert(password.begin(), password.end());
        }
        // The set is ordered, and '!' (33) to '~' (126) spans exactly 94 codes. A size of 94 with
        // these two ends therefore leaves no gap and no outsider.
        QCOMPARE(seen.size(), std::size_t{94});
        QCOMPARE(*seen.begin(), QChar('!'));
        QCOMPARE(*seen.rbegin(), QChar('~'));
    }

    void generateRefusesBadLengths_data()
    {
        QTest::addColumn<QString>("length");
        // 7 and 129 sit just outside the range. "+8" and "20x" would pass a lenient number parser,
        // and the last value is 2^64 + 20, which would wrap to an acceptable 20 in 64 bits.
        for (const char* length : {"7", "129", "0", "+8", "20x", "twenty", "18446744073709551636"})
            QTest::newRow(length) << QString(length);
    }

    void generateRefusesBadLengths()
    {
        QFETCH(QString, length);
        TempDir dir;
        const Run run = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"generate", length});
        QCOMPARE(run.status, 2);
        // Standard output stays empty, so a script capturing it can't take an error text for a
        // password.
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(QString::fromUtf8("Длина пароля — число от 8 до 128")), qPrintable(run.err));
    }

    void passwordThatCannotBePrintedFails_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Output>("output");
        QTest::addColumn<QString>("message");
        QTest::newRow("output closed") << QStringList{"generate"} << Output::Closed
                                       << QString::fromUtf8("Не удалось вывести пароль в стандартный вывод: он закрыт.");
        QTest::newRow("output full") << QStringList{"generate", "40"} << Output::Full
                                     << QString::fromUtf8("Не удалось вывести пароль в стандартный вывод: файл слишком большой.");
    }

    void passwordThatCannotBePrintedFails()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Output, output);
        QFETCH(QString, message);
        TempDir dir;
        const Run run = companionWithout(output, dir, arguments);
        QCOMPARE(run.status, 4);
        // The whole of standard error is compared, so any extra line fails the row.
        QCOMPARE(run.err, message + "\n");
    }
};

QTEST_GUILESS_MAIN(TestCliGenerate)
#include "test_cli_generate.moc"
