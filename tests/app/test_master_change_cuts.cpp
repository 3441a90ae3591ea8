// A change of the master password cut after each file operation (a kill, a power
// loss), then the program's start or a companion command: each finds the old
// files or the new ones, whole, so that exactly one of the two passwords opens the
// key file, every entry and every line of the bin. A record of a change that cannot lead forward is
// refused by both, touching nothing, and the backups bring the old pair back.

#include "cli/cli_test.h"
#include "files/errors.h"
#include "files/identity.h"
#include "manager/master_change_window.h"
#include "support/gui_test.h"
#include "support/pair_judge.h"
#include "support/test_text.h"
#include "vault/agreement_file.h"
#include "vault/change_record.h"
#include "vault/master_change.h"

#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

const std::string newMaster = "Changed#Master2";
constexpr int cutStatus = 42;

vault::ChangeStep cutAt {};

void cutHere(vault::ChangeStep step)
{
    if (step == cutAt)
        ::_exit(cutStatus); // as a kill would: no destructor runs, nothing is cleaned up
}

// Changes the master password from the window «Смена мастер-пароля»; whether it
// told the change done.
bool changeFromWindow(const vault::Directory& directory)
{
    manager::openMasterChangeWindow(directory);
    ui::Window* window = gui::window(u("Смена мастер-пароля"));
    const QString next = QString::fromStdString(newMaster);
    return gui::fill(window, {{"Master_Current", QString::fromStdString(master)}, {"Master_New", next}, {"Master_Repeat", next}})
        && gui::clickForWindow(window, "Master_Change") == gui::window(u("Мастер-пароль изменен"));
}

// Changes the master password of `dir` in a child process that dies right after
// `step`, or runs to the end without one, by the vault's function itself or from
// the window; the child's exit status.
int changeCutAt(const TempDir& dir, std::optional<vault::ChangeStep> step, bool fromWindow = false)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (step) {
            cutAt = *step;
            vault::setChangeStepHook(cutHere);
        }
        const vault::Directory directory = dir.directory();
        if (fromWindow)
            ::_exit(changeFromWindow(directory) ? 0 : 1);
        const vault::MasterCheck check = vault::checkMaster(directory, master);
        if (!check.key)
            ::_exit(2);
        ::_exit(vault::changeMasterPassword(directory, *check.key, newMaster).error ? 1 : 0);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Which password opens the key file and every entry while the other opens
// nothing: "old" or "new"; otherwise what each opens.
QString whoOpens(const TempDir& dir, const std::vector<judge::Pieces>& entries)
{
    const std::string key = dir.read("Key");
    const std::string store = dir.read("Passwords");
    const auto opens = [&](const std::string& password) {
        return judge::opensAll(key, store, password, entries) ? "all" : judge::opensAny(key, store, password) ? "some" : "none";
    };
    const QString old = opens(master);
    const QString fresh = opens(newMaster);
    if (old == "all" && fresh == "none")
        return "old";
    if (fresh == "all" && old == "none")
        return "new";
    return "the old password opens " + old + ", the new one " + fresh;
}

// An accepted agreement and a store of `shared`, with Key and Passwords linked in
// from another folder when `linked`; with `bin`, its "shop" removed and its
// "Bank" given another login, so that the bin holds a line of each kind.
void prepare(const TempDir& dir, bool linked, bool bin = false)
{
    dir.write("user_agreement", std::string(vault::disclaimerFileText) + std::string(vault::acceptanceLine));
    writeRawStore(dir, shared);
    if (linked)
        linkFromSynced(dir, {"Key", "Passwords"});
    if (bin) {
        QCOMPARE(companion(dir, {"remove", "shop"}).status, 0);
        QCOMPARE(companion(dir, {"edit", "Bank", "--login", "Alice2"}).status, 0);
    }
}

// The store `prepare` leaves with the bin.
std::vector<judge::Pieces> afterBin()
{
    return {{"mail", "me@example.org", "pw-one"}, {"Bank", "Alice2", "pw-two"}, {"mail", "work", "pw-three"}};
}

// The bin beside the store of `dir` (where a linked Passwords leads).
std::string binOf(const TempDir& dir)
{
    const std::filesystem::path store = std::filesystem::canonical(dir.file("Passwords"));
    std::ifstream in(store.parent_path() / "Passwords.removed", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// How many sealed lines of the bin of `dir` open with the key `password` opens,
// and how many open with neither password's key: "N open, M do not".
QString binOpens(const TempDir& dir, const std::string& oldKey, const std::string& password)
{
    const std::string key = dir.read("Key");
    const raw::Key winner = raw::keyOf(key, password);
    const raw::Key other = raw::keyOf(oldKey, password == master ? newMaster : master);
    int opened = 0;
    int closed = 0;
    for (const std::string& line : linesOf(binOf(dir))) {
        const QStringList fields = QString::fromStdString(line).split(' ');
        const bool changed = fields.value(1) == "changed";
        if (fields.size() != (changed ? 5 : 4) || (!changed && fields.value(1) != "removed"))
            continue; // no sealed line
        const std::string sealed = fields.last().toStdString();
        ++(raw::openRecord(winner, sealed) && !raw::openRecord(other, sealed) ? opened : closed);
    }
    return QString("%1 open, %2 do not").arg(opened).arg(closed);
}

// The names of `dir` and of its "synced" folder that hold a part of a change: its
// record, or a temporary.
QStringList leftovers(const TempDir& dir)
{
    QStringList names;
    for (const auto& folder : {dir.path(), dir.file("synced")})
        if (std::filesystem::exists(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (const std::string name = entry.path().filename().string();
                    name.find(".tmp-") != std::string::npos || name.rfind(vault::changeRecordName, 0) == 0)
                    names << QString::fromStdString(name);
    return names;
}

// The name of the one backup of `name` in `dir`.
std::string backupOf(const TempDir& dir, const std::string& name)
{
    const std::vector<std::string> backups = namesStartingWith(dir.path(), name + ".backup-");
    return backups.empty() ? "<no backup of " + name + ">" : backups.front();
}

// What damageTemporary changes once both temporaries are written: one byte of
// the temporary of `name`, `at` bytes from its start (from its end when negative).
struct Damage {
    std::filesystem::path directory;
    std::string name;
    long at = 0;
};
Damage damage;

void damageTemporary(vault::ChangeStep step)
{
    if (step != vault::ChangeStep::StoreTemporaryWritten)
        return;
    for (const auto& entry : std::filesystem::directory_iterator(damage.directory))
        if (entry.path().filename().string().rfind(damage.name + ".tmp-", 0) == 0) {
            std::fstream file(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
            file.seekg(damage.at, damage.at < 0 ? std::ios::end : std::ios::beg);
            const auto position = file.tellg();
            const char byte = char(file.get());
            file.seekp(position);
            file.put(byte == '0' ? '1' : '0');
        }
}

const QStringList mainWindow = {"window: " + u("Менеджер паролей"), "text: " + u("Менеджер паролей")};

} // namespace

enum class Opener { Program, Companion };
Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(vault::ChangeStep)
Q_DECLARE_METATYPE(std::optional<vault::ChangeStep>)

class TestMasterChangeCuts : public QObject {
    Q_OBJECT
private slots:
    // The windows' kit, for the changes made from the window.
    void initTestCase() { gui::initialise(); }

    // Cut after each file operation, then started: before the record of the change
    // is durable the old pair opens, from then on the new one, each whole; nothing
    // of the change is left behind, and links stay links.
    void everyCutLeavesOnePairWhole_data()
    {
        QTest::addColumn<std::optional<vault::ChangeStep>>("step");
        QTest::addColumn<Opener>("opener");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("opens");
        QTest::addColumn<bool>("fromWindow");
        QTest::addColumn<bool>("bin");
        using vault::ChangeStep;
        const std::pair<std::optional<ChangeStep>, const char*> steps[] = {
            {ChangeStep::KeyTemporaryMade, "key's temporary made"},
            {ChangeStep::KeyTemporaryWritten, "key's temporary written"},
            {ChangeStep::StoreTemporaryMade, "store's temporary made"},
            {ChangeStep::StoreTemporaryWritten, "store's temporary written, backups kept"},
            {ChangeStep::PairReadBack, "new pair read back"},
            {ChangeStep::BinTemporaryWritten, "bin sealed anew"},
            {ChangeStep::RecordTemporaryWritten, "record's temporary written"},
            {ChangeStep::RecordWritten, "record written"},
            {ChangeStep::KeyReplaced, "key replaced"},
            {ChangeStep::StoreReplaced, "store replaced"},
            {ChangeStep::BinReplaced, "bin replaced"},
            {ChangeStep::RecordRemoved, "record removed"},
            {std::nullopt, "not cut"},
        };
        for (const auto& [step, name] : steps) {
            const QString opens = !step || *step >= ChangeStep::RecordWritten ? "new" : "old";
            for (const bool bin : {false, true})
                for (const bool linked : {false, true})
                    for (const auto& [opener, by] : {std::pair{Opener::Program, "the program's start"}, {Opener::Companion, "check"}})
                        QTest::addRow("%s, %s%s%s", name, by, linked ? ", linked" : "", bin ? ", with a bin" : "")
                            << step << opener << linked << opens << false << bin;
            QTest::addRow("%s from the window, the program's start", name) << step << Opener::Program << false << opens << true << true;
        }
    }

    void everyCutLeavesOnePairWhole()
    {
        QFETCH(std::optional<vault::ChangeStep>, step);
        QFETCH(Opener, opener);
        QFETCH(bool, linked);
        QFETCH(QString, opens);
        QFETCH(bool, fromWindow);
        QFETCH(bool, bin);
        TempDir dir;
        prepare(dir, linked, bin);
        const std::string oldKey = dir.read("Key");
        const std::vector<judge::Pieces> entries = bin ? afterBin() : piecesOf(shared);
        QCOMPARE(changeCutAt(dir, step, fromWindow), step ? cutStatus : 0);
        const bool recorded = step && *step >= vault::ChangeStep::RecordWritten && *step < vault::ChangeStep::RecordRemoved;
        QCOMPARE(dir.exists(std::string(vault::changeRecordName)), recorded);

        if (opener == Opener::Program) {
            QCOMPARE(probeStart(dir, START_PROBE), mainWindow);
            QCOMPARE(leftovers(dir), QStringList());
        } else {
            const Run byOld = companion(dir, {"check"}, master);
            const Run byNew = companion(dir, {"check"}, newMaster);
            const Run& winner = opens == "old" ? byOld : byNew;
            const Run& loser = opens == "old" ? byNew : byOld;
            QCOMPARE(winner.status, 0);
            QCOMPARE(winner.out, QString("Записей: %1\n").arg(entries.size()));
            QCOMPARE(loser.status, 3);
            QCOMPARE(byOld.err.contains(u("Прерванная смена мастер-пароля завершена: действует новый мастер-пароль")),
                     recorded);
            if (opens == "new") // a change cut before its record leaves stale temporaries, the start's to remove
                QCOMPARE(leftovers(dir), QStringList());
        }
        QCOMPARE(whoOpens(dir, entries), opens);
        if (linked)
            for (const char* name : {"Key", "Passwords"})
                QCOMPARE(std::filesystem::read_symlink(dir.file(name)), std::filesystem::path("synced") / name);
        if (!bin)
            return;
        const std::string& winner = opens == "old" ? master : newMaster;
        QCOMPARE(binOpens(dir, oldKey, winner), QString("2 open, 0 do not"));
        const Run listed = companion(dir, {"removed"}, winner);
        QCOMPARE(listed.status, 0);
        const QStringList items = listed.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(items.size(), 2);
        // The earlier version of "Bank" goes back into the place of the line that replaced it.
        const auto earlier = std::find_if(items.begin(), items.end(), [](const QString& item) { return item.endsWith(u("изменена")); });
        QVERIFY2(earlier != items.end(), qPrintable(listed.out));
        QCOMPARE(companion(dir, {"restore", earlier->section('\t', 0, 0)}, winner).status, 0);
        std::vector<judge::Pieces> restored = entries;
        restored[1] = {"Bank", "Alice", "pw-two"};
        QCOMPARE(whoOpens(dir, restored), opens);
    }

    // The disk mounted again between the change's two renames: another device
    // number, and on some file systems other inode numbers, so neither the
    // record's writer tag nor its marks name this directory by its place. The
    // files' bytes still prove the change this directory's: the start and every
    // command finish it, and the new password opens every entry.
    void changeCutBeforeARemountIsFinished_data()
    {
        QTest::addColumn<Opener>("opener");
        QTest::addColumn<bool>("renumbered");
        for (const auto& [opener, by] : {std::pair{Opener::Program, "the program's start"}, {Opener::Companion, "check"}})
            for (const bool renumbered : {false, true})
                QTest::addRow("%s, %s", by, renumbered ? "device and inodes renumbered" : "device renumbered")
                    << opener << renumbered;
    }

    void changeCutBeforeARemountIsFinished()
    {
        QFETCH(Opener, opener);
        QFETCH(bool, renumbered);
        TempDir dir;
        prepare(dir, false);
        QCOMPARE(changeCutAt(dir, vault::ChangeStep::KeyReplaced), cutStatus);
        const std::string name(vault::changeRecordName);
        std::optional<vault::ChangeRecord> record = vault::parseChangeRecord(dir.read(name));
        QVERIFY(record);
        record->writer = vault::writerTag(dir.directory()) == "00000000" ? "11111111" : "00000000";
        for (vault::FileMark* mark : {&record->oldKey, &record->oldStore, &record->newKey, &record->newStore, &record->oldBin,
                                      &record->newBin}) {
            mark->device += 7;
            if (renumbered)
                mark->inode += 1000;
        }
        dir.write(name, vault::changeRecordContent(*record));

        if (opener == Opener::Program) {
            QCOMPARE(probeStart(dir, START_PROBE), mainWindow);
        } else {
            const Run run = companion(dir, {"check"}, newMaster);
            QCOMPARE(run.status, 0);
            QVERIFY2(run.err.contains(u("Прерванная смена мастер-пароля завершена: действует новый мастер-пароль")),
                     qPrintable(run.err));
        }
        QCOMPARE(leftovers(dir), QStringList());
        QCOMPARE(whoOpens(dir, piecesOf(shared)), QString("new"));
    }

    // A record that cannot lead forward, or one that names a temporary which is
    // gone while its file still holds the old bytes: the start and every companion
    // command refuse, say why, and touch nothing; the backups then bring back the
    // old pair, as the message says.
    void unfinishableChangeIsRefusedTouchingNothing_data()
    {
        QTest::addColumn<vault::ChangeStep>("step");
        QTest::addColumn<QString>("damage"); // what happens to the directory after the cut
        QTest::addColumn<bool>("lost");       // a temporary is lost, rather than the record damaged
        using vault::ChangeStep;
        QTest::newRow("record not in its format") << ChangeStep::RecordWritten << "garbage" << false;
        QTest::newRow("record cut short") << ChangeStep::KeyReplaced << "truncate" << false;
        QTest::newRow("record naming a file elsewhere") << ChangeStep::RecordWritten << "elsewhere" << false;
        QTest::newRow("record naming backups of two stamps") << ChangeStep::KeyReplaced << "stamps" << false;
        QTest::newRow("key's temporary lost") << ChangeStep::RecordWritten << "Key" << true;
        QTest::newRow("store's temporary lost after the key's rename") << ChangeStep::KeyReplaced << "Passwords" << true;
        QTest::newRow("bin's temporary lost after the store's rename") << ChangeStep::StoreReplaced << "Passwords.removed" << true;
    }

    void unfinishableChangeIsRefusedTouchingNothing()
    {
        QFETCH(vault::ChangeStep, step);
        QFETCH(QString, damage);
        QFETCH(bool, lost);
        TempDir dir;
        prepare(dir, false);
        QCOMPARE(changeCutAt(dir, step), cutStatus);
        const std::string recordName(vault::changeRecordName);
        const std::string record = dir.read(recordName);
        if (damage == "garbage")
            dir.write(recordName, "not a record\n");
        else if (damage == "truncate")
            dir.write(recordName, record.substr(0, record.size() - 3));
        else if (damage == "elsewhere" || damage == "stamps") {
            vault::ChangeRecord changed = vault::parseChangeRecord(record).value();
            if (damage == "elsewhere")
                changed.keySuffix = "../../x";
            else
                changed.storeBackup = "Passwords.backup-20261217-101501";
            dir.write(recordName, vault::changeRecordContent(changed));
        }
        else
            for (const std::string& temporary : namesStartingWith(dir.path(), damage.toStdString() + ".tmp-"))
                std::filesystem::remove(dir.file(temporary));
        const QStringList before = dir.snapshot();

        const QString reason = lost ? u("новый файл пропал, прежний — в резервной копии.") : u("файл master_change поврежден.");
        const std::string backups = lost ? "сохранены как " + backupOf(dir, "Key") + " и " + backupOf(dir, "Passwords")
                                         : std::string("— в последних Key.backup-… и Passwords.backup-…");
        const QStringList said{u("Не удалось завершить прерванную смену мастер-пароля:"), reason,
                               u("Прежние Key и Passwords ") + QString::fromStdString(backups)
                                   + u(": скопируйте их под прежними именами и удалите файл master_change."),
                               u("Ничего не изменено.")};
        QCOMPARE(probeStart(dir, START_PROBE), startFailureWindow(said));
        QCOMPARE(dir.snapshot(), before);
        const Run run = companion(dir, {"list"});
        QCOMPARE(run.status, 4);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, startFailureMessage(said));
        QCOMPARE(dir.snapshot(), before);

        // What the message says to do.
        for (const char* name : {"Key", "Passwords"})
            std::filesystem::copy_file(dir.file(backupOf(dir, name)), dir.file(name),
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(dir.file(recordName));
        QCOMPARE(probeStart(dir, START_PROBE), mainWindow);
        QCOMPARE(whoOpens(dir, piecesOf(shared)), QString("old"));
    }

    // A sync tool renames another machine's file over Key or Passwords after the cut,
    // while the record is there: the start and every command leave every file as it
    // is, name the file, and give the step that brings the old pair back.
    void fileReplacedAfterTheCutIsNeverTouched_data()
    {
        QTest::addColumn<vault::ChangeStep>("step");
        QTest::addColumn<std::string>("name");
        using vault::ChangeStep;
        for (const auto& [step, when] : {std::pair{ChangeStep::RecordWritten, "record written"},
                                         {ChangeStep::KeyReplaced, "key replaced"},
                                         {ChangeStep::StoreReplaced, "store replaced"}})
            for (const char* name : {"Key", "Passwords"})
                QTest::addRow("%s, %s delivered", when, name) << step << std::string(name);
    }

    void fileReplacedAfterTheCutIsNeverTouched()
    {
        QFETCH(vault::ChangeStep, step);
        QFETCH(std::string, name);
        TempDir dir;
        prepare(dir, false);
        TempDir other;
        writeRawStore(other, std::vector<Entry>{{"other", "machine", "entry"}, {"x", "y", "z"}});
        QVERIFY(!vault::createKeyFile(other.directory(), "Other#Master3").error); // a key of its own
        QCOMPARE(changeCutAt(dir, step), cutStatus);
        std::filesystem::copy_file(other.file(name), dir.file("delivered"));
        std::filesystem::rename(dir.file("delivered"), dir.file(name));
        const QStringList before = dir.snapshot();

        const QString reason = u("файл ") + QString::fromStdString(name)
            + u(" заменен после прерванной смены (например, программой синхронизации) и не тронут.");
        const QStringList said{u("Не удалось завершить прерванную смену мастер-пароля:"), reason,
                               u("Прежние Key и Passwords сохранены как ") + QString::fromStdString(backupOf(dir, "Key"))
                                   + u(" и ") + QString::fromStdString(backupOf(dir, "Passwords"))
                                   + u(": скопируйте их под прежними именами и удалите файл master_change."),
                               u("Ничего не изменено.")};
        QCOMPARE(probeStart(dir, START_PROBE), startFailureWindow(said));
        QCOMPARE(dir.snapshot(), before);
        const Run run = companion(dir, {"list"});
        QCOMPARE(run.status, 4);
        QCOMPARE(run.err, startFailureMessage(said));
        QCOMPARE(dir.snapshot(), before);
    }

    // A record that outlived both renames, its backups deleted since: the files are
    // the very ones the change wrote, so the start, or a command, only removes the
    // record. A file missing instead is named, with the step that brings it back.
    void recordOutlivingItsChangeIsEnded_data()
    {
        QTest::addColumn<Opener>("opener");
        QTest::addColumn<QString>("missing");
        for (const auto& [opener, by] : {std::pair{Opener::Program, "the program's start"}, {Opener::Companion, "check"}})
            for (const char* missing : {"", "Key", "Passwords"})
                QTest::addRow("%s, %s", by, *missing ? missing : "backups deleted") << opener << QString(missing);
    }

    void recordOutlivingItsChangeIsEnded()
    {
        QFETCH(Opener, opener);
        QFETCH(QString, missing);
        TempDir dir;
        prepare(dir, false);
        QCOMPARE(changeCutAt(dir, vault::ChangeStep::StoreReplaced), cutStatus);
        for (const char* name : {"Key", "Passwords"})
            std::filesystem::remove(dir.file(backupOf(dir, name)));
        if (!missing.isEmpty())
            std::filesystem::remove(dir.file(missing.toStdString()));
        const QStringList before = dir.snapshot();
        const Run run = opener == Opener::Companion ? companion(dir, {"check"}, newMaster) : Run{};
        const QStringList windows = opener == Opener::Program ? probeStart(dir, START_PROBE) : QStringList{};
        if (missing.isEmpty()) {
            QVERIFY(!dir.exists(std::string(vault::changeRecordName)));
            QCOMPARE(whoOpens(dir, piecesOf(shared)), QString("new"));
            if (opener == Opener::Program)
                QCOMPARE(windows, mainWindow);
            else
                QCOMPARE(run.out, QString("Записей: %1\n").arg(shared.size()));
            return;
        }
        QCOMPARE(dir.snapshot(), before);
        const QString reason = u("файл ") + missing + u(" не найден.");
        const QStringList opening{u("Не удалось завершить прерванную смену мастер-пароля:"), reason};
        if (opener == Opener::Program) {
            QCOMPARE(windows.mid(0, 3), startFailureWindow(opening));
            QVERIFY2(windows.value(3).startsWith(u("text: Прежние Key и Passwords сохранены как Key.backup-")),
                     qPrintable(windows.join('\n')));
            return;
        }
        QCOMPARE(run.status, 4);
        QVERIFY2(run.err.startsWith(startFailureMessage(opening).chopped(1) + u(" Прежние Key и Passwords сохранены как Key.backup-")),
                 qPrintable(run.err));
    }

    // The new pair is read back from its temporaries before anything replaces the
    // old one: a byte that reads back otherwise than it was written (a failing disk,
    // a fault in the sealing) stops the change, and nothing is left behind.
    void whatDoesNotReadBackIsNeverPutInPlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("at");
        QTest::newRow("key file's verifier") << "Key" << 3;
        QTest::newRow("key file's salt") << "Key" << -1;
        QTest::newRow("first record") << "Passwords" << 100;
        QTest::newRow("last record") << "Passwords" << -100;
    }

    void whatDoesNotReadBackIsNeverPutInPlace()
    {
        QFETCH(QString, name);
        QFETCH(int, at);
        TempDir dir;
        prepare(dir, false);
        const QStringList before = dir.snapshot();
        damage = {dir.path(), name.toStdString(), at};
        vault::setChangeStepHook(damageTemporary);
        const vault::MasterChange change = vault::changeMasterPassword(dir.directory(), vault::checkMaster(dir.directory(), master).key.value(), newMaster);
        vault::setChangeStepHook(nullptr);
        QCOMPARE(change.error, make_error_code(vault::Error::ChangeNotVerified));
        QVERIFY(change.stage == vault::ChangeStage::ReadingBack);
        QVERIFY(!change.finishesLater);
        QCOMPARE(dir.snapshot(), before);
    }

    // A record found while the directory is held (a change running in another
    // companion): even a command that only reads waits for it rather than read a
    // pair in the middle of its change.
    void unfinishedChangeInAHeldDirectoryIsNotRead()
    {
        TempDir dir;
        prepare(dir, false);
        QCOMPARE(changeCutAt(dir, vault::ChangeStep::KeyReplaced), cutStatus);
        const QStringList before = dir.snapshot();
        vault::Descriptor holder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
        QCOMPARE(::flock(holder.get(), LOCK_EX), 0);
        const Run run = companion(dir, {"list"});
        QCOMPARE(run.status, 4);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, u("Смена мастер-пароля в этом каталоге не завершена, а менеджер паролей или другая копия "
                            "password-manager-cli открыты в нем: закройте их и повторите.\n"));
        QCOMPARE(dir.snapshot(), before);
    }
};

QTEST_MAIN(TestMasterChangeCuts)
#include "test_master_change_cuts.moc"
