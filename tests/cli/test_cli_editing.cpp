// The companion's add, edit and remove, run as a separate program on real files.

#include "cli/cli_test.h"
#include "files/identity.h"
#include "support/lock_refusal.h"

#include <QRegularExpression>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

// Runs the companion's editing commands on stores the tests seal themselves, then opens the result
// with the vault's reader and compares it with the expected entries. Most slots start from the
// shared four-entry store, run one command and check the bytes on disk as well as the decoded
// entries. Edit and remove replace the store and leave a backup, while add appends in place and
// leaves none, and many expectations turn on that difference. Refusals are checked by a directory
// snapshot taken before the run. Further slots cover linked stores, leftover temporaries, file
// systems without locks, lost output and typing at a terminal.
class TestCliEditing : public QObject {
    Q_OBJECT
private slots:
    // One entry changed or removed in a store sealed by the test: every other line
    // keeps its bytes and place, the old store is kept as a private backup, and the
    // vault's reader opens the result.
    void editAndRemoveTouchOnlyTheChosenEntry_data()
    {
        // The arguments alone do not say what should happen to the file, so each row also gives
        // the line touched and the full list of entries afterwards.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("more"); // standard input after the master password
        QTest::addColumn<int>("changedLine"); // the line changed or removed, from 0
        QTest::addColumn<std::vector<Entry>>("after"); // a password "generated" is the one printed
        QTest::addColumn<int>("generated"); // its length, 0 when none is
        // The expected lists reuse the shared entries and spell out only the one that changes. Two
        // of the four are named mail, the first and the third, which is why some rows choose by
        // number.
        const std::vector<Entry>& e = shared;
        // The bars, including the two at the end, must come back unchanged from the store. The
        // login Alice is not given on the command line and must survive the edit.
        QTest::newRow("new password by name") << QStringList{"edit", "Bank", "--new-password"} << "n3w|pass||\n" << 1
                                              << std::vector<Entry>{e[0], {"Bank", "Alice", "n3w|pass||"}, e[2], e[3]} << 0;
        QTest::newRow("generated password") << QStringList{"edit", "Bank", "--generate"} << "" << 1
                                            << std::vector<Entry>{e[0], {"Bank", "Alice", "generated"}, e[2], e[3]} << 20;
        QTest::newRow("generated password, 40 long, and a login")
            << QStringList{"edit", "--number", "3", "--generate=40", "--login", "boss"} << "" << 2
            << std::vector<Entry>{e[0], e[1], {"mail", "boss", "generated"}, e[3]} << 40;
        QTest::newRow("service and login by number")
            << QStringList{"edit", "--number", "3", "--service", "work-mail", "--login", "boss"} << "" << 2
            << std::vector<Entry>{e[0], e[1], {"work-mail", "boss", "pw-three"}, e[3]} << 0;
        // A login of two spaces is accepted and kept as it is: it is neither trimmed nor taken for
        // an empty one.
        QTest::newRow("first entry") << QStringList{"edit", "--number", "1", "--login", "  "} << "" << 0
                                     << std::vector<Entry>{{"mail", "  ", "pw-one"}, e[1], e[2], e[3]} << 0;
        QTest::newRow("last entry") << QStringList{"edit", "shop", "--service", "Shop2"} << "" << 3
                                    << std::vector<Entry>{e[0], e[1], e[2], {"Shop2", "MAILER", "pw-four"}} << 0;
        // For a removal changedLine is the line that disappears, and the expected list is one
        // entry shorter. The test body tells a removal from an edit by that length.
        QTest::newRow("remove by number") << QStringList{"remove", "--number", "1"} << "" << 0
                                          << std::vector<Entry>{e[1], e[2], e[3]} << 0;
        QTest::newRow("remove by name") << QStringList{"remove", "Bank"} << "" << 1 << std::vector<Entry>{e[0], e[2], e[3]} << 0;
        QTest::newRow("remove the last") << QStringList{"remove", "--number", "4"} << "" << 3
                                         << std::vector<Entry>{e[0], e[1], e[2]} << 0;
    }

    void editAndRemoveTouchOnlyTheChosenEntry()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, more);
        QFETCH(int, changedLine);
        QFETCH(std::vector<Entry>, after);
        QFETCH(int, generated);
        const auto line = std::size_t(changedLine);
        TempDir dir;
        // Keeps the sealed lines exactly as written, so that later the untouched ones can be
        // compared byte by byte and not just by their decoded content.
        const std::vector<std::string> oldLines = writeRawStore(dir, shared);
        const std::string oldStore = dir.read("Passwords");
        const Run run = companion(dir, arguments, master, more.toStdString());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        if (generated) {
            QVERIFY(run.out.endsWith('\n'));
            // The password is whatever was printed before the final line feed. It then takes the
            // place of the word "generated" in the expected list, so the later comparison with the
            // store proves that the printed password is the saved one.
            const std::string password = run.out.chopped(1).toStdString();
            QCOMPARE(int(password.size()), generated);
            for (Entry& entry : after)
                if (entry.password == "generated")
                    entry.password = password;
        } else {
            // Without a generated password standard output stays empty; the notes for the user go
            // to standard error.
            QCOMPARE(run.out, QString());
        }

        std::vector<std::string> expectedLines = oldLines;
        const std::vector<std::string> newLines = linesOf(dir.read("Passwords"));
        if (after.size() < shared.size()) {
            expectedLines.erase(expectedLines.begin() + changedLine);
        } else {
            // The bytes of the resealed line are not known in advance, so it must merely differ
            // from the old one and is then copied into the expectation. What it holds is checked
            // through stored() below. The size is tested first so that the index stays in range.
            QVERIFY(newLines.size() > line && newLines[line] != oldLines[line]);
            expectedLines[line] = newLines[line];
        }
        // Catches a line resealed, moved, lost or added without need, which comparing decoded
        // entries alone could miss.
        QCOMPARE(newLines, expectedLines);
        QCOMPARE(stored(dir), after);
        QCOMPARE(dir.mode("Passwords"), 0600u);
        const std::vector<std::string> backups = storeBackups(dir);
        // One replace makes exactly one backup, so the name in the following checks is not
        // ambiguous.
        QCOMPARE(backups.size(), std::size_t{1});
        QVERIFY(QRegularExpression("^Passwords\\.backup-\\d{8}-\\d{6}$").match(QString::fromStdString(backups[0])).hasMatch());
        QCOMPARE(dir.read(backups[0]), oldStore);
        // The backup holds the same entries as the store, so it must be just as private: read and
        // write for the owner alone.
        QCOMPARE(dir.mode(backups[0]), 0600u);
        // The user has to learn where the old store went, so the backup is named on standard
        // error.
        QVERIFY2(run.err.contains(QString::fromStdString(backups[0])), qPrintable(run.err));
    }

    // Each replace keeps the store it replaces; a later one never overwrites an earlier backup.
    void everyEditKeepsItsOwnBackup()
    {
        TempDir dir;
        writeRawStore(dir, shared);
        std::vector<std::string> stores{dir.read("Passwords")};
        // The three runs follow one another quickly, so the backups must get different names even
        // when their time parts would be the same.
        for (const char* login : {"one", "two", "three"}) {
            QCOMPARE(companion(dir, {"edit", "Bank", "--login", login}).status, 0);
            stores.push_back(dir.read("Passwords"));
        }
        std::vector<std::string> kept;
        for (const std::string& name : storeBackups(dir))
            kept.push_back(dir.read(name));
        // Both lists are sorted by content, because the order in which backups are listed need not
        // be the order in which they were made.
        std::sort(kept.begin(), kept.end());
        // The newest store has not been replaced and so has no backup: of the four states
        // collected, three remain to compare with three backups. This must come before the sort,
        // which would put some other state last.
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
        // Spaces inside the login and spaces and a bar inside the password must be kept.
        QTest::newRow("typed") << QStringList{"add", "new-site", "me me"} << "p a|s s\n" << 0;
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
        // The expected password comes from what was printed, or from the typed line without its
        // line feed.
        const std::string password = generated ? run.out.chopped(1).toStdString() : more.chopped(1).toStdString();
        QCOMPARE(run.out, generated ? QString::fromStdString(password + "\n") : QString());
        // The typed password "p a|s s" has 7 characters, so a change to that row must change this
        // number too. For generated ones the check also rules out an empty output.
        QCOMPARE(int(password.size()), generated ? generated : 7);
        // The old store must be an exact prefix of the new one, which shows that the earlier lines
        // were not sealed again.
        QCOMPARE(dir.read("Passwords").substr(0, oldStore.size()), oldStore);
        std::vector<Entry> after = shared;
        after.push_back({"new-site", "me me", password});
        QCOMPARE(stored(dir), after);
        // Appending replaces no file, so there is no old store to keep.
        QVERIFY(storeBackups(dir).empty());
    }

    // The logins of a name's entries are told one line each, as merge tells names:
    // a line feed or an escape sequence in a login starts no line of its own and
    // never reaches the terminal.
    void namesakeLoginsAreOneLineEach()
    {
        TempDir dir;
        // Printed raw, the first login would add a line "3", tab, "forged", which looks like a
        // third entry to choose. The second would turn the terminal's text red.
        writeRawStore(dir, std::vector<Entry>{{"mail", "anna\n3\tforged", "pw-1"}, {"mail", "\x1b[31mboris", "pw-2"}});
        const Run run = companion(dir, {"show", "mail"});
        QCOMPARE(run.status, 1);
        // The line feed, the tab and the escape character each become one question mark, so the
        // first login reads anna?3?forged. The rest of the colour sequence stays as plain text.
        // The whole output is compared, so an extra line would fail.
        QCOMPARE(run.err, QString::fromUtf8("Сервис «mail» есть в нескольких записях; выберите одну по --number N:\n"
                                            "1\tanna?3?forged\n2\t?[31mboris\n"));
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
        // The numbers listed are places in the whole store, 1 and 3, and not a count of the
        // matches, so they can be given to --number as they stand.
        const QString twice = QString::fromUtf8("Сервис «mail» есть в нескольких записях; выберите одну по --number N:\n"
                                                "1\tme@example.org\n3\twork\n");
        QTest::newRow("show, name held twice") << QStringList{"show", "mail"} << CliFault::None << "" << 1 << twice;
        QTest::newRow("edit, name held twice") << QStringList{"edit", "mail", "--login", "x"} << CliFault::None << "" << 1 << twice;
        QTest::newRow("remove, name held twice") << QStringList{"remove", "mail"} << CliFault::None << "" << 1 << twice;
        // Differs from the stored mail only in its capital letter: names are matched with regard
        // to case.
        QTest::newRow("unknown name") << QStringList{"remove", "Mail"} << CliFault::None << "" << 1
                                      << QString::fromUtf8("Записи с сервисом «Mail» нет: «list --numbers» покажет все.");
        QTest::newRow("number out of range") << QStringList{"edit", "--number", "5", "--login", "x"} << CliFault::None << ""
                                             << 1 << QString::fromUtf8("Записи с номером 5 нет: записей 4.");
        // Zero can never be a number of an entry, so it is a usage error with status 2. Number 5
        // above is well formed and fails with status 1 only because this store has four entries.
        QTest::newRow("number zero") << QStringList{"show", "--number", "0"} << CliFault::None << "" << 2
                                     << QString::fromUtf8("Номер записи — целое число от 1: 0.");
        // The name and the number here mean the same entry, shop being the fourth, and the command
        // is refused all the same.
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
        // The add rows supply a password line so that the fault under test stops the command, not
        // a missing password.
        QTest::newRow("program running, add") << QStringList{"add", "x", "y"} << CliFault::Locked << "pw\n" << 4 << held;
        const QString full = QString::fromUtf8("Не удалось записать файл Passwords: файл слишком большой. Ничего не изменено.");
        // The reported cause is a file that is too large, whatever the row's name says. The value
        // of 300 characters makes the new data clearly longer than the old entry.
        QTest::newRow("disk full, edit") << QStringList{"edit", "shop", "--login", QString(300, 'l')} << CliFault::Full << "" << 4 << full;
        QTest::newRow("disk full, add") << QStringList{"add", "x", "y"} << CliFault::Full << QString(300, 'p') + "\n" << 4
                                        << QString::fromUtf8("Не удалось записать файл Passwords: файл слишком большой. Ничего не добавлено.");
        QTest::newRow("refused service") << QStringList{"edit", "shop", "--service", "Магазин"} << CliFault::None << "" << 1
                                         << QString::fromUtf8("В названии сервиса можно использовать только латинский алфавит и цифры. Ничего не изменено.");
        QTest::newRow("refused login") << QStringList{"edit", "shop", "--login", "логин"} << CliFault::None << "" << 1
                                       << QString::fromUtf8("Логин не может содержать такие символы! Ничего не изменено.");
        QTest::newRow("refused password") << QStringList{"edit", "shop", "--new-password"} << CliFault::None << "пароль\n" << 1
                                          << QString::fromUtf8("Пароль не может содержать такие символы! Ничего не изменено.");
        QTest::newRow("empty service") << QStringList{"add", "", "me"} << CliFault::None << "pw\n" << 1
                                       << QString::fromUtf8("Название сервиса: Это поле не может быть пустым! Ничего не добавлено.");
        // Two faults at once: the empty service is told first, and the login that is not ASCII is
        // not mentioned. The row fixes that order.
        QTest::newRow("empty service, login not ASCII") << QStringList{"add", "", "я"} << CliFault::None << "pw\n" << 1
                                                       << QString::fromUtf8("Название сервиса: Это поле не может быть пустым! Ничего не добавлено.");
        // The lone line feed is an empty password, which is bad entry data with status 1. With the
        // empty login it gives one message for both.
        QTest::newRow("empty login and password") << QStringList{"add", "x", ""} << CliFault::None << "\n" << 1
                                                  << QString::fromUtf8("Укажите логин и пароль! Ничего не добавлено.");
        QTest::newRow("login and password not ASCII") << QStringList{"add", "x", "я"} << CliFault::None << "ю\n" << 1
                                                      << QString::fromUtf8("Логин и пароль не могут содержать такие символы!");
        // Here standard input ends after the master password, so there is no password line at all:
        // status 2, unlike the empty line above.
        QTest::newRow("no entry password line") << QStringList{"add", "x", "y"} << CliFault::None << "" << 2
                                                << QString::fromUtf8("Пароль записи не прочитан");
        // 7 is one below the smallest length allowed.
        QTest::newRow("generated length out of range") << QStringList{"add", "x", "y", "--generate=7"} << CliFault::None << ""
                                                       << 2 << QString::fromUtf8("Длина пароля — число от 8 до 128, а не 7.");
        // An input/output error from the lock is fatal. It is not the same as a file system
        // without locks, where the command goes on and warns.
        const QString lockFails = QString::fromUtf8("Не удалось заблокировать каталог: ошибка ввода-вывода (код 5). Ничего не изменено.");
        QTest::newRow("lock fails, edit") << QStringList{"edit", "shop", "--login", "x"} << CliFault::LockFails << "" << 4 << lockFails;
        QTest::newRow("lock fails, add") << QStringList{"add", "x", "y"} << CliFault::LockFails << "pw\n" << 4 << lockFails;
        // Replacing a file by renaming needs write permission on the directory, not on the old
        // file, so a store marked read-only has to be refused on purpose.
        const QString readOnly = QString::fromUtf8("Не удалось записать файл Passwords: файл защищен от записи.");
        QTest::newRow("read-only store, edit") << QStringList{"edit", "shop", "--login", "x"} << CliFault::ReadOnly << "" << 4 << readOnly;
        QTest::newRow("read-only store, remove") << QStringList{"remove", "shop"} << CliFault::ReadOnly << "" << 4 << readOnly;
        QTest::newRow("read-only store, add") << QStringList{"add", "x", "y"} << CliFault::ReadOnly << "pw\n" << 4 << readOnly;
        // The refusal does not depend on which field is to change: a new login and a new password
        // are both turned down for this entry.
        const QString fourParts = QString::fromUtf8("Запись 4 состоит не из трех частей: ее нельзя изменить. Ничего не изменено.");
        QTest::newRow("entry of four parts, new login") << QStringList{"edit", "shop", "--login", "x"} << CliFault::FourParts << ""
                                                       << 1 << fourParts;
        QTest::newRow("entry of four parts, generated password") << QStringList{"edit", "--number", "4", "--generate"}
                                                                << CliFault::FourParts << "" << 1 << fourParts;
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
        // The fault is already in place here, so the comparison at the end shows just what the
        // command itself did.
        const QStringList before = dir.snapshot();
        const Run run = runWithFault(dir, arguments, fault, more.toStdString());
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        // The passwords of the shared store all begin with "pw-", from pw-one to pw-four, so this
        // one search covers them. It goes blind if a shared password ever loses that prefix.
        QVERIFY(!run.err.contains("pw-"));
        QCOMPARE(dir.snapshot(), before);
    }

    // A store kept in another folder (a synced one) and linked in: the file it
    // leads to changes, the link stays, and the backup is a copy of the old bytes.
    void linkedStoreChangesWhereItLies_data()
    {
        // The hard link test uses these rows too, so a row added here has to make sense for both.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("more");
        QTest::addColumn<std::vector<Entry>>("after");
        const std::vector<Entry>& e = shared;
        QTest::newRow("edit") << QStringList{"edit", "Bank", "--login", "Bob"} << ""
                              << std::vector<Entry>{e[0], {"Bank", "Bob", "pw-two"}, e[2], e[3]};
        QTest::newRow("remove") << QStringList{"remove", "Bank"} << "" << std::vector<Entry>{e[0], e[2], e[3]};
        QTest::newRow("add") << QStringList{"add", "site", "me"} << "pw\n"
                             << std::vector<Entry>{e[0], e[1], e[2], e[3], {"site", "me", "pw"}};
    }

    void linkedStoreChangesWhereItLies()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, more);
        QFETCH(std::vector<Entry>, after);
        TempDir dir;
        writeRawStore(dir, shared);
        // Read before the store is moved behind a link, to compare with the backup later.
        const std::string oldStore = dir.read("Passwords");
        linkFromSynced(dir, {"Passwords"});

        const Run run = companion(dir, arguments, master, more.toStdString());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // Reads the link itself without following it. Had the store been replaced at this name, a
        // regular file would stand here and the synced copy would have kept the old entries.
        QCOMPARE(std::filesystem::read_symlink(dir.file("Passwords")), std::filesystem::path("synced/Passwords"));
        QCOMPARE(stored(dir), after);
        const std::vector<std::string> backups = storeBackups(dir);
        QCOMPARE(backups.size(), std::size_t(arguments[0] == "add" ? 0 : 1));
        for (const std::string& backup : backups) {
            // The backup must be a file of its own: a copied link would lead to the changed store
            // and preserve nothing.
            QVERIFY(!std::filesystem::is_symlink(dir.file(backup)));
            QCOMPARE(dir.read(backup), oldStore);
        }
        // No temporary; the list of removals beside the store, where the other machine's merge finds it.
        QCOMPARE(std::distance(std::filesystem::directory_iterator(dir.file("synced")), {}), arguments[0] == "add" ? 1 : 2);
        // An edit writes this list as well as a removal; add does not.
        QCOMPARE(std::filesystem::exists(dir.file("synced/Passwords.removed")), arguments[0] != "add");
    }

    // A store hard-linked in from a synced folder: a replace would leave the synced
    // name with the old bytes, so edit and remove refuse, saying what to do, and
    // touch nothing; add, in place, reaches both names.
    void hardLinkedStoreIsNeverSplit_data() { linkedStoreChangesWhereItLies_data(); }

    void hardLinkedStoreIsNeverSplit()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, more);
        QFETCH(std::vector<Entry>, after);
        TempDir dir;
        writeRawStore(dir, shared);
        std::filesystem::create_directory(dir.file("synced"));
        // Both names now belong to one file, and neither is the original. The synced folder lies
        // inside the temporary directory because a hard link cannot cross file systems.
        std::filesystem::create_hard_link(dir.file("Passwords"), dir.file("synced/Passwords"));
        const QStringList before = dir.snapshot();
        const Run run = companion(dir, arguments, master, more.toStdString());
        // add writes into the existing file, so the link does not stand in its way. The expected
        // entries matter only in this branch.
        if (arguments[0] == "add") {
            QCOMPARE(run.status, 0);
            QCOMPARE(stored(dir), after);
        } else {
            QCOMPARE(run.status, 4);
            QCOMPARE(run.err, u("Не удалось записать файл Passwords: у файла есть другие имена (жесткие ссылки), а замена "
                                "файла отделила бы их от него. Сделайте вместо жесткой ссылки символическую (ln -sf ПУТЬ "
                                "ИМЯ) и повторите. Ничего не изменено.\n"));
            QCOMPARE(dir.snapshot(), before);
        }
        // Holds for both outcomes: after add the two names show the new bytes, after a refusal the
        // old ones.
        QCOMPARE(dir.read("synced/Passwords"), dir.read("Passwords"));
    }

    // The user's own store in a group the user is not in: edit keeps the owner,
    // says the group could not be kept, and saves.
    void ownStoreOfAnotherGroupIsEdited()
    {
        // Being a constant, it can be used inside the lambda below without a capture.
        constexpr uid_t nobody = 65534;
        TempDir dir;
        writeRawStore(dir, shared);
        // The files now belong to this user but to group 0. Giving files to another user takes
        // privileges, so the test has to run as root and fails right here otherwise.
        for (const char* name : {"Key", "Passwords"})
            QCOMPARE(::chown(dir.file(name).c_str(), nobody, 0), 0);
        // The companion will run as the other user, who must be able to create the temporary file
        // and the backup in this directory.
        QCOMPARE(::chmod(dir.path().c_str(), 0777), 0);
        const Run run = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"edit", "Bank", "--login", "Bob", "--password-stdin"},
                              QByteArray::fromStdString(master + "\n"), [](QProcess& process) {
                                  // Runs in the child process before the companion is started, so
                                  // the test itself keeps its privileges. The order is fixed: the
                                  // extra groups go first and the user last, because after setuid
                                  // the process may no longer change its groups. On failure _exit
                                  // ends the child at once, without the cleanup handlers inherited
                                  // from the test.
                                  process.setChildProcessModifier([] {
                                      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                                          ::_exit(99);
                                  });
                              });
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // Only the end is compared, since the note about the backup also goes to standard error.
        QVERIFY2(run.err.endsWith(u("Файл Passwords остался вашим, но его прежнюю группу сохранить не удалось (вы не "
                                    "входите в нее): теперь он в вашей основной группе.\n")),
                 qPrintable(run.err));
        struct stat info {};
        QCOMPARE(::stat(dir.file("Passwords").c_str(), &info), 0);
        QCOMPARE(info.st_uid, nobody);
        QCOMPARE(stored(dir)[1], (Entry{"Bank", "Bob", "pw-two"}));
    }

    // A write killed partway leaves its temporaries, the store's holding every
    // entry, removed ones too. The next command that writes removes them, beside a
    // linked store's file as well; one that only reads takes no lock, and they could
    // be a running writer's, so it leaves them.
    void leftoverTemporariesGoWithTheNextWrite_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("more");
        QTest::addColumn<bool>("removed");
        QTest::newRow("add") << QStringList{"add", "site", "me"} << "pw\n" << true;
        // The new master password is read twice from standard input, so it is supplied on two
        // lines.
        QTest::newRow("change-master") << QStringList{"change-master"} << "Changed#Master2\nChanged#Master2\n" << true;
        QTest::newRow("list") << QStringList{"list"} << "" << false;
    }

    void leftoverTemporariesGoWithTheNextWrite()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, more);
        QFETCH(bool, removed);
        TempDir dir;
        writeRawStore(dir, shared);
        // Creates the synced folder that some of the names below lie in, so it has to come before
        // the files are written.
        linkFromSynced(dir, {"Passwords"});
        // This directory's writers' own, by their tag; another machine's or another
        // directory's (sharing the synced folder) are left alone.
        const std::string own = vault::writerTag(dir.directory()) + "-";
        // Each name is made of a known file name, ".tmp-", this directory's tag and six letters or
        // digits. The store's temporary lies in the synced folder, beside the real file and not
        // beside the link.
        const std::string leftovers[] = {"Key.tmp-" + own + "AbC123", "synced/Passwords.tmp-" + own + "x1Y2z3",
                                         "user_agreement.tmp-" + own + "zz09Zq", "master_change.tmp-" + own + "Qw12Er",
                                         "store_append.tmp-" + own + "Zx34Cv"};
        // Each of these misses the pattern in one respect: eight characters at the end instead of
        // six, a backup, a file name that is not the companion's, another writer's tag, or no tag
        // at all. A looser match would delete files that belong to someone else.
        const std::string others[] = {"synced/Passwords.tmp-" + own + "toolong7", "Passwords.backup-20261217-120000",
                                      "Notes.tmp-" + own + "AbC123", "synced/Passwords.tmp-0badc0de-x1Y2z3",
                                      "Key.tmp-0badc0de-AbC123", "Key.tmp-AbC123"};
        for (const std::string& name : leftovers)
            dir.write(name, "partial");
        for (const std::string& name : others)
            dir.write(name, "partial");

        const Run run = companion(dir, arguments, master, more.toStdString());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // With removed set, the file must be gone; for list it must still be there.
        for (const std::string& name : leftovers)
            QVERIFY2(dir.exists(name) != removed, name.c_str());
        for (const std::string& name : others)
            QVERIFY2(dir.exists(name), name.c_str());
    }

    // Where the file system has no locks at all, the companion works unlocked, as
    // the program does there, and says so.
    void worksWithoutLocksWhereThereAreNone()
    {
        TempDir dir;
        writeRawStore(dir, shared);
        // The environment makes lock calls fail with ENOLCK, the error for no locks available, so
        // no special file system is needed for the test.
        const Run run = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"add", "site", "me", "--password-stdin"},
                              QByteArray::fromStdString(master + "\npw\n"), [](QProcess& process) { process.setProcessEnvironment(refusingLocks(ENOLCK)); });
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // The warning has to come first, before the ordinary report.
        QVERIFY2(run.err.startsWith(QString::fromUtf8("Файловая система каталога не поддерживает блокировки")), qPrintable(run.err));
        QCOMPARE(stored(dir).back(), (Entry{"site", "me", "pw"}));
    }

    // A generated password is the only copy: one that cannot be printed is not
    // saved, and the command fails.
    void generatedPasswordThatCannotBePrintedIsNotSaved_data()
    {
        // Unlike a reader that has gone away, which ends the command quietly with 141, an output
        // that is closed or full gives status 4 and a reason.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Output>("output");
        QTest::addColumn<QString>("message");
        const QString closed = QString::fromUtf8("Не удалось вывести созданный пароль в стандартный вывод: он закрыт. ");
        const QString full = QString::fromUtf8("Не удалось вывести созданный пароль в стандартный вывод: файл слишком большой. ");
        const QString notAdded = QString::fromUtf8("Ничего не добавлено.");
        const QString notChanged = QString::fromUtf8("Ничего не изменено.");
        QTest::newRow("add, output closed") << QStringList{"add", "new", "me", "--generate"} << Output::Closed << closed + notAdded;
        QTest::newRow("add, output full") << QStringList{"add", "new", "me", "--generate=40"} << Output::Full << full + notAdded;
        // An edit has more to lose than an add: saving would replace a password that works with
        // one nobody has seen.
        QTest::newRow("edit, output closed") << QStringList{"edit", "shop", "--generate"} << Output::Closed << closed + notChanged;
        QTest::newRow("edit, output full") << QStringList{"edit", "shop", "--generate=40"} << Output::Full << full + notChanged;
    }

    void generatedPasswordThatCannotBePrintedIsNotSaved()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Output, output);
        QFETCH(QString, message);
        TempDir dir;
        writeRawStore(dir, shared);
        const QStringList before = dir.snapshot();
        const Run run = companionWithout(output, dir, arguments);
        QCOMPARE(run.status, 4);
        // Exact comparison: a note about a backup or a saved entry would show that the store was
        // written before the printing had succeeded.
        QCOMPARE(run.err, message + "\n");
        // Covers more than the entries: no backup and no temporary may be left either.
        QCOMPARE(dir.snapshot(), before);
        QCOMPARE(stored(dir), shared);
    }

    // The entry password of add is typed twice with echo off; two that differ save nothing.
    void addAsksThePasswordTwice_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("the same twice") << "typed-Secret#1" << 0 << QString::fromUtf8("Запись «typed-site» добавлена.");
        // The two passwords differ in their last character alone. The mismatch is an error of
        // input, hence status 2.
        QTest::newRow("two that differ") << "typed-Secret#2" << 2 << QString::fromUtf8("Пароли не совпадают.");
    }

    void addAsksThePasswordTwice()
    {
        QFETCH(QString, second);
        QFETCH(int, status);
        QFETCH(QString, message);
        TempDir dir;
        writeRawStore(dir, shared);
        const std::string before = dir.read("Passwords");
        OnTerminal companion(dir, {"add", "typed-site", "me"});
        QVERIFY(companion.started());
        // The answers are tied to their prompts. Text sent before echo is off would be shown by
        // the terminal and would fail the echo checks below.
        QVERIFY(companion.typeAt("Мастер-пароль: ", master + "\n"));
        QVERIFY(companion.typeAt("Пароль записи: ", "typed-Secret#1\n"));
        QVERIFY(companion.typeAt("Повторите пароль записи: ", second.toStdString() + "\n"));
        const int ended = companion.finish();
        QVERIFY(WIFEXITED(ended));
        QCOMPARE(WEXITSTATUS(ended), status);
        QVERIFY2(companion.output().find(message.toStdString()) != std::string::npos, companion.output().c_str());
        // Secret occurs in both typed passwords but not in the service typed-site, which the
        // success message repeats. Searching for "typed" would therefore fail on a correct run.
        QVERIFY2(companion.output().find("Secret") == std::string::npos, "a typed password was echoed");
        QVERIFY(companion.output().find(master) == std::string::npos);
        std::vector<Entry> after = shared;
        // After a mismatch the file must be the same byte for byte, not merely decode to the same
        // entries.
        if (status == 0)
            after.push_back({"typed-site", "me", "typed-Secret#1"});
        else
            QCOMPARE(dir.read("Passwords"), before);
        QCOMPARE(stored(dir), after);
    }
};

// The file builds into a test program of its own, and the .moc include must follow the class it
// describes.
QTEST_GUILESS_MAIN(TestCliEditing)
#include "test_cli_editing.moc"
