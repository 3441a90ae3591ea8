// The companion's change-master, run as a separate program on real files and
// judged with OpenSSL alone: which password opens which key file and entries.

#include "cli/cli_test.h"
#include "support/pair_judge.h"
#include "support/record_text.h"
#include "support/test_text.h"
#include "vault/agreement_file.h"

#include <QRegularExpression>
#include <QTest>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

namespace {

// Changes the master password of a store through the companion, then tries the old and new
// passwords on the files with the judge functions. The first test covers success: the new pair of
// files, the backups of the old pair, modes, links and the message. The second covers refusals,
// comparing a snapshot of the directory before and after, and the third types the passwords on a
// terminal. Each test builds its own directory from a row of its _data function. The value here
// mixes letters, digits and punctuation, so it passes the rules that the refusal rows break one by
// one.
const std::string newMaster = "Changed#Master2";

// Entries of every shape a store may hold: fields with separators, quotes and
// spaces, a long one, and records of one, two and four pieces.
std::vector<judge::Pieces> mixedEntries()
{
    std::vector<judge::Pieces> entries = piecesOf(shared);
    // The non-const reference lets each entry be moved out of the list that piecesOf returns,
    // which lives until the loop ends.
    for (judge::Pieces& entry : piecesOf(awkward))
        entries.push_back(std::move(entry));
    // A rewrite that took every record for service, login and password would fail on these three.
    entries.push_back({"one piece"});
    entries.push_back({"site", "two pieces"});
    entries.push_back({"site", "login", "password", "notes"});
    return entries;
}

// The number in each name makes entries distinct, so a swap or a loss shows. Password lengths run
// from 0 to 49 and start again: entry 49 has 49 letters, entry 50 has an empty password.
std::vector<judge::Pieces> manyEntries(int count)
{
    std::vector<judge::Pieces> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({"service-" + std::to_string(i), "login-" + std::to_string(i), std::string(std::size_t(i % 50), 'p')});
    return entries;
}

// The record salt of each line of `store`, in order.
std::vector<std::string> recordSalts(const std::string& store)
{
    std::vector<std::string> salts;
    for (const std::string& line : linesOf(store)) {
        const std::string text = recordText(line);
        // The salt is the text before the first separator; with no separator find gives npos, and
        // substr then returns the whole text.
        salts.push_back(text.substr(0, text.find(raw::recordSeparator)));
    }
    return salts;
}

} // namespace

// Lets addColumn and QFETCH carry this vector through Qt's meta-type system. The macro specializes
// a global Qt template, so it stands outside the unnamed namespace and ahead of its first use as a
// column.
Q_DECLARE_METATYPE(std::vector<judge::Pieces>)

class TestCliChangeMaster : public QObject {
    Q_OBJECT
private slots:
    // Afterwards the new password opens the key file and every entry, in order,
    // and the old one nothing; the old pair is kept under one stamp, private, and
    // opens with the old password. Stores of every size, split between two
    // threads or not, and a pair linked in from another folder.
    void newPasswordOpensEverythingOldOnlyTheBackups_data()
    {
        QTest::addColumn<std::vector<judge::Pieces>>("entries");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("noStore"); // Key without Passwords: an empty store, as for every command
        QTest::newRow("entries of every shape") << mixedEntries() << false << false;
        // Here the Passwords file exists without entries, while in the next row it is removed;
        // both must end with the same set of files.
        QTest::newRow("no entries") << std::vector<judge::Pieces>{} << false << false;
        QTest::newRow("Key without Passwords") << std::vector<judge::Pieces>{} << false << true;
        QTest::newRow("one entry") << std::vector<judge::Pieces>{{"mail", "me", "pw"}} << false << false;
        // An odd count cannot be halved evenly: two threads would get 150 and 151 entries, so one
        // lost or doubled at the seam would show.
        QTest::newRow("301 entries") << manyEntries(301) << false << false;
        QTest::newRow("Key and Passwords linked from another folder") << mixedEntries() << true << false;
    }

    void newPasswordOpensEverythingOldOnlyTheBackups()
    {
        QFETCH(std::vector<judge::Pieces>, entries);
        QFETCH(bool, linked);
        QFETCH(bool, noStore);
        TempDir dir;
        // This file takes no part in the change, but it is one of the six names expected in the
        // directory afterwards.
        dir.write("user_agreement", std::string(vault::disclaimerFileText) + std::string(vault::acceptanceLine));
        writeRawStore(dir, entries);
        if (noStore)
            std::filesystem::remove(dir.file("Passwords"));
        // Both files are read before the command replaces them; these bytes are what the backups
        // must equal and what the old key and salts are taken from.
        const std::string oldKey = dir.read("Key");
        const std::string oldStore = dir.read("Passwords");
        if (linked)
            linkFromSynced(dir, {"Key", "Passwords"});

        // Standard input carries the current password first, then the new one and its repeat, each
        // on its own line.
        const Run run = companion(dir, {"change-master"}, master, newMaster + "\n" + newMaster + "\n");
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.out, QString());
        const std::string key = dir.read("Key");
        const std::string store = dir.read("Passwords");
        QVERIFY(judge::opensAll(key, store, newMaster, entries));
        QVERIFY(!judge::opensAny(key, store, master));
        for (const auto& line : judge::openLines(raw::keyOf(oldKey, master), store))
            QVERIFY(!line); // not even under the old key file's salt
        // A new master salt, and a fresh record salt for every entry.
        QVERIFY(key.substr(key.find('\n')) != oldKey.substr(oldKey.find('\n')));
        const std::vector<std::string> oldSalts = recordSalts(oldStore);
        const std::vector<std::string> newSalts = recordSalts(store);
        // Equal sizes are checked first, because the loop below indexes both lists with one
        // counter and would read past the end of a shorter one. With no entries the loop has
        // nothing to compare.
        QCOMPARE(newSalts.size(), oldSalts.size());
        for (std::size_t i = 0; i < newSalts.size(); ++i)
            QVERIFY(newSalts[i] != oldSalts[i]);

        const std::vector<std::string> names = namesStartingWith(dir.path(), "");
        // The count comes before names[1] is used. An empty prefix lists every name, so a leftover
        // temporary file would make seven.
        QCOMPARE(names.size(), std::size_t(6)); // the bin beside the store, in "synced" when linked
        const QRegularExpression backup("^Key\\.backup-(\\d{8}-\\d{6})$");
        // In name order "Key" comes first and its backup second, since the longer name follows its
        // own prefix.
        const QRegularExpressionMatch stamp = backup.match(QString::fromStdString(names[1]));
        QVERIFY2(stamp.hasMatch(), names[1].c_str());
        const std::string keyBackup = names[1];
        // The stamp captured from the Key backup builds the expected Passwords name, so two
        // backups with different stamps fail the comparison below.
        const std::string storeBackup = "Passwords.backup-" + stamp.captured(1).toStdString();
        const std::vector<std::string> expected = linked
            ? std::vector<std::string>{"Key", keyBackup, "Passwords", storeBackup, "synced", "user_agreement"}
            : std::vector<std::string>{"Key", keyBackup, "Passwords", storeBackup, "Passwords.removed", "user_agreement"};
        QCOMPARE(names, expected);
        QCOMPARE(dir.read(keyBackup), oldKey);
        QCOMPARE(dir.read(storeBackup), oldStore);
        // Equal bytes are not enough: the judge also opens the backups as a pair with the old
        // password.
        QVERIFY(judge::opensAll(dir.read(keyBackup), dir.read(storeBackup), master, entries));
        for (const std::string& name : {std::string("Key"), std::string("Passwords"), keyBackup, storeBackup})
            QCOMPARE(dir.mode(name), 0600u);
        QCOMPARE(run.err, QString::fromStdString("Мастер-пароль изменен. Прежние Key и Passwords сохранены как " + keyBackup
                                                 + " и " + storeBackup
                                                 + "; прежний мастер-пароль открывает теперь только их.\n"));
        if (linked) {
            // The links must survive as links with their old targets; replacing a link by a plain
            // file would cut the directory off from the shared folder.
            for (const char* name : {"Key", "Passwords"})
                QCOMPARE(std::filesystem::read_symlink(dir.file(name)), std::filesystem::path("synced") / name);
            // The exact list also proves that the backups were made beside the links and not in
            // the folder they point to.
            QCOMPARE(namesStartingWith(dir.file("synced"), ""), (std::vector<std::string>{"Key", "Passwords", "Passwords.removed"})); // no temporary
        }
    }

    // Every refusal tells why, prints nothing on standard output, and leaves every
    // file as it was: the bytes, the modes, no backup, no temporary.
    void refusalsChangeNothing_data()
    {
        QTest::addColumn<CliFault>("fault");
        QTest::addColumn<bool>("damaged"); // the store's second line damaged
        QTest::addColumn<QString>("more"); // standard input after the current master password
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString none = u(" Ничего не изменено.\n");
        // Builds the two input lines of a password repeated correctly: "Ab#1" gives "Ab#1",
        // newline, "Ab#1", newline.
        const auto twice = [](const char* password) { return QString(password) + "\n" + password + "\n"; };
        // Adds a row for a new password that breaks a rule: sound directory, status 1, and the
        // message followed by the notice that nothing changed. Rows with a fault or another status
        // are written out in full.
        const auto rule = [&](const char* name, const QString& more, const char* message) {
            QTest::newRow(name) << CliFault::None << false << more << 1 << u(message) + none;
        };
        // A wrong current password has status 3, and its message carries no closing notice, so
        // rule cannot build this row.
        QTest::newRow("wrong current password") << CliFault::WrongPassword << false << twice("New#pass1") << 3
                                                << u("Неверный мастер-пароль!\n");
        // The registration window's rules, messages and order.
        rule("space", twice("New pass#1"), "Мастер-пароль не может содержать пробелы!");
        // The two lines also differ, yet the space is what gets reported: that check precedes the
        // comparison.
        rule("space in the repeat only", "New#pass1\nNew pass#1\n", "Мастер-пароль не может содержать пробелы!");
        // Two empty lines are an empty password given twice; input that ends before any line is
        // the separate row "no new password", with status 2.
        rule("nothing typed", "\n\n", "Введите мастер-пароль!");
        rule("not ASCII", twice("Пароль#123"), "Мастер-пароль должен содержать только латинские буквы, цифры и знаки пунктуации!");
        // A TAB does not count as a space here; it falls under the character rule, as does the
        // escape in the next row, though both are ASCII.
        rule("a TAB", twice("New#\tpass1"), "Мастер-пароль должен содержать только латинские буквы, цифры и знаки пунктуации!");
        rule("an escape", twice("New#\x1b" "pass1"),
             "Мастер-пароль должен содержать только латинские буквы, цифры и знаки пунктуации!");
        rule("repeat differs", "New#pass1\nNew#pass2\n", "Мастер-пароли не совпадают!");
        // Both are four characters long, but the mismatch is reported, which fixes its place
        // before the length check.
        rule("repeat differs, both too short", "Ab#1\nAb#2\n", "Мастер-пароли не совпадают!");
        // Has letters, a digit and a symbol, so only its length can be refused.
        rule("too short", twice("Ab#1"), "Мастер-пароль слишком короткий, добавьте символов!");
        // From here to "no symbols" each password has eight characters, so length is no obstacle
        // and the message depends only on which kinds of character are missing.
        rule("letters only", twice("abcdefgh"), "Мастер-пароль слишком простой, добавьте цифр и допустимых знаков пунктцации!");
        rule("digits only", twice("12345678"),
             "Мастер-пароль слишком простой, добавьте знаков пунктуации и символов латинского алфавита!");
        rule("symbols only", twice("#$%&#$%&"), "Мастер-пароль слишком простой, добавьте цифр и символов латинского алфавита!");
        rule("no digits", twice("abcd#efg"), "Мастер-пароль слишком простой, добавьте цифр!");
        rule("no letters", twice("1234#567"), "Мастер-пароль слишком простой, добавьте символов латинского алфавита!");
        rule("no symbols", twice("abcd1234"), "Мастер-пароль слишком простой, добавьте знаков пунктуации!");
        // This passes every earlier rule, so only the comparison with the current password can
        // refuse it. The literal must stay equal to master.
        rule("the current password again", twice("Master#1"), "Новый мастер-пароль совпадает с нынешним.");
        QTest::newRow("no new password") << CliFault::None << false << QString() << 2
                                         << u("Новый мастер-пароль не прочитан: с --password-stdin он идет двумя строками "
                                              "после нынешнего.\n");
        // The damage stops the whole change: one unreadable entry could not be encrypted anew, and
        // the message names its line.
        QTest::newRow("damaged line") << CliFault::None << true << twice("New#pass1") << 1
                                      << u("строка 2: не прошла проверку подлинности: изменена или зашифрована другим ключом\n"
                                           "Файл Passwords поврежден: «check» покажет строки, «salvage» спасет остальные.\n");
        QTest::newRow("directory held") << CliFault::Locked << false << twice("New#pass1") << 4
                                        << u("Менеджер паролей или другая копия password-manager-cli открыты в этом каталоге: "
                                             "закройте их и повторите. Ничего не изменено.\n");
        QTest::newRow("lock fails") << CliFault::LockFails << false << twice("New#pass1") << 4
                                    << u("Не удалось заблокировать каталог: ошибка ввода-вывода (код 5). Ничего не изменено.\n");
        QTest::newRow("disk full") << CliFault::Full << false << twice("New#pass1") << 4
                                   << u("Не удалось записать файл Passwords: файл слишком большой. Ничего не изменено.\n");
        QTest::newRow("read-only store") << CliFault::ReadOnly << false << twice("New#pass1") << 4
                                         << u("Не удалось записать файл Passwords: файл защищен от записи. Ничего не изменено.\n");
        QTest::newRow("no key file") << CliFault::NoKey << false << twice("New#pass1") << 4
                                     << u("Не удалось прочитать файл Key: файл не найден.\nЗапустите команду в каталоге "
                                          "менеджера паролей или укажите --directory КАТАЛОГ.\n");
    }

    void refusalsChangeNothing()
    {
        QFETCH(CliFault, fault);
        QFETCH(bool, damaged);
        QFETCH(QString, more);
        QFETCH(int, status);
        QFETCH(QString, message);
        TempDir dir;
        // The returned lines are kept so that one can be altered and the store written again with
        // the others unchanged.
        std::vector<std::string> lines = writeRawStore(dir, shared);
        if (damaged) {
            lines[1] = changedDigit(lines[1], 2, 5);
            std::string store;
            for (const std::string& line : lines)
                store += line + "\n";
            dir.write("Passwords", store);
        }
        // Must come before the snapshot, so that what the fault itself does to the directory is
        // not taken for a change by the command.
        damageDirectory(dir, fault);
        const QStringList before = dir.snapshot();
        // A full disk holds less than the new store: half of the old one.
        const Run run = runWithFault(dir, {"change-master"}, fault, more.toStdString(), dir.read("Passwords").size() / 2);
        QCOMPARE(run.status, status);
        QCOMPARE(run.err, message);
        QCOMPARE(run.out, QString());
        QCOMPARE(dir.snapshot(), before);
        // No typed password may appear in the message. Empty parts are skipped because every
        // string contains the empty one, which would fail the "nothing typed" row.
        for (const QString& typed : more.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(!run.err.contains(typed), qPrintable(typed));
    }

    // On a terminal the three passwords are asked with echo off, in order.
    void asksOnTheTerminal_data()
    {
        QTest::addColumn<std::string>("repeat");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("the same twice") << newMaster << 0 << u("Мастер-пароль изменен.");
        // Differs from newMaster in the last character only and meets the same rules, so the
        // mismatch alone causes the refusal.
        QTest::newRow("two that differ") << std::string("Changed#Master3") << 1 << u("Мастер-пароли не совпадают!");
    }

    void asksOnTheTerminal()
    {
        QFETCH(std::string, repeat);
        QFETCH(int, status);
        QFETCH(QString, message);
        TempDir dir;
        const std::vector<judge::Pieces> entries = mixedEntries();
        writeRawStore(dir, entries);
        // This object hides the companion function for the rest of the test.
        OnTerminal companion(dir, {"change-master"});
        QVERIFY(companion.started());
        QVERIFY(companion.typeAt("Мастер-пароль: ", master + "\n"));
        QVERIFY(companion.typeAt("Новый мастер-пароль: ", newMaster + "\n"));
        QVERIFY(companion.typeAt("Повторите новый мастер-пароль: ", repeat + "\n"));
        const int ended = companion.finish();
        // The exit code can be read from a wait status only after a normal exit, so this comes
        // before WEXITSTATUS; a crash fails here.
        QVERIFY(WIFEXITED(ended));
        QCOMPARE(WEXITSTATUS(ended), status);
        QVERIFY2(companion.output().find(message.toStdString()) != std::string::npos, companion.output().c_str());
        // The collected output holds what the terminal showed, so finding a typed password in it
        // means that echo was on.
        for (const std::string& typed : {master, newMaster, repeat})
            QVERIFY2(companion.output().find(typed) == std::string::npos, "a typed password was echoed");
        // After a refused change the old password must still open every entry; after a successful
        // one, the new password must.
        QVERIFY(judge::opensAll(dir.read("Key"), dir.read("Passwords"), status == 0 ? newMaster : master, entries));
    }
};

QTEST_GUILESS_MAIN(TestCliChangeMaster)
#include "test_cli_change_master.moc"
