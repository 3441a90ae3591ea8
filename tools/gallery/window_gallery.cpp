// window-gallery OUTDIR: builds every window of the program offscreen, with
// representative content, and writes one PNG per window into OUTDIR.
// Runs in a fresh temporary directory, so no user data is touched.

#include "app/gate.h"
#include "driver/window_driver.h"
#include "manager/sync_copies.h"
#include "ui/event_loop.h"
#include "ui/failure_window.h"
#include "ui/kit.h"
#include "ui/window.h"
#include "vault/charset.h"
#include "vault/key_file.h"
#include "vault/record.h"

#include <QApplication>
#include <QComboBox>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Saves screenshots under one output directory and remembers whether anything went wrong. A failed
// step prints a line to stderr and sets a flag instead of ending the run, so the remaining windows
// still get their pictures and main turns the flag into the exit code.
class Gallery {
public:
    explicit Gallery(QString directory) : directory_(std::move(directory)) {}

    // Accepts null, so callers can pass the result of a lookup or a button press straight in; a
    // window that did not appear is then reported under its picture's name.
    void shoot(QWidget* window, const char* name)
    {
        if (!window) {
            std::fprintf(stderr, "window-gallery: no window for %s\n", name);
            failed_ = true;
            return;
        }
        const QString file = QDir(directory_).filePath(QString::fromLatin1(name) + ".png");
        // The image format follows from the .png suffix, so the suffix must stay on the file name.
        if (!window->grab().save(file)) {
            std::fprintf(stderr, "window-gallery: cannot write %s\n", qPrintable(file));
            failed_ = true;
        }
    }

    // Fills the fields as a paste would; a missing one fails the run.
    void fill(ui::Window* window, std::initializer_list<std::pair<const char*, QString>> fieldTexts)
    {
        if (!driver::setFields(window, fieldTexts)) {
            std::fprintf(stderr, "window-gallery: a field to fill is missing\n");
            failed_ = true;
        }
    }

    bool failed() const { return failed_; }

private:
    QString directory_;
    // Nothing resets this: one failure anywhere makes the exit code 1, even if later pictures
    // succeed.
    bool failed_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means wrong usage, as distinct from 1 for a run with failures.
    if (argc != 2) {
        std::fprintf(stderr, "usage: window-gallery OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    ui::silenceQtMessages();
    ui::Application application("window-gallery");
    ui::loop::setFinishedHandler({});
    // Creates missing parent directories too. The result is not looked at here; an unusable
    // directory shows up when shoot cannot save.
    QDir().mkpath(out);
    // Deleted with its contents when main returns, so it has to outlive the windows that work on
    // the store inside it.
    QTemporaryDir work;
    const vault::Directory directory(work.path().toStdString());
    Gallery gallery(out);

    app::runStartUp(directory);
    driver::settle();
    ui::Window* disclaimer = driver::findWindow(QString::fromUtf8("Пользовательское соглашение"));
    gallery.shoot(disclaimer, "01-disclaimer");
    driver::press(disclaimer, "Yes");
    driver::settle();

    ui::Window* registration = driver::findWindow(QString::fromUtf8("Регистрация"));
    gallery.shoot(registration, "02-registration");
    // The two passwords differ in the last digit (2026 against 2025), so this first press of clc
    // yields the message for picture 03. Only password2 is then corrected before the second press.
    gallery.fill(registration,
                 {{"username", QString::fromUtf8("Анна")}, {"password1", "Secret#2026"}, {"password2", "Secret#2025"}});
    driver::press(registration, "clc");
    gallery.shoot(registration, "03-registration-message");
    gallery.fill(registration, {{"password2", "Secret#2026"}});
    ui::Window* done = driver::press(registration, "clc");
    gallery.shoot(done, "04-registration-done");
    gallery.shoot(driver::press(registration, "Allowed_sym"), "05-allowed-symbols");
    driver::press(done, "exit_but");

    ui::Window* main = driver::findWindow(QString::fromUtf8("Менеджер паролей"));
    gallery.shoot(main, "06-main");
    // Has to come before an entry is saved: the same button brings up the notice here and the
    // unlock window further down.
    gallery.shoot(driver::press(main, "Sh_Pass"), "07-no-entries");

    ui::Window* add = driver::press(main, "Add_Pass");
    // The Cyrillic service name provokes the message in picture 08; replacing just that field with
    // "mail" lets the next Pass_Save reach the confirmation.
    gallery.fill(add, {{"service", QString::fromUtf8("почта")}, {"login", "anna@example.org"}, {"password", "correct horse"}});
    driver::press(add, "Pass_Save");
    gallery.shoot(add, "08-add-entry-message");
    gallery.fill(add, {{"service", "mail"}});
    ui::Window* saveDialog = driver::press(add, "Pass_Save");
    gallery.fill(saveDialog, {{"Confirm", "Secret#2026"}});
    gallery.shoot(saveDialog, "09-save-confirmation");
    gallery.shoot(driver::press(saveDialog, "Save"), "10-saved-notice");

    ui::Window* unlock = driver::press(main, "Sh_Pass");
    gallery.fill(unlock, {{"Show_pass_in", "Secret#2026"}});
    gallery.shoot(unlock, "11-unlock");
    ui::Window* list = driver::press(unlock, "Show");
    list->findChild<QComboBox*>("com")->setCurrentIndex(0);
    gallery.shoot(list, "12-list");
    ui::Window* entry = driver::press(list, "Show_I");
    gallery.shoot(entry, "13-entry");

    // The entry window's context menu, as the Menu key opens it, and what its items open.
    QMenu* menu = driver::openContextMenu(entry, QContextMenuEvent::Keyboard);
    gallery.shoot(menu, "14-entry-menu");
    menu->close();
    ui::Window* edit = driver::chooseFromMenu(entry, QString::fromUtf8("Изменить запись…"));
    gallery.fill(edit, {{"Master", "Secret#2026"}});
    gallery.shoot(edit, "15-edit");
    // Closed without saving, so the entry is still as it was stored when the removal window opens.
    edit->close();
    ui::Window* remove = driver::chooseFromMenu(entry, QString::fromUtf8("Удалить запись…"));
    gallery.fill(remove, {{"Master", "Secret#2026"}});
    gallery.shoot(remove, "16-remove");
    // This removal is really carried out, and the bin picture at the end depends on it.
    gallery.shoot(driver::press(remove, "Remove"), "17-removed-notice");

    // The list window's menu and the windows it opens; the notice of a store left without its key.
    QMenu* listMenu = driver::openContextMenu(list, QContextMenuEvent::Keyboard);
    gallery.shoot(listMenu, "18-list-menu");
    listMenu->close();
    ui::Window* report = driver::chooseFromMenu(list, QString::fromUtf8("Проверить пароли…"));
    const QLabel* progress = report->findChild<QLabel*>("Report_Progress");
    QElapsedTimer waited;
    waited.start();
    // Keeps events running until the label's text starts with the expected word, for 10 seconds at
    // most. After a timeout the picture is taken anyway, showing whatever the report has reached.
    while (!progress->text().startsWith(QString::fromUtf8("Записей")) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    gallery.shoot(report, "19-password-report");
    ui::Window* change = driver::chooseFromMenu(list, QString::fromUtf8("Сменить мастер-пароль…"));
    // Filled in for the picture only. The change is never submitted, because checkMaster below
    // still needs the old password.
    gallery.fill(change, {{"Master_Current", "Secret#2026"}, {"Master_New", "Renewed#2027"}, {"Master_Repeat", "Renewed#2027"}});
    gallery.shoot(change, "20-master-change");
    // The notice is not handed back by the call that opens it, so it is found by comparing the
    // open windows before and after. If none is new, value(0) gives null and shoot reports it.
    const auto before = driver::openWindows();
    ui::openKeylessStoreNotice("Passwords.backup-20261217-101500");
    gallery.shoot(driver::newWindows(before).value(0), "21-keyless-store");

    // A sync tool's copy with entries of its own, told and merged.
    const vault::VaultKey key = vault::checkMaster(directory, "Secret#2026").key.value();
    std::string copy;
    // One line per record, each with its own salt: "mail" carries a different password from the
    // entry saved earlier, and "shop" is a service the store never had.
    for (const auto& [service, password] : {std::pair{"mail", "Other#2026"}, {"shop", "Shop#2026"}})
        copy += vault::encodeRecord(key, vault::makeSalt(), service, "anna@example.org", password).value_or(std::string()) + '\n';
    {
        // The enclosing block closes the file, and so flushes it, before offerSyncCopies looks at
        // the directory.
        QFile file(work.filePath("Passwords.sync-conflict-20261217-101500-ABCDEFG"));
        if (file.open(QIODevice::WriteOnly))
            file.write(copy.data(), qint64(copy.size()));
    }
    const auto beforeCopies = driver::openWindows();
    manager::offerSyncCopies(directory, std::make_shared<vault::VaultKey>(key), qApp);
    driver::settle();
    ui::Window* copies = driver::newWindows(beforeCopies).value(0);
    gallery.shoot(copies, "22-sync-copies");
    gallery.shoot(driver::press(copies, "Sync_Merge"), "23-sync-merged");

    // The search, with a letter typed in the Russian layout.
    ui::Window* search = driver::chooseFromMenu(list, QString::fromUtf8("Найти запись…"));
    // These two letters sit on the M and A keys, so they stand for "ma", the start of "mail".
    gallery.fill(search, {{"Search", QString::fromUtf8("ьф")}});
    gallery.shoot(search, "24-search");

    // The bin, with the entry removed above chosen.
    ui::Window* bin = driver::chooseFromMenu(list, QString::fromUtf8("Удаленные записи…"));
    // A missing bin window or an empty tree just skips the selection; shoot then reports the
    // missing window.
    if (auto* rows = bin ? bin->findChild<QTreeWidget*>("Bin") : nullptr; rows && rows->topLevelItemCount() > 0)
        rows->setCurrentItem(rows->topLevelItem(0));
    gallery.shoot(bin, "25-bin");

    // Windows are closed and their events handled while the application object and the temporary
    // directory still exist.
    for (ui::Window* w : driver::openWindows())
        w->close();
    driver::settle();
    return gallery.failed() ? 1 : 0;
}
