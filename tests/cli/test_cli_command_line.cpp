// The companion's command line as a whole: options, help, bad input of every
// command, and the terminal it asks on.

#include "cli/cli_test.h"
#include "cli/command_table.h"

#include <QRegularExpression>
#include <QTest>

#include <sys/wait.h>

#include <csignal>
#include <filesystem>

// Starts the built companion as a separate process in a fresh temporary directory and judges it
// from outside: exit status, standard output, standard error and the files left behind. Qt Test
// runs a slot once for each row that the slot of the same name with _data adds, so a new case is
// usually just a new row. The bad-input test compares directory snapshots, the pipe test reads the
// store back, and the signal test needs a real terminal because it looks at the echo setting. The
// help test walks the command table itself, so it follows the table as commands are added.
class TestCliCommandLine : public QObject {
    Q_OBJECT
private slots:
    // Bad input of every kind: a clear message, a nonzero status, nothing written.
    void badInputWritesNothing_data()
    {
        // Rows stream their values in this column order and with these exact types. A bare ""
        // would arrive as a QString, so the csv column needs an explicit QByteArray.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CliFault>("fault");
        QTest::addColumn<QByteArray>("csv"); // the content of in.csv; empty: one valid row
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QStringList importCsv{"import", "--format", "csv", "in.csv"};
        // The statuses in this table fall into groups: 1 for refused content of the CSV, 2 for a
        // wrong command line, 3 for the master password, 4 for files, directories and the lock. A
        // new row should take the status of its group.
        QTest::newRow("wrong password") << QStringList{"list"} << CliFault::WrongPassword << QByteArray() << 3 << QString::fromUtf8("Неверный мастер-пароль!");
        QTest::newRow("non-ASCII password") << QStringList{"check"} << CliFault::CyrillicPassword << QByteArray() << 3
                                            << QString::fromUtf8("Мастер-пароль не может содержать такие символы!");
        QTest::newRow("no key file") << QStringList{"check"} << CliFault::NoKey << QByteArray() << 4
                                     << QString::fromUtf8("Не удалось прочитать файл Key: файл не найден.\n"
                                                          "Запустите команду в каталоге менеджера паролей или укажите "
                                                          "--directory КАТАЛОГ.");
        // The output x.csv does not exist beforehand, so the snapshot also proves that a failed
        // export leaves no empty output file.
        QTest::newRow("key file is a directory") << QStringList{"export", "--format", "csv", "-o", "x.csv"} << CliFault::KeyDirectory << QByteArray() << 4
                                                 << QString::fromUtf8("Не удалось прочитать файл Key: это не обычный файл.");
        // in.csv is written for every row, so it serves here as the output that already exists.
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
        // The default valid CSV is used here, so the lock is the one thing that can stop the
        // import.
        QTest::newRow("program running") << importCsv << CliFault::Locked << QByteArray() << 4
                                         << QString::fromUtf8("Менеджер паролей или другая копия password-manager-cli "
                                                              "открыты в этом каталоге: закройте их и повторите.");
        QTest::newRow("no room to write") << importCsv << CliFault::Full << QByteArray() << 4
                                          << QString::fromUtf8("Не удалось записать файл Passwords: файл слишком большой.");
        QTest::newRow("unknown option") << QStringList{"list", "--all"} << CliFault::None << QByteArray() << 2 << QString::fromUtf8("Неизвестный параметр --all.");
        // -o is a real option, of export and salvage, so this must be told apart from an unknown
        // one.
        QTest::newRow("option of another command") << QStringList{"check", "-o", "x"} << CliFault::None << QByteArray() << 2
                                                   << QString::fromUtf8("Параметр -o не для команды check.");
        QTest::newRow("no format") << QStringList{"export", "-o", "x"} << CliFault::None << QByteArray() << 2
                                   << QString::fromUtf8("Укажите --format keepass-xml или --format csv.");
        QTest::newRow("unknown command") << QStringList{"slavage", "-o", "x"} << CliFault::None << QByteArray() << 2
                                         << QString::fromUtf8("Неизвестная команда slavage.");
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
        // The default row is valid, so a row that leaves csv empty fails because of its fault or
        // arguments and not its data. It also means that a truly empty CSV file cannot be tested
        // through this column.
        dir.write("in.csv", csv.isEmpty() ? "name,username,password\nnew,me,pw\n" : csv.toStdString());
        damageDirectory(dir, fault);
        // Taken after the damage and before the run: earlier, the damage itself would count as a
        // change; later, a change by the companion would go unseen.
        const QStringList before = dir.snapshot();
        const Run run = runWithFault(dir, arguments, fault);
        QCOMPARE(run.status, status);
        // Only a part is looked for, because some rows give just the telling piece of a longer
        // message, such as one without the file name.
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(dir.snapshot(), before);
    }

    // A mistyped command is told with the command meant, when one is near, and two
    // lines of usage that point to the help, not the whole help.
    void mistypedCommandIsToldShortly_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("told");
        const QString usage = QString::fromUtf8(
            "Использование: password-manager-cli [--directory КАТАЛОГ] КОМАНДА [ПАРАМЕТРЫ]\n"
            "Все команды: password-manager-cli --help; одна команда: password-manager-cli КОМАНДА --help.\n");
        QTest::newRow("a letter dropped") << QStringList{"lst"}
                                          << QString::fromUtf8("Неизвестная команда lst. Возможно, имелась в виду команда list.\n") + usage;
        QTest::newRow("letters swapped, with options") << QStringList{"exprot", "--format", "csv"}
                                                       << QString::fromUtf8("Неизвестная команда exprot. Возможно, имелась в виду команда export.\n") + usage;
        // No command resembles frob, so the suggestion must be left out instead of naming a poor
        // match.
        QTest::newRow("nothing near") << QStringList{"frob"} << QString::fromUtf8("Неизвестная команда frob.\n") + usage;
        QTest::newRow("unknown option") << QStringList{"list", "--all"} << QString::fromUtf8("Неизвестный параметр --all.\n") + usage;
    }

    void mistypedCommandIsToldShortly()
    {
        QFETCH(QStringList, arguments);
        // The directory stays empty, without a Key or a store. Status 2 and not 4 therefore shows
        // that the command line is judged before the files are needed.
        TempDir dir;
        const Run run = runIn(dir.path(), PASSWORD_MANAGER_CLI, arguments);
        QCOMPARE(run.status, 2);
        // The whole of standard error is compared, so the full help or an extra line would fail
        // here.
        QTEST(run.err, "told");
        QCOMPARE(run.out, QString());
    }

    // Every command of the table has its help, the same from "CMD --help" and
    // "help CMD", and a line in the program's help.
    // A reader that goes away ends the output quietly with the status --help gives,
    // and a command that writes the files still completes its write.
    void closedPipeEndsQuietly_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("entriesAfter");
        // 141 is 128 + 13, the status a shell reports for a process ended by SIGPIPE. The shared
        // store has four entries, so 4 in the last column means nothing was added or removed.
        QTest::newRow("list") << QStringList{"list"} << 141 << 4;
        QTest::newRow("find") << QStringList{"find", "mail"} << 141 << 4;
        QTest::newRow("show") << QStringList{"show", "Bank", "--password-only"} << 141 << 4;
        QTest::newRow("export") << QStringList{"export", "--format", "csv"} << 141 << 4;
        // The reader is gone before the password can be read, so saving it would leave an entry
        // whose password nobody has seen: the count must stay 4 and not become 5.
        QTest::newRow("generated password never shown is not saved") << QStringList{"add", "new", "me", "--generate"} << 141 << 4;
        // With nothing to print, the missing reader is not noticed: the removal succeeds and four
        // entries become three.
        QTest::newRow("remove prints nothing on stdout") << QStringList{"remove", "--number", "4"} << 0 << 3;
    }

    void closedPipeEndsQuietly()
    {
        QFETCH(QStringList, arguments);
        TempDir dir;
        writeRawStore(dir, shared);
        const Run run = companionWithout(Output::ReaderGone, dir, arguments);
        QTEST(run.status, "status");
        // Only the runs that ended early must be silent. A successful remove names its backup on
        // standard error, so its text is not compared.
        if (run.status != 0)
            QCOMPARE(run.err, QString());
        // The cast matters: QTEST fetches the column as the type of its first argument, and the
        // column is an int.
        QTEST(int(stored(dir).size()), "entriesAfter");
        QVERIFY(namesStartingWith(dir.path(), "Passwords.tmp").empty());
    }

    // Compares the two ways of asking for a command's help and looks each command up in the
    // general help. The names come from the table, so a command added there without help text
    // fails here with no change to the test.
    void helpForEveryCommand()
    {
        TempDir dir;
        const Run general = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"--help"});
        QCOMPARE(general.status, 0);
        QVERIFY(general.out.contains(QString::fromUtf8("Коды выхода:")));
        // The two spaces before and the one after keep the match to a whole number at the start of
        // a line: the search for 1 is not satisfied by the line for 141.
        for (const int status : {0, 1, 2, 3, 4, 141})
            QVERIFY2(general.out.contains(QString("\n  %1 ").arg(status)), qPrintable(QString::number(status)));
        for (const cli::CommandRow& row : cli::commandTable()) {
            // The length is passed along because the name's characters need not end in a zero
            // byte.
            const QString command = QString::fromUtf8(row.name.data(), qsizetype(row.name.size()));
            const Run help = runIn(dir.path(), PASSWORD_MANAGER_CLI, {command, "--help"});
            QCOMPARE(help.status, 0);
            QVERIFY2(help.out.startsWith(QString::fromUtf8("Использование: password-manager-cli ") + command + " "), qPrintable(command));
            QCOMPARE(runIn(dir.path(), PASSWORD_MANAGER_CLI, {"help", command}).out, help.out);
            // The name must stand at the start of an indented line and end at a space or line end,
            // so neither a mention in running text nor a longer name that begins the same way
            // counts.
            QVERIFY2(general.out.contains(QRegularExpression("\\n  " + QRegularExpression::escape(command) + "[ \\n]")),
                     qPrintable(command));
        }
        const Run version = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"--version"});
        QCOMPARE(version.status, 0);
        QVERIFY(version.out.startsWith("password-manager-cli 1."));
        // Help and version must work without a store and create nothing: the directory is still
        // empty. The {} stands for the end iterator.
        QCOMPARE(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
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
        OnTerminal companion(dir, {"list"});
        QVERIFY(companion.started());
        QVERIFY(companion.waitFor("Мастер-пароль: "));
        // The prompt can appear before echo is switched off, so the state is polled for up to ten
        // seconds. A signal sent too early would find echo still on, and the last check would pass
        // without anything having been restored.
        QTRY_VERIFY_WITH_TIMEOUT(!companion.echoing(), 10'000);
        QCOMPARE(::kill(companion.pid(), signal), 0);
        const int status = companion.finish();
        // Death by the signal is required, not an ordinary exit with a number like 130 after
        // Ctrl-C, because a parent process can tell the two apart.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), signal);
        // Echo belongs to the terminal and outlives the process, so this is checked after the
        // companion has ended.
        QVERIFY(companion.echoing());
    }
};

// A main without a GUI application, so no display is needed. The include below it is required
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCliCommandLine)
#include "test_cli_command_line.moc"
