// Every text the user can see, pinned in one table: titles, canvas texts,
// message slots, buttons, toggles and labels of every window, the reasons a
// failure window gives, and the companion's help. Some read oddly on purpose
// (a word said twice, a misspelling): they are the program's own and change
// only deliberately.

#include "app/gate.h"
#include "app/program.h"
#include "cli/cli_test.h"
#include "cli/command_table.h"
#include "failure_text/failure_text.h"
#include "files/errors.h"
#include "files/identity.h"
#include "manager/sync_copies.h"
#include "support/gui_test.h"
#include "support/temp_dir.h"
#include "support/test_text.h"
#include "ui/failure_window.h"
#include "vault/change_record.h"
#include "vault/charset.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include "ui/secret_text.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QToolTip>
#include <QTreeWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <future>
#include <utility>

namespace {

// The widgets Tab reaches, in order, from the window itself (where it opens) round to it again.
QList<QWidget*> tabOrder(ui::Window* window)
{
    QList<QWidget*> reached;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled())
            reached << w;
    return reached;
}

// Tab must reach the widgets in the order a screen reader reads them.
QStringList tabOrderProblems(ui::Window* window)
{
    QList<QWidget*> reading;
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
    for (int i = 0; i < top->childCount(); ++i)
        if (auto* w = qobject_cast<QWidget*>(top->child(i)->object()); w && (w->focusPolicy() & Qt::TabFocus))
            reading << w;
    return tabOrder(window) == reading ? QStringList() : QStringList{"Tab order differs from reading order"};
}

// One line per text of `window`, in drawing order: <label> | <what> | "<text>";
// a text that does not fit its window or button adds a line that says so.
QStringList textsOf(const QString& label, ui::Window* window)
{
    if (!window)
        return {label + " | <missing>"};
    const auto line = [&label](const QString& what, const QString& text) { return label + " | " + what + " | \"" + text + '"'; };
    QStringList lines{line("title", window->windowTitle())};
    if (window->canvas())
        for (const auto& item : window->canvas()->items())
            if (item->kind == ui::CanvasItem::Kind::Text)
                lines << line(item->name.isEmpty() ? QString("text") : "slot " + item->name, item->text);
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        lines << line("button " + button->objectName(), button->text());
    for (const QLabel* text : window->findChildren<QLabel*>())
        lines << line("label " + text->objectName(), text->text());
    for (const QString& text : gui::overflows(window))
        lines << line("does not fit", text);
    for (const QString& text : gui::accessibleTree(window))
        lines << line("accessible", text);
    for (const QString& text : tabOrderProblems(window))
        lines << line("keyboard", text);
    return lines;
}

// The items of the menu that the Menu key opens over `target`.
QStringList menuTexts(const QString& label, QWidget* target)
{
    QStringList lines;
    if (QMenu* menu = driver::openContextMenu(target, QContextMenuEvent::Keyboard)) {
        for (const QString& item : driver::menuItems(menu))
            lines << label + " | menu | \"" + item + '"';
        menu->close();
    }
    gui::settle();
    return lines;
}

// The entry window's menu and the windows it opens: change the entry, remove it, put it back.
QStringList changeWindowsTexts(ui::Window* entry)
{
    QStringList texts = menuTexts("entry", entry);
    ui::Window* edit = driver::chooseFromMenu(entry, u("Изменить запись…"));
    texts << textsOf("edit", edit);
    if (!edit)
        return texts;
    texts << menuTexts("edit password", gui::child<QLineEdit>(edit, "password"));
    if (!gui::type(edit, "Master", "Abcdef1!"))
        return texts << "<no master field>";
    texts << textsOf("edited", gui::clickForWindow(edit, "Edit_Save"));
    texts << textsOf("versions", driver::chooseFromMenu(entry, u("Прежние версии…")));
    ui::Window* remove = driver::chooseFromMenu(entry, u("Удалить запись…"));
    texts << textsOf("remove", remove);
    if (!gui::type(remove, "Master", "Abcdef1!"))
        return texts << "<no removal window>";
    ui::Window* removed = gui::clickForWindow(remove, "Remove");
    texts << textsOf("removed", removed);
    texts << menuTexts("entry removed", entry);
    texts << textsOf("restored", gui::clickForWindow(removed, "Restore"));
    return texts;
}

// The list window's menu and the master-password change it opens, done once.
QStringList listMenuTexts(ui::Window* list)
{
    QStringList texts{"list | tool tip | \"" + list->toolTip() + '"'};
    texts << menuTexts("list", list);
    ui::Window* search = driver::chooseFromMenu(list, u("Найти запись…"));
    texts << textsOf("search", search);
    search->close();
    ui::Window* report = driver::chooseFromMenu(list, u("Проверить пароли…"));
    auto* progress = gui::child<QLabel>(report, "Report_Progress");
    if (!progress || !QTest::qWaitFor([progress] { return progress->text().startsWith(u("Записей")); }))
        return texts << "<no report>";
    texts << textsOf("report", report);
    ui::Window* bin = driver::chooseFromMenu(list, u("Удаленные записи…"));
    texts << textsOf("bin", bin);
    if (auto* rows = gui::child<QTreeWidget>(bin, "Bin"); rows && rows->topLevelItemCount() > 0) {
        rows->setCurrentItem(rows->topLevelItem(0));
        if (!gui::type(bin, "Master", "Abcdef1!"))
            return texts << "<no bin master field>";
        // The question names the line's time, which changes from run to run.
        texts << textsOf("forget question", gui::clickForWindow(bin, "Bin_Forget"))
                     .replaceInStrings(QRegularExpression("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}"), "YYYY-MM-DD HH:MM");
    }
    ui::Window* change = driver::chooseFromMenu(list, u("Сменить мастер-пароль…"));
    texts << textsOf("master change", change);
    if (!gui::fill(change, {{"Master_Current", "Abcdef1!"}, {"Master_New", "Abcdef2!"}, {"Master_Repeat", "Abcdef2!"}}))
        return texts << "<no change window>";
    // The backups' names hold the moment of the change.
    return texts << textsOf("master changed", gui::clickForWindow(change, "Master_Change"))
                        .replaceInStrings(QRegularExpression("\\d{8}-\\d{6}(-\\d+)?"), "YYYYMMDD-HHMMSS");
}

// The notice of a sync tool's copy after an unlock, and the merge it offers, with a conflict.
QStringList syncCopyTexts()
{
    TempDir dir;
    if (vault::createKeyFile(dir.directory(), "Abcdef1!").error)
        return {"<no key file>"};
    const vault::VaultKey key = vault::checkMaster(dir.directory(), "Abcdef1!").key.value();
    const auto record = [&key](const char* password) {
        return vault::encodeRecord(key, vault::makeSalt(), "mail", "me", password).value() + '\n';
    };
    // The notice for the copies beside the store now, once their plan is made.
    const auto offered = [&dir, &key]() -> ui::Window* {
        const auto before = gui::openWindows();
        manager::offerSyncCopies(dir.directory(), std::make_shared<vault::VaultKey>(key), qApp);
        driver::settle();
        const auto opened = gui::newWindows(before);
        return opened.size() == 1 ? opened.front() : nullptr;
    };
    dir.write("Passwords", record("pw"));
    dir.write("Passwords.sync-conflict-20261217-101500-ABCDEFG", record("pw2"));
    ui::Window* notice = offered();
    QStringList texts = textsOf("sync copies", notice);
    ui::Window* merged = notice ? gui::clickForWindow(notice, "Sync_Merge") : nullptr;
    texts << textsOf("sync merged", merged);
    // A copy that gained an entry since is kept; the merged one, deleted.
    dir.write("Passwords.sync-conflict-20261218-101500-ABCDEFG", record("pw3"));
    texts << textsOf("sync deleted", merged ? gui::clickForWindow(merged, "Sync_Delete") : nullptr);
    gui::closeAll();
    std::filesystem::remove(dir.file("Passwords.sync-conflict-20261218-101500-ABCDEFG"));
    // A copy that adds nothing: offered for deletion from the menu only, told in the list's tool tip.
    dir.write("Passwords.sync-conflict-20261219-101500-ABCDEFG", record("pw"));
    const auto beforeNothing = gui::openWindows();
    manager::offerSyncCopies(dir.directory(), std::make_shared<vault::VaultKey>(key), qApp);
    driver::settle();
    const auto openedNothing = gui::newWindows(beforeNothing);
    texts << textsOf("sync nothing new", openedNothing.size() == 1 ? openedNothing.front() : nullptr);
    texts << "list | tool tip, copies merged | \"" + manager::nothingNewInCopies() + '"';
    gui::closeAll();
    std::filesystem::remove(dir.file("Passwords.sync-conflict-20261219-101500-ABCDEFG"));
    // A copy from a machine of another master password, whose Key the sync tool kept too.
    TempDir other;
    if (vault::createKeyFile(other.directory(), "Other#2").error)
        return texts << "<no other key file>";
    const vault::VaultKey otherKey = vault::checkMaster(other.directory(), "Other#2").key.value();
    dir.write("Passwords.sync-conflict-20261217-101500-ABCDEFG",
              vault::encodeRecord(otherKey, vault::makeSalt(), "bank", "me", "pw3").value() + '\n');
    dir.write("Key.sync-conflict-20261217-101500-ABCDEFG", other.read("Key"));
    texts << textsOf("sync copies other key", offered());
    gui::closeAll();
    // A file of a copy's name too large for any store, beside the copy.
    dir.write("Passwords.sync-conflict-20261217-111500-ABCDEFG", "");
    std::filesystem::resize_file(dir.file("Passwords.sync-conflict-20261217-111500-ABCDEFG"), std::uintmax_t{2} << 30);
    texts << textsOf("sync copy too large", offered());
    gui::closeAll();
    return texts;
}

// The texts of every window, reached the way a user reaches them.
QStringList everyWindowsTexts()
{
    TempDir dir;
    QStringList texts;
    app::runStartUp(dir.directory());
    ui::Window* disclaimer = gui::window(u("Пользовательское соглашение"));
    texts << textsOf("disclaimer", disclaimer);
    if (!gui::click(disclaimer, "Yes"))
        return texts << "<disclaimer not answered>";

    ui::Window* registration = gui::window(u("Регистрация"));
    texts << textsOf("registration", registration);
    texts << textsOf("symbols", gui::clickForWindow(registration, "Allowed_sym"));
    if (!gui::fill(registration, {{"username", "me"}, {"password1", "Abcdef1!"}, {"password2", "Abcdef1!"}}))
        return texts << "<not registered>";
    ui::Window* done = gui::clickForWindow(registration, "clc");
    texts << textsOf("registered", done);
    if (!gui::click(done, "exit_but"))
        return texts << "<no hand-over>";

    ui::Window* main = gui::window(u("Менеджер паролей"));
    texts << textsOf("main", main);
    texts << textsOf("no entries", gui::clickForWindow(main, "Sh_Pass"));
    ui::Window* add = gui::clickForWindow(main, "Add_Pass");
    texts << textsOf("add entry", add);
    if (!gui::fill(add, {{"service", "mail"}, {"login", "me"}, {"password", "pw"}}))
        return texts << "<no entry>";
    ui::Window* save = gui::clickForWindow(add, "Pass_Save");
    texts << textsOf("save", save);
    if (!gui::type(save, "Confirm", "Abcdef1!"))
        return texts << "<no save dialog>";
    texts << textsOf("saved", gui::clickForWindow(save, "Save"));
    // A second entry of the same name: the list tells the two apart to a screen reader.
    ui::Window* again = gui::clickForWindow(main, "Add_Pass");
    if (!gui::fill(again, {{"service", "mail"}, {"login", "me2"}, {"password", "pw2"}}))
        return texts << "<no second entry>";
    ui::Window* saveAgain = gui::clickForWindow(again, "Pass_Save");
    if (!gui::type(saveAgain, "Confirm", "Abcdef1!") || !gui::clickForWindow(saveAgain, "Save"))
        return texts << "<second entry not saved>";

    ui::Window* unlock = gui::clickForWindow(main, "Sh_Pass");
    texts << textsOf("unlock", unlock);
    if (!gui::type(unlock, "Show_pass_in", "Abcdef1!"))
        return texts << "<no unlock dialog>";
    ui::Window* list = gui::clickForWindow(unlock, "Show");
    texts << textsOf("list", list);
    auto* services = gui::child<QComboBox>(list, "com");
    if (!services)
        return texts << "<no drop-down>";
    for (int index = -1; index < services->count(); ++index) {
        services->setCurrentIndex(index);
        texts << "list | drop-down value | \"" + QAccessible::queryAccessibleInterface(services)->text(QAccessible::Value) + '"';
    }
    services->setCurrentIndex(0);
    ui::Window* entryWindow = gui::clickForWindow(list, "Show_I");
    QStringList entry = textsOf("entry", entryWindow);
    entry.removeIf([](const QString& line) { return line.contains(" | label Login2 | ") || line.contains(" | label Password2 | "); });
    texts << entry;
    if (auto* login = gui::child<ui::SecretText>(entryWindow, "Login2")) {
        login->copy();
        texts << "entry | copy notice | \"" + QToolTip::text() + '"';
        QToolTip::hideText();
    }
    texts << "entry | tool tip | \"" + entryWindow->toolTip() + '"';
    for (const char* value : {"Login2", "Password2"})
        texts << QString("entry | tool tip %1 | \"").arg(value) + gui::child<QWidget>(entryWindow, value)->toolTip() + '"';
    texts << "main | tool tip Sh_Pass | \"" + gui::child<QWidget>(main, "Sh_Pass")->toolTip() + '"';
    texts << changeWindowsTexts(entryWindow);
    texts << listMenuTexts(list);
    gui::closeAll();

    const auto opened = [](auto open) {
        const auto before = gui::openWindows();
        open();
        const auto windows = gui::newWindows(before);
        return windows.size() == 1 ? windows.front() : nullptr;
    };
    texts << textsOf("failure", opened([] { ui::openFailureWindow(u("прочитать"), "Key", std::make_error_code(std::errc::no_such_file_or_directory)); }));
    texts << textsOf("backup", opened([] { ui::openBackupNotice("Passwords", "Passwords.backup-20261217-101500"); }));
    texts << textsOf("keyless store", opened([] { ui::openKeylessStoreNotice("Passwords.backup-20261217-101500"); }));
    texts << syncCopyTexts();
    texts << textsOf("already open", opened([&dir] {
        const vault::Directory holder = dir.directory();
        static_cast<void>(holder.lockExclusively());
        app::startProgram(dir.directory());
    }));
    texts << textsOf("no directory", opened([] { app::startProgram(vault::Directory("/nonexistent/password-manager-test")); }));
    texts << textsOf("unfinished change", opened([] {
        const TempDir interrupted;
        interrupted.write(std::string(vault::changeRecordName), "not a record\n");
        app::startProgram(interrupted.directory());
    }));
    texts << textsOf("unfinished append", opened([] {
        const TempDir interrupted;
        interrupted.write(std::string(vault::appendRecordName), "not a length\n");
        app::startProgram(interrupted.directory());
    }));
    gui::closeAll();
    return texts;
}

QStringList reasonTexts()
{
    const auto line = [](const char* what, std::error_code error) {
        return QString("reason | ") + what + " | \"" + QString::fromStdString(failure_text::failureText(error)) + '"';
    };
    using vault::Error;
    const std::pair<Error, const char*> vaultErrors[] = {
        {Error::NotRegularFile, "NotRegularFile"}, {Error::DanglingLink, "DanglingLink"},
        {Error::RecordTooLong, "RecordTooLong"},   {Error::NoSpareName, "NoSpareName"},
        {Error::NotKeyFile, "NotKeyFile"},         {Error::DamagedRecord, "DamagedRecord"},
        {Error::SealingFailed, "SealingFailed"},   {Error::ReadOnlyFile, "ReadOnlyFile"},
        {Error::ForeignOwner, "ForeignOwner"},     {Error::FileChanged, "FileChanged"},
        {Error::ChangeRecordDamaged, "ChangeRecordDamaged"}, {Error::ChangeFileLost, "ChangeFileLost"},
        {Error::ChangeNotVerified, "ChangeNotVerified"}, {Error::AppendRecordDamaged, "AppendRecordDamaged"},
        {Error::AppendStoreReplaced, "AppendStoreReplaced"}, {Error::ChangeFileReplaced, "ChangeFileReplaced"},
        {Error::ChangeFileMissing, "ChangeFileMissing"}, {Error::HardLinked, "HardLinked"},
        {Error::CopyTooLarge, "CopyTooLarge"},
    };
    const std::pair<int, const char*> systemErrors[] = {
        {EACCES, "EACCES"}, {EPERM, "EPERM"}, {ENOSPC, "ENOSPC"}, {EDQUOT, "EDQUOT"}, {EFBIG, "EFBIG"}, {EROFS, "EROFS"},
        {EISDIR, "EISDIR"}, {ELOOP, "ELOOP"}, {ENOENT, "ENOENT"}, {EEXIST, "EEXIST"}, {EIO, "EIO"},
    };
    QStringList texts;
    for (const auto& [error, name] : vaultErrors)
        texts << line(name, error);
    for (const auto& [code, name] : systemErrors)
        texts << line(name, std::error_code(code, std::generic_category()));
    texts << line("another category", std::make_error_code(std::future_errc::no_state));
    return texts;
}

// The companion's help, for the program and for each command.
QStringList companionHelpTexts()
{
    QStringList texts;
    QStringList commands{""};
    for (const cli::CommandRow& row : cli::commandTable())
        commands << QString::fromUtf8(row.name.data(), qsizetype(row.name.size()));
    for (const QString& command : commands) {
        const QString label = command.isEmpty() ? QString("companion") : "companion " + command;
        QProcess companion;
        companion.start(PASSWORD_MANAGER_CLI, command.isEmpty() ? QStringList{"--help"} : QStringList{command, "--help"});
        if (!companion.waitForFinished(30'000) || companion.exitCode() != 0)
            return texts << label + " | <no help>";
        for (const QString& line : QString::fromUtf8(companion.readAllStandardOutput()).split('\n'))
            texts << label + " | help | \"" + line + '"';
    }
    // A mistyped command: what was meant, and the short usage.
    QProcess mistyped;
    mistyped.start(PASSWORD_MANAGER_CLI, {"lst"});
    if (!mistyped.waitForFinished(30'000))
        return texts << "companion mistyped | <no answer>";
    for (const QString& line : QString::fromUtf8(mistyped.readAllStandardError()).split('\n'))
        texts << "companion mistyped | usage | \"" + line + '"';
    return texts;
}

// What the companion says when its standard output cannot take what it prints.
QStringList companionOutputTexts()
{
    TempDir dir;
    writeStore(dir, {{"mail", "me", "pw"}});
    const std::pair<QString, QStringList> runs[] = {
        {"generate", {"generate"}},
        {"show", {"show", "mail"}},
        {"show", {"show", "mail", "--password-only"}},
        {"add", {"add", "new", "me", "--generate"}},
        {"edit", {"edit", "mail", "--generate"}},
    };
    QStringList texts;
    for (const auto& [command, arguments] : runs)
        for (const QString& line : companionWithout(Output::Closed, dir, arguments).err.split('\n', Qt::SkipEmptyParts))
            texts << "companion " + command + " | output closed | \"" + line + '"';
    return texts;
}

// What init says when it starts a vault, and when it refuses to.
QStringList companionInitTexts()
{
    QStringList texts;
    const auto said = [&texts](const char* what, const Run& run) {
        for (const QString& line : run.err.split('\n', Qt::SkipEmptyParts))
            texts << QString("companion init | ") + what + " | \"" + line + '"';
    };
    const TempDir dir;
    const auto init = [&dir](const QStringList& arguments, const QByteArray& input) {
        return runIn(dir.path(), PASSWORD_MANAGER_CLI, QStringList{"init", "--password-stdin"} + arguments, input);
    };
    said("no terminal", init({}, {}));
    said("no password", init({"--accept-agreement"}, {}));
    said("done", init({"--accept-agreement"}, "Abcdef1!\nAbcdef1!\n"));
    said("again", init({"--accept-agreement"}, "Abcdef1!\nAbcdef1!\n"));
    return texts;
}

// What change-master says, and what every command says of a change cut short.
QStringList companionChangeTexts()
{
    TempDir dir;
    writeStore(dir, {{"mail", "me", "pw"}});
    QStringList texts;
    const auto said = [&texts](const char* what, const Run& run) {
        // The backups' time stamps change from run to run.
        const QString err = QString(run.err).replace(QRegularExpression("\\d{8}-\\d{6}(-\\d+)?"), "YYYYMMDD-HHMMSS");
        for (const QString& line : err.split('\n', Qt::SkipEmptyParts))
            texts << QString("companion change-master | ") + what + " | \"" + line + '"';
    };
    const std::string changed = "Changed#2";
    said("the same again", companion(dir, {"change-master"}, master, master + "\n" + master + "\n"));
    said("no new password", companion(dir, {"change-master"}));
    const Run done = companion(dir, {"change-master"}, master, changed + "\n" + changed + "\n");
    said("done", done);
    // The record of a change cut short after its last rename: the next command only removes it.
    const QStringList backups = QRegularExpression("(Key\\.backup-\\S+) и (Passwords\\.backup-[^;]+)").match(done.err).capturedTexts();
    const std::string record(vault::changeRecordName);
    if (backups.size() == 3) {
        const vault::Directory directory = dir.directory();
        const std::string tag = vault::writerTag(directory);
        vault::ChangeRecord made{tag, tag + "-AbCdEf", tag + "-GhIjKl", backups[1].toStdString(), backups[2].toStdString(),
                                 {}, {}, {}, {}, {}, {}, {}};
        const bool marked = !vault::markWholeFile(directory, made.keyBackup, made.oldKey)
            && !vault::markWholeFile(directory, made.storeBackup, made.oldStore)
            && !vault::markWholeFile(directory, "Key", made.newKey) && !vault::markWholeFile(directory, "Passwords", made.newStore);
        if (marked)
            dir.write(record, vault::changeRecordContent(made));
    }
    said("finished", companion(dir, {"check"}, changed));
    dir.write(record, "not a record\n");
    said("damaged record", companion(dir, {"check"}, changed));
    const vault::Directory holder = dir.directory();
    static_cast<void>(holder.lockExclusively());
    said("held", companion(dir, {"check"}, changed));
    // The record's first line, for whoever opens the file.
    const std::string heading = vault::changeRecordContent({});
    texts << "change record | heading | \"" + QString::fromStdString(heading.substr(0, heading.find('\n'))) + '"';
    return texts;
}

} // namespace

class TestTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gui::initialise(); }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    void everyTextIsAsPinned()
    {
        // pinned_texts.txt: one line per text, as the functions above write them.
        QFile table(PINNED_TEXTS);
        QVERIFY(table.open(QIODevice::ReadOnly));
        const QStringList expected = QString::fromUtf8(table.readAll()).trimmed().split('\n');
        const QStringList shown = everyWindowsTexts() + reasonTexts() + companionHelpTexts() + companionOutputTexts()
            + companionChangeTexts() + companionInitTexts();
        // Line by line, so that a failure names the first text that changed, readably
        // (QCOMPARE would print the Cyrillic as escapes).
        for (qsizetype i = 0; i < std::min(shown.size(), expected.size()); ++i)
            QVERIFY2(shown[i] == expected[i], qUtf8Printable("\n   shown: " + shown[i] + "\n  pinned: " + expected[i]));
        QCOMPARE(shown.size(), expected.size());
    }
};

QTEST_MAIN(TestTexts)
#include "test_texts.moc"
