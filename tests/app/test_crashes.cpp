// Crash consistency: the program dies while it writes, with only the first N
// bytes of that write on disk, for every N. The next start, a save and an
// unlock must then still list and open every entry whose save was confirmed
// before, and the save that was cut is either whole or absent.

#include "app/program.h"
#include "files/identity.h"
#include "support/gui_test.h"
#include "support/temp_dir.h"
#include "support/test_text.h"
#include "vault/agreement_file.h"
#include "vault/charset.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include <QComboBox>
#include <QTest>

#include <filesystem>

Q_DECLARE_METATYPE(std::string)

namespace {

const std::string master = "Master#1";
const std::string newMaster = "NewMaster#2";
const std::string acceptedAgreement = std::string(vault::disclaimerFileText) + std::string(vault::acceptanceLine);

// What a confirmed entry holds: its login and password follow from its name.
std::string loginOf(const std::string& service) { return service + "@example.org"; }
std::string passwordOf(const std::string& service) { return "pw|" + service + "||x"; }

std::string recordFor(const TempDir& dir, const std::string& service, const std::string& salt = vault::makeSalt())
{
    const vault::MasterCheck check = vault::checkMaster(dir.directory(), master);
    return *vault::encodeRecord(check.key.value(), salt, service, loginOf(service), passwordOf(service));
}

// The save that is cut, with a salt of fixed length so that its size is known in advance.
std::string cutRecord(const TempDir& dir) { return recordFor(dir, "gamma", std::string(70, 'g')); }

// A registered directory with two confirmed entries.
void writeConfirmedState(const TempDir& dir)
{
    dir.write("user_agreement", acceptedAgreement);
    QVERIFY(!vault::createKeyFile(dir.directory(), master).error);
    dir.write("Passwords", "");
    for (const char* service : {"alpha", "beta"})
        QVERIFY(!vault::appendRecord(dir.directory(), recordFor(dir, service)));
}

// The names and contents of the store's backups.
std::vector<std::string> storeBackups(const TempDir& dir)
{
    std::vector<std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind("Passwords.backup-", 0) == 0)
            contents.push_back(dir.read(entry.path().filename().string()));
    return contents;
}

// What the companion's edit or remove of "beta" writes: the store with that line
// changed to "omega" (with the login and password that name has) or left out.
std::string replacedStore(const TempDir& dir, bool removing)
{
    const std::string store = dir.read("Passwords");
    const std::string alphaLine = store.substr(0, store.find('\n') + 1);
    return removing ? alphaLine : alphaLine + recordFor(dir, "omega", std::string(70, 'o')) + "\n";
}

// The name of a temporary of `name` that a write in `dir` cut short leaves.
std::string temporaryOf(const TempDir& dir, const std::string& name)
{
    return name + ".tmp-" + vault::writerTag(dir.directory()) + "-Ab12Cd";
}

enum class Cut { Append, KeyFile, Disclaimer, Verdict, StoreBackup, Edit, Remove };

} // namespace

Q_DECLARE_METATYPE(Cut)

class TestCrashes : public QObject {
    Q_OBJECT

    // Starts the program as a user would after the crash and goes through what
    // it shows (the disclaimer is accepted, a registration made with newMaster)
    // up to the main window; there it saves "delta", unlocks, and returns the
    // listed services after checking that each entry opens with its own login
    // and password. `usedMaster` tells which master password was in force.
    QStringList nextStartSaveAndUnlock(const TempDir& dir, std::string& usedMaster)
    {
        usedMaster = master;
        ui::Window* main = nullptr;
        for (int start = 0; start < 3 && !main; ++start) {
            app::startProgram(dir.directory());
            gui::settle();
            if (ui::Window* disclaimer = gui::windows(u("Пользовательское соглашение")).value(0)) {
                if (!gui::click(disclaimer, "Yes"))
                    return {"<disclaimer not answered>"};
                gui::settle();
            }
            if (ui::Window* registration = gui::windows(u("Регистрация")).value(0)) {
                usedMaster = newMaster;
                const QString typed = QString::fromStdString(newMaster);
                if (!gui::fill(registration, {{"username", "me"}, {"password1", typed}, {"password2", typed}})
                    || !gui::click(gui::clickForWindow(registration, "clc"), "exit_but"))
                    return {"<not registered>"};
            }
            main = gui::windows(u("Менеджер паролей")).value(0);
            if (!main)
                gui::closeAll();
        }
        if (!main)
            return {"<no main window>"};

        ui::Window* add = gui::clickForWindow(main, "Add_Pass");
        if (!gui::fill(add, {{"service", "delta"},
                             {"login", QString::fromStdString(loginOf("delta"))},
                             {"password", QString::fromStdString(passwordOf("delta"))}}))
            return {"<no add-entry window>"};
        ui::Window* saveDialog = gui::clickForWindow(add, "Pass_Save");
        if (!gui::type(saveDialog, "Confirm", QString::fromStdString(usedMaster))
            || !gui::clickForWindow(saveDialog, "Save"))
            return {"<not saved>"};

        ui::Window* unlock = gui::clickForWindow(main, "Sh_Pass");
        ui::Window* list = gui::type(unlock, "Show_pass_in", QString::fromStdString(usedMaster))
            ? gui::clickForWindow(unlock, "Show")
            : nullptr;
        if (!list)
            return {"<not unlocked>"};
        auto* services = gui::child<QComboBox>(list, "com");
        QStringList listed;
        for (int i = 0; i < services->count(); ++i) {
            services->setCurrentIndex(i);
            ui::Window* entry = gui::clickForWindow(list, "Show_I");
            const std::string name = services->itemText(i).toStdString();
            const bool opens = entry && gui::child<QLabel>(entry, "Login2")->text().toStdString() == loginOf(name)
                && gui::child<QLabel>(entry, "Password2")->text().toStdString() == passwordOf(name);
            listed << services->itemText(i) + (opens ? "" : " <does not open>");
        }
        gui::closeAll();
        return listed;
    }

private slots:
    void initTestCase() { gui::initialise(); }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    void diesMidWrite_data()
    {
        QTest::addColumn<Cut>("cut");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("whole"); // bytes of the whole write
        TempDir sample;
        writeConfirmedState(sample);
        const auto rows = [](Cut cut, const char* name, std::size_t whole, std::size_t stride) {
            for (std::size_t n = 0;; n = std::min(n + stride, whole)) {
                QTest::addRow("%s, %zu of %zu bytes", name, n, whole) << cut << int(n) << int(whole);
                if (n == whole)
                    break;
            }
        };
        rows(Cut::Append, "entry", cutRecord(sample).size() + 1, 1);
        rows(Cut::KeyFile, "key file", sample.read("Key").size(), 1);
        // The agreement is written under a temporary name that nothing reads: every
        // 13th byte count, and the whole write, stand for the rest.
        rows(Cut::Disclaimer, "disclaimer", vault::disclaimerFileText.size(), 13);
        rows(Cut::Verdict, "verdict", acceptedAgreement.size(), 13);
        // The store's backup is a hard link and its emptying a rename: there are
        // no partial bytes, only the points between those steps.
        for (int step = 0; step < 4; ++step)
            QTest::addRow("store backup, step %d", step) << Cut::StoreBackup << step << 3;
        // The companion's edit and remove keep the store as a backup (a hard link),
        // then write the new one under a temporary name that nothing reads, and
        // rename it: every 13th byte count of that write stands for the rest, and
        // the whole count for the rename done.
        rows(Cut::Edit, "companion edit", replacedStore(sample, false).size(), 13);
        rows(Cut::Remove, "companion remove", replacedStore(sample, true).size(), 13);
    }

    void diesMidWrite()
    {
        QFETCH(Cut, cut);
        QFETCH(int, bytes);
        QFETCH(int, whole);
        TempDir dir;
        writeConfirmedState(dir);
        const std::string confirmedStore = dir.read("Passwords");
        QStringList expected{"alpha", "beta"};
        const auto prefix = [bytes](const std::string& text) { return text.substr(0, std::size_t(bytes)); };

        switch (cut) {
        case Cut::Append: {
            const std::string line = cutRecord(dir) + "\n";
            dir.write("Passwords", confirmedStore + prefix(line));
            if (bytes == whole)
                expected << "gamma";
            break;
        }
        case Cut::KeyFile: // written under a temporary name, then renamed over the old one
            dir.write(temporaryOf(dir, "Key"), prefix(dir.read("Key")));
            break;
        case Cut::Disclaimer:
            std::filesystem::remove(dir.file("user_agreement"));
            dir.write(temporaryOf(dir, "user_agreement"), prefix(std::string(vault::disclaimerFileText)));
            break;
        case Cut::Verdict:
            dir.write("user_agreement", std::string(vault::disclaimerFileText));
            dir.write(temporaryOf(dir, "user_agreement"), prefix(acceptedAgreement));
            break;
        case Cut::StoreBackup: // the key file is gone: the gate keeps the store aside, then empties it
            std::filesystem::rename(dir.file("Key"), dir.file("old-key"));
            if (bytes >= 1)
                std::filesystem::copy_file(dir.file("Passwords"), dir.file("Passwords.backup-20261217-101500")); // a copy, as backups are
            if (bytes >= 2)
                dir.write(temporaryOf(dir, "Passwords"), "");
            if (bytes >= 3) {
                std::filesystem::rename(dir.file(temporaryOf(dir, "Passwords")), dir.file("Passwords"));
            }
            expected = QStringList{};
            break;
        case Cut::Edit:
        case Cut::Remove: {
            const std::string replaced = replacedStore(dir, cut == Cut::Remove);
            std::filesystem::copy_file(dir.file("Passwords"), dir.file("Passwords.backup-20261217-101500")); // a copy, as backups are
            // The sample's store had other salts, so its sizes are only near these: the last row writes the whole.
            dir.write(temporaryOf(dir, "Passwords"), bytes == whole ? replaced : prefix(replaced));
            if (bytes == whole) {
                std::filesystem::rename(dir.file(temporaryOf(dir, "Passwords")), dir.file("Passwords"));
                expected = cut == Cut::Edit ? QStringList{"alpha", "omega"} : QStringList{"alpha"};
            }
            break;
        }
        }

        std::string usedMaster;
        QCOMPARE(nextStartSaveAndUnlock(dir, usedMaster), expected << "delta");
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            QVERIFY2(entry.path().filename().string().find(".tmp-") == std::string::npos, "a temporary is left");

        // The backup is a copy: it keeps the confirmed store whatever is saved after it.
        if (cut == Cut::Edit || cut == Cut::Remove)
            QCOMPARE(dir.read("Passwords.backup-20261217-101500"), confirmedStore);
        if (cut == Cut::StoreBackup) {
            // Registering again was the only way on; the confirmed entries wait in
            // a backup, byte for byte, for the old key file to be restored.
            QCOMPARE(usedMaster, newMaster);
            const std::vector<std::string> backups = storeBackups(dir);
            QVERIFY(std::find(backups.begin(), backups.end(), confirmedStore) != backups.end());
            TempDir restored;
            restored.write("Key", dir.read("old-key"));
            restored.write("Passwords", confirmedStore);
            const vault::StoreRead read =
                vault::readRecords(restored.directory(), vault::checkMaster(restored.directory(), master).key.value());
            QCOMPARE(read.outcome, vault::StoreRead::Outcome::Ok);
            QCOMPARE(read.entries.size(), std::size_t{2});
        }
    }
};

QTEST_MAIN(TestCrashes)
#include "test_crashes.moc"
