// The companion's merge of the copies a sync tool keeps, run as a separate
// program on stores sealed by the test, its results opened with OpenSSL.

#include "cli/cli_test.h"
#include "support/cut_append.h"
#include "support/raw_sealer.h"

#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>

namespace {

const std::string masterSalt = "mergeSaltOfFortyCharactersForThisTest012";
const raw::Key thisKey = raw::deriveKey(master, masterSalt);
const std::string otherMaster = "Other#2";
const std::string otherSalt = "otherSaltOfFortyCharactersForThisTest012";
const raw::Key otherKey = raw::deriveKey(otherMaster, otherSalt);
const std::string copyName = "Passwords.sync-conflict-20261217-101500-ABCDEF2";

// The entries the cases are written with, by a short name.
const std::map<std::string, Entry> named = {
    {"a", {"mail", "me@example.org", "pw-a"}}, {"b", {"bank", "alice", "pw-b"}},    {"c", {"shop", "bob", "pw-c"}},
    {"b1", {"bank", "alice", "pw-b-1"}},       {"b2", {"bank", "alice", "pw-b-2"}}, {"x", {"forum", "x", "pw-x"}},
    {"y", {"cloud", "y", "pw-y"}},
    {"n1", {"bank\x1b[2J", "al\nice", "pw-n1"}},    {"n2", {"bank\x1b[2J", "al\nice", "pw-n2"}},
};

// `entry` sealed by the test under `key`, with a nonce and a record salt of its own.
std::string sealed(const raw::Key& key, const Entry& entry)
{
    return raw::sealRecord(key, vault::makeSalt(), entry.service, entry.login, entry.password);
}

// The lines of one side, from words: "a" is the line of entry a that both sides
// share, byte for byte; "+a" is entry a sealed by this side on its own.
std::string sideLines(const QString& words, std::map<std::string, std::string>& sharedLines, const raw::Key& key = thisKey)
{
    std::string lines;
    for (const QString& word : words.split(' ', Qt::SkipEmptyParts)) {
        const bool own = word.startsWith('+');
        const std::string name = (own ? word.mid(1) : word).toStdString();
        if (own)
            lines += sealed(key, named.at(name)) + "\n";
        else
            lines += sharedLines.try_emplace(name, sealed(key, named.at(name))).first->second + "\n";
    }
    return lines;
}

// The lines of a side that shares no line with another.
std::string ownLines(const QString& words, const raw::Key& key = thisKey)
{
    std::map<std::string, std::string> none;
    return sideLines(words, none, key);
}

std::vector<Entry> entriesNamed(const QString& words)
{
    std::vector<Entry> entries;
    for (const QString& word : words.split(' ', Qt::SkipEmptyParts))
        entries.push_back(named.at(word.toStdString()));
    return entries;
}

// A directory with this key, the store and the copies, each of `words`.
void writeCase(const TempDir& dir, const QString& store, const std::vector<std::pair<std::string, QString>>& copies)
{
    std::map<std::string, std::string> sharedLines;
    dir.write("Key", raw::keyFile(master, masterSalt));
    dir.write("Passwords", sideLines(store, sharedLines));
    for (const auto& [name, words] : copies)
        dir.write(name, sideLines(words, sharedLines));
}

// A directory with this key, the store of `store`, the other machine's key file
// "Key.other", and a copy of `copy` sealed under that other key.
void writeOtherKeyCase(const TempDir& dir, const QString& store, const QString& copy)
{
    writeCase(dir, store, {});
    dir.write("Key.other", raw::keyFile(otherMaster, otherSalt));
    dir.write(copyName, ownLines(copy, otherKey));
}

// The store's entries opened with OpenSSL under `key`; a line that does not open is said so.
std::vector<Entry> opened(const TempDir& dir, const raw::Key& key = thisKey)
{
    std::vector<Entry> entries;
    for (const std::string& line : linesOf(dir.read("Passwords"))) {
        const auto pieces = raw::openRecord(key, line);
        entries.push_back(pieces && pieces->size() == 3 ? Entry{(*pieces)[0], (*pieces)[1], (*pieces)[2]}
                                                         : Entry{"<does not open>", line, ""});
    }
    return entries;
}

QString countsLine(const std::string& copy, int entries, int added, int present)
{
    return QString::fromUtf8("Копия «%1»: записей %2, новых %3, уже есть %4.")
        .arg(QString::fromStdString(copy)).arg(entries).arg(added).arg(present);
}

QStringList conflictLines(const QString& err)
{
    return err.split('\n').filter(QRegularExpression(QString::fromUtf8("^Конфликт:")));
}

Run merge(const TempDir& dir, const QStringList& arguments = {}, const std::string& more = {})
{
    return companion(dir, QStringList{"merge"} + arguments, master, more);
}

} // namespace

class TestCliMerge : public QObject {
    Q_OBJECT
private slots:
    // Two copies of one store grown apart, merged: the store keeps its lines and
    // gains the entries it lacks, at its end, in the copy's order; an entry with
    // the service and login of another but its own password is kept beside it and
    // reported with both numbers.
    void mergesACopyGrownApart_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QList<int>>("counts"); // the copy's entries, new ones, those already there
        QTest::addColumn<QStringList>("conflicts");
        using Counts = QList<int>;
        QTest::newRow("added in the copy") << "a b c" << "a b c +x" << "a b c x" << Counts{4, 1, 3} << QStringList();
        QTest::newRow("added in the store") << "a b c +y" << "a b c" << "a b c y" << Counts{3, 0, 3} << QStringList();
        QTest::newRow("added on both sides") << "a b c +y" << "a b c +x" << "a b c y x" << Counts{4, 1, 3} << QStringList();
        QTest::newRow("edited in the copy")
            << "a b c" << "a +b1 c" << "a b c b1" << Counts{3, 1, 2}
            << QStringList{QString::fromUtf8("Конфликт: записи 2 и 4, сервис «bank», логин «alice»: пароли различаются; в списке это 1 из 2 и 2 из 2 с этим названием.")};
        QTest::newRow("edited in the store")
            << "a +b1 c" << "a b c" << "a b1 c b" << Counts{3, 1, 2}
            << QStringList{QString::fromUtf8("Конфликт: записи 2 и 4, сервис «bank», логин «alice»: пароли различаются; в списке это 1 из 2 и 2 из 2 с этим названием.")};
        QTest::newRow("edited on both sides")
            << "a +b1 c +y" << "a +b2 c" << "a b1 c y b2" << Counts{3, 1, 2}
            << QStringList{QString::fromUtf8("Конфликт: записи 2 и 5, сервис «bank», логин «alice»: пароли различаются; в списке это 1 из 2 и 2 из 2 с этим названием.")};
        QTest::newRow("removed in the copy") << "a b c" << "a c" << "a b c" << Counts{2, 0, 2} << QStringList();
        QTest::newRow("removed in the store: it comes back") << "a c" << "a b c" << "a c b" << Counts{3, 1, 2} << QStringList();
        QTest::newRow("the same entry added on both sides") << "a b c +x" << "a b c +x" << "a b c x" << Counts{4, 0, 4}
                                                            << QStringList();
        QTest::newRow("an entry twice in the copy") << "a b" << "a +x b +x" << "a b x" << Counts{4, 1, 3} << QStringList();
        QTest::newRow("every line in another order") << "a b c +y" << "+y c b a" << "a b c y" << Counts{4, 0, 4}
                                                     << QStringList();
        QTest::newRow("every line sealed again") << "a b c" << "+c +a +x +b" << "a b c x" << Counts{4, 1, 3} << QStringList();
        QTest::newRow("into an empty store") << "" << "a +x" << "a x" << Counts{2, 2, 0} << QStringList();
        QTest::newRow("an empty copy") << "a" << "" << "a" << Counts{0, 0, 0} << QStringList();
        // Control characters in a name never split the report's line, nor reach the terminal.
        QTest::newRow("a line feed and an escape in a name")
            << "a +n1" << "a +n2" << "a n1 n2" << Counts{2, 1, 1}
            << QStringList{QString::fromUtf8("Конфликт: записи 2 и 3, сервис «bank?[2J», логин «al?ice»: пароли различаются; в списке это 1 из 2 и 2 из 2 с этим названием.")};
    }

    void mergesACopyGrownApart()
    {
        QFETCH(QString, store);
        QFETCH(QString, copy);
        QFETCH(QString, after);
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, conflicts);
        TempDir dir;
        writeCase(dir, store, {{copyName, copy}});
        const std::string before = dir.read("Passwords");
        const std::string copyBytes = dir.read(copyName);

        const Run run = merge(dir);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(opened(dir), entriesNamed(after));
        const std::string now = dir.read("Passwords");
        QCOMPARE(now.substr(0, before.size()), before);
        // Under the same key a new entry is the copy's own line, byte for byte.
        const std::vector<std::string> copyLines = linesOf(copyBytes);
        for (const std::string& line : linesOf(now.substr(before.size())))
            QVERIFY(std::find(copyLines.begin(), copyLines.end(), line) != copyLines.end());
        QCOMPARE(dir.read(copyName), copyBytes);
        QVERIFY2(run.err.contains(countsLine(copyName, counts[0], counts[1], counts[2]) + "\n"), qPrintable(run.err));
        QCOMPARE(conflictLines(run.err), conflicts);
        if (counts[1] == 0) {
            QCOMPARE(now, before);
            QVERIFY(run.err.contains(QString::fromUtf8("Новых записей нет, ничего не записано. Копии не изменены: их можно удалить.")));
        } else {
            QVERIFY(run.err.contains(QString::fromUtf8("В файл Passwords добавлено записей: %1").arg(counts[1])));
            QVERIFY(run.err.contains(QString::fromUtf8("Копии не изменены: теперь их можно удалить.")));
        }
    }

    // Copies in name order: an entry that two copies add is added once, and the
    // numbers of a conflict are those of the store after the merge.
    void severalCopiesInOneRun()
    {
        TempDir dir;
        const std::string nextcloud = "Passwords (conflicted copy 2026-12-17 101500)";
        writeCase(dir, "a b c", {{copyName, "a b c +x +b2"}, {nextcloud, "a +b1 c +x"}});
        const Run run = merge(dir);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(opened(dir), entriesNamed("a b c b1 x b2"));
        const QStringList lines = run.err.split('\n');
        const int first = int(lines.indexOf(countsLine(nextcloud, 4, 2, 2)));
        const int second = int(lines.indexOf(countsLine(copyName, 5, 1, 4)));
        QVERIFY2(first >= 0 && second > first, qPrintable(run.err));
        QCOMPARE(conflictLines(run.err),
                 (QStringList{QString::fromUtf8("Конфликт: записи 2 и 4, сервис «bank», логин «alice»: пароли различаются; "
                                               "в списке это 1 из 3 и 2 из 3 с этим названием."),
                              QString::fromUtf8("Конфликт: записи 2, 4 и 6, сервис «bank», логин «alice»: пароли различаются; "
                                               "в списке это 1 из 3, 2 из 3 и 3 из 3 с этим названием.")}));
        QVERIFY(run.err.contains(QString::fromUtf8("В файл Passwords добавлено записей: 3 (было 3, стало 6).")));
    }

    // Each sync tool's name is found in the directory; a name that only looks like
    // one, or a copy that is no file, is left alone.
    void findsTheCopiesByTheirNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // file, directory, fifo
        QTest::addColumn<bool>("merged");
        QTest::addColumn<QString>("told"); // what stderr says besides the report
        const QString none = QString::fromUtf8("не найдено.");
        QTest::newRow("Syncthing") << QString::fromStdString(copyName) << "file" << true << QString();
        QTest::newRow("Nextcloud and ownCloud") << "Passwords (conflicted copy 2026-12-17 101500)" << "file" << true << QString();
        QTest::newRow("Dropbox") << "Passwords (Ann's conflicted copy 2026-12-17)" << "file" << true << QString();
        QTest::newRow("Dropbox, numbered") << "Passwords (Ann's conflicted copy 2026-12-17) (1)" << "file" << true << QString();
        QTest::newRow("a backup") << "Passwords.backup-20261217-101500" << "file" << false << none;
        QTest::newRow("Syncthing's word without a time") << "Passwords.sync-conflict" << "file" << false << none;
        QTest::newRow("a directory of a copy's name") << QString::fromStdString(copyName) << "directory" << false
                                                      << QString::fromUtf8("пропущен: это не обычный файл.");
        QTest::newRow("a FIFO of a copy's name") << QString::fromStdString(copyName) << "fifo" << false
                                                 << QString::fromUtf8("пропущен: это не обычный файл.");
    }

    void findsTheCopiesByTheirNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, merged);
        QFETCH(QString, told);
        TempDir dir;
        const std::string file = name.toStdString();
        if (kind == "file") {
            writeCase(dir, "a", {{file, "a +x"}});
        } else {
            writeCase(dir, "a", {});
            if (kind == "directory")
                std::filesystem::create_directory(dir.file(file));
            else
                QCOMPARE(::mkfifo(dir.file(file).c_str(), 0600), 0);
        }
        const QStringList before = dir.snapshot();
        const Run run = merge(dir);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
        if (merged) {
            QCOMPARE(opened(dir), entriesNamed("a x"));
            QVERIFY(run.err.contains(countsLine(file, 2, 1, 1)));
        } else {
            QCOMPARE(dir.snapshot(), before);
            QVERIFY(!run.err.contains(QString::fromUtf8("Копия «")));
        }
    }

    // A file named like a copy but larger than any store is named and skipped by
    // its size, unread; the other copies merge as usual.
    void copyLargerThanAnyStoreIsSkippedUnread()
    {
        TempDir dir;
        writeCase(dir, "a", {{copyName, "a +x"}});
        const std::string huge = "Passwords.sync-conflict-20261217-111500-ABCDEFG";
        dir.write(huge, "");
        std::filesystem::resize_file(dir.file(huge), std::uintmax_t{3} << 30); // sparse: no disk space taken
        const Run run = merge(dir);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains(QString::fromUtf8("«%1» пропущен: файл больше 1 ГБ, а столько не занимает ни один файл "
                                                    "записей (это больше 800 тысяч записей); он не прочитан.\n")
                                      .arg(QString::fromStdString(huge))),
                 qPrintable(run.err));
        QCOMPARE(opened(dir), entriesNamed("a x"));
    }

    // A store linked from a synced folder has its copies beside the file it leads to.
    void findsTheCopiesOfALinkedStore()
    {
        TempDir dir;
        TempDir synced;
        writeCase(dir, "a", {});
        std::filesystem::rename(dir.file("Passwords"), synced.file("vault"));
        std::filesystem::create_symlink(synced.file("vault"), dir.file("Passwords"));
        synced.write("vault.sync-conflict-20261217-101500-ABCDEF2", ownLines("+x"));
        const Run run = merge(dir);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(opened(dir), entriesNamed("a x"));
        QVERIFY(std::filesystem::is_symlink(dir.file("Passwords")));
        QVERIFY2(run.err.contains(countsLine(synced.file("vault.sync-conflict-20261217-101500-ABCDEF2").string(), 1, 1, 0)),
                 qPrintable(run.err));
    }

    // A copy sealed under the key of another registration opens with that key
    // file and its master password, the next line; its new entries are sealed
    // anew under this directory's key. Without it, the copy is refused.
    void copyUnderAnotherKey()
    {
        TempDir dir;
        writeOtherKeyCase(dir, "a b", "+a +x +b +y");
        const QStringList before = dir.snapshot();

        const Run refused = merge(dir);
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains("--key"), qPrintable(refused.err));
        QVERIFY(refused.err.contains(QString::fromUtf8("Ничего не записано.")));
        QCOMPARE(dir.snapshot(), before);

        const Run wrong = merge(dir, {"--key", "Key.other"}, "Other#3\n");
        QCOMPARE(wrong.status, 3);
        QVERIFY(wrong.err.contains(QString::fromUtf8("Неверный мастер-пароль ключа Key.other!")));
        QCOMPARE(dir.snapshot(), before);

        const Run done = merge(dir, {"--key", "Key.other"}, otherMaster + "\n");
        QVERIFY2(done.status == 0, qPrintable(done.err));
        QCOMPARE(opened(dir), entriesNamed("a b x y"));
        QVERIFY(done.err.contains(countsLine(copyName, 4, 2, 2)));
        for (const std::string& line : linesOf(dir.read("Passwords")))
            QVERIFY(!raw::openRecord(otherKey, line));

        dir.write(copyName, ownLines("+x", raw::deriveKey("Third#3", otherSalt)));
        const Run neither = merge(dir, {"--key", "Key.other"}, otherMaster + "\n");
        QCOMPARE(neither.status, 1);
        QVERIFY2(neither.err.contains(QString::fromUtf8("не открывается ни ключом Key этого каталога, ни ключом Key.other")),
                 qPrintable(neither.err));
    }

    // On a terminal both master passwords are asked, each with echo off.
    void asksBothPasswordsOnTheTerminal()
    {
        TempDir dir;
        writeOtherKeyCase(dir, "a", "+x");
        OnTerminal companion(dir, {"merge", "--key", "Key.other"});
        QVERIFY(companion.started());
        QVERIFY(companion.typeAt("Мастер-пароль: ", master + "\n"));
        QVERIFY(companion.typeAt("Мастер-пароль ключа Key.other: ", otherMaster + "\n"));
        const int status = companion.finish();
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, companion.output().c_str());
        QCOMPARE(opened(dir), entriesNamed("a x"));
        QVERIFY(companion.output().find(master) == std::string::npos);
        QVERIFY(companion.output().find(otherMaster) == std::string::npos);
    }

    // A dry run tells what a merge would do and writes nothing; merging the same
    // copy again adds nothing and writes nothing.
    void dryRunAndMergingAgainWriteNothing()
    {
        TempDir dir;
        writeCase(dir, "a b c", {{copyName, "a +b1 c +x"}});
        const QStringList before = dir.snapshot();
        const Run dry = merge(dir, {"--dry-run"});
        QVERIFY2(dry.status == 0, qPrintable(dry.err));
        QCOMPARE(dir.snapshot(), before);
        QVERIFY(dry.err.contains(QString::fromUtf8("Пробный запуск: ничего не записано. Новых записей: 2.")));

        const Run done = merge(dir);
        QVERIFY2(done.status == 0, qPrintable(done.err));
        QCOMPARE(opened(dir), entriesNamed("a b c b1 x"));
        // The same report, but for its last lines.
        const QStringList report = done.err.split('\n').mid(0, 2);
        QCOMPARE(dry.err.split('\n').mid(0, 2), report);
        QCOMPARE(report, (QStringList{countsLine(copyName, 4, 2, 2),
                                      QString::fromUtf8("Конфликт: записи 2 и 4, сервис «bank», логин «alice»: пароли различаются; в списке это 1 из 2 и 2 из 2 с этим названием.")}));

        const QStringList merged = dir.snapshot();
        const Run again = merge(dir);
        QVERIFY2(again.status == 0, qPrintable(again.err));
        QCOMPARE(dir.snapshot(), merged);
        QVERIFY(again.err.contains(countsLine(copyName, 4, 0, 4)));
        QVERIFY(again.err.contains(QString::fromUtf8("Новых записей нет, ничего не записано.")));
    }

    // A merge whose append a crash cut short (its record is still there): the next
    // command of any kind undoes it first and says so, and a merge then adds the
    // copy's entries whole.
    void cutMergeIsUndoneByTheNextCommand()
    {
        TempDir dir;
        writeCase(dir, "a b", {{copyName, "a b +x +y"}});
        const std::string store = dir.read("Passwords");
        writeCutAppend(dir, store, ownLines("x") + ownLines("y"), ownLines("x").size() + 40);
        const Run check = companion(dir, {"check"});
        QCOMPARE(check.status, 0);
        QCOMPARE(check.err, QString::fromUtf8("Прерванное добавление записей отменено: в файле Passwords только записи, "
                                              "что были до него.\n"));
        QCOMPARE(dir.read("Passwords"), store);
        QVERIFY(!dir.exists("store_append"));
        QCOMPARE(merge(dir).status, 0);
        QCOMPARE(opened(dir), entriesNamed("a b x y"));
    }

    // Every refusal leaves every file as it was, byte for byte.
    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("copy"); // the copy's content: words, or raw text after "raw:"
        QTest::addColumn<CliFault>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("messages");
        const QString nothing = QString::fromUtf8("Ничего не записано.");
        QTest::newRow("wrong master password") << QStringList() << "a +x" << CliFault::WrongPassword << 3
                                               << QStringList{QString::fromUtf8("Неверный мастер-пароль!")};
        QTest::newRow("program running") << QStringList() << "a +x" << CliFault::Locked << 4
                                         << QStringList{QString::fromUtf8("Менеджер паролей или другая копия password-manager-cli "
                                                                          "открыты в этом каталоге")};
        QTest::newRow("no room to write") << QStringList() << "a +x +y" << CliFault::Full << 4
                                          << QStringList{QString::fromUtf8("Не удалось записать файл Passwords: файл слишком большой. "
                                                                           "Ничего не добавлено.")};
        QTest::newRow("read-only store") << QStringList() << "a +x" << CliFault::ReadOnly << 4
                                         << QStringList{QString::fromUtf8("файл защищен от записи.")};
        QTest::newRow("damaged lines in the copy")
            << QStringList() << "raw:damaged" << CliFault::None << 1
            << QStringList{QString::fromUtf8("Копия «%1», строка 2: не шестнадцатеричная строка").arg(QString::fromStdString(copyName)),
                           QString::fromUtf8("Копия «%1», строка 4: пустая строка").arg(QString::fromStdString(copyName)),
                           QString::fromUtf8("salvage"), nothing};
        QTest::newRow("not a store") << QStringList{"notes.txt"} << "" << CliFault::None << 1
                                     << QStringList{QString::fromUtf8("«notes.txt» — не файл записей менеджера паролей."), nothing};
        QTest::newRow("the key file") << QStringList{"Key"} << "" << CliFault::None << 1
                                      << QStringList{QString::fromUtf8("«Key» — не файл записей менеджера паролей.")};
        QTest::newRow("the store itself") << QStringList{"./Passwords"} << "" << CliFault::None << 2
                                          << QStringList{QString::fromUtf8("«./Passwords» — это сам файл Passwords, а не его копия.")};
        QTest::newRow("a missing file") << QStringList{"gone"} << "a +x" << CliFault::None << 4
                                        << QStringList{QString::fromUtf8("Не удалось прочитать копию «gone»: файл не найден."), nothing};
        QTest::newRow("a directory") << QStringList{"."} << "a +x" << CliFault::None << 4
                                     << QStringList{QString::fromUtf8("Не удалось прочитать копию «.»: это не обычный файл.")};
        QTest::newRow("one bad copy of two") << QStringList{QString::fromStdString(copyName), "notes.txt"} << "a +x"
                                             << CliFault::None << 1
                                             << QStringList{QString::fromUtf8("«notes.txt» — не файл записей"), nothing};
    }

    void refusalsWriteNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, copy);
        QFETCH(CliFault, fault);
        QFETCH(int, status);
        QFETCH(QStringList, messages);
        TempDir dir;
        if (copy == "raw:damaged") {
            writeCase(dir, "a", {});
            dir.write(copyName, sealed(thisKey, named.at("x")) + "\nnot hex\n" + sealed(thisKey, named.at("y")) + "\n\n");
        } else {
            writeCase(dir, "a b", {{copyName, copy}});
        }
        dir.write("notes.txt", "shopping:\nbread\n");
        damageDirectory(dir, fault);
        const QStringList before = dir.snapshot();
        const Run run = runWithFault(dir, QStringList{"merge"} + arguments, fault);
        QCOMPARE(run.status, status);
        for (const QString& message : messages)
            QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(dir.snapshot(), before);
    }

    void storeWithDamagedLinesIsRefused()
    {
        TempDir dir;
        writeCase(dir, "a b", {{copyName, "a +x"}});
        dir.write("Passwords", dir.read("Passwords") + "garbage\n");
        const QStringList before = dir.snapshot();
        const Run run = merge(dir);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QString::fromUtf8("строка 3: не шестнадцатеричная строка")), qPrintable(run.err));
        QVERIFY(run.err.contains(QString::fromUtf8("Файл Passwords поврежден")));
        QCOMPARE(dir.snapshot(), before);
    }

    // No copy: said plainly, and no master password is asked.
    void noCopyIsNoFailure()
    {
        TempDir dir;
        writeCase(dir, "a", {});
        const QStringList before = dir.snapshot();
        const Run run = runIn(dir.path(), PASSWORD_MANAGER_CLI, {"merge"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString::fromUtf8("Копий файла Passwords, которые оставляют Syncthing, Nextcloud, ownCloud и "
                                            "Dropbox, не найдено.\n"));
        QCOMPARE(dir.snapshot(), before);
    }
};

QTEST_GUILESS_MAIN(TestCliMerge)
#include "test_cli_merge.moc"
