// The sync tools' copies of Passwords told after an unlock, and merged from the
// notice: counted, merged all at once, conflicts numbered, the copies untouched.
#include "cli/cli_test.h"
#include "support/gui_test.h"
#include "support/main_window_fixture.h"
#include "support/test_text.h"

#include "vault/removals.h"
#include "vault/store_replace.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace {

using Entry3 = std::array<std::string, 3>;
// Opens a second vault, so records made with it cannot be read with the key of the fixture's own
// store.
const std::string otherMaster = "Other#Master3";
// Tests look the notice up by this title, since an unlock can open it beside the list window.
const QString noticeTitle = u("Копии от синхронизации");
// Shown together with the merge button: the main test expects both or neither.
const QString offer = u("Объединение добавит их в файл Passwords; список покажет их, когда вы откроете его заново.");

} // namespace

// The macro takes a single argument, and the alias Entry3 keeps the comma of
// std::array<std::string, 3> out of it. It has to follow the alias and stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(std::vector<std::vector<Entry3>>)

class TestSyncCopies : public QObject {
    Q_OBJECT
    MainWindowFixture fixture;

    // The records of `entries` under the key of `password` in `dir`, a line each.
    static std::string records(const TempDir& dir, const std::string& password, const std::vector<Entry3>& entries)
    {
        // The key depends on the Key file in `dir` as well as on the password. A password that
        // does not fit it has no key, and value() then throws.
        const vault::VaultKey key = vault::checkMaster(dir.directory(), password).key.value();
        std::string text;
        // A new salt is drawn for each record, so an entry that the store already holds comes out
        // as a different line. The merge therefore has to recognise it by its decrypted fields,
        // not by its bytes.
        for (const auto& [service, login, secret] : entries)
            text += vault::encodeRecord(key, vault::makeSalt(), service, login, secret).value() + '\n';
        return text;
    }

    // Unlocks: the windows the unlock opened.
    QList<ui::Window*> unlock()
    {
        // An empty result means that a step failed. Otherwise it holds the list window, and the
        // notice too when there is something to tell.
        ui::Window* dialog = gui::clickForWindow(fixture.main, "Sh_Pass");
        if (!dialog || !gui::type(dialog, "Show_pass_in", QString::fromStdString(master)))
            return {};
        // Taken once the password dialog is open, so the dialog is not counted among the new
        // windows.
        const auto before = gui::openWindows();
        if (!gui::click(dialog, "Show"))
            return {};
        return gui::newWindows(before);
    }

    // The names of `count` copies, as a sync tool gives them.
    static std::vector<std::string> copyNames(std::size_t count)
    {
        // The index becomes the last digit of the date: 0 gives 20261210 and 1 gives 20261211. Up
        // to ten names keep the eight-digit form.
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count; ++i)
            names.push_back("Passwords.sync-conflict-2026121" + std::to_string(i) + "-101500-ABCDEFG");
        return names;
    }

    // Returns the text items in canvas order and leaves the other kinds out. The tests rely on
    // that order: the count line is expected first, and several windows are compared line by line.
    static QStringList textsOf(ui::Window* window)
    {
        QStringList texts;
        for (const auto& item : window->canvas()->items())
            if (item->kind == ui::CanvasItem::Kind::Text)
                texts << item->text;
        return texts;
    }

private slots:
    void initTestCase() { gui::initialise(); }
    void init() { QVERIFY(fixture.open(master)); }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    // The list window's menu offers the merge while copies exist; from the keyboard its first item is active.
    void listMenuOffersTheMerge_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("how");
        // Two states and three ways of opening make six rows, each named after its pair.
        for (const bool copy : {false, true})
            for (const char* how : {"mouse", "menu", "shift+f10"})
                QTest::addRow("%s, %s", copy ? "a copy" : "no copy", how) << copy << QString(how);
    }

    void listMenuOffersTheMerge()
    {
        QFETCH(bool, copy);
        QFETCH(QString, how);
        QVERIFY(fixture.save(master, "mail", "anna", "pw-a"));
        QVERIFY(!unlock().isEmpty());
        ui::Window* list = gui::window(u("Сохраненные пароли"));
        QVERIFY(list);
        // Written after the list window has opened, so the menu has to look for copies when it is
        // opened; what the unlock found is out of date by then.
        if (copy)
            fixture.dir->write("Passwords.sync-conflict-20261217-101500-ABCDEFG",
                               records(*fixture.dir, master, {{"bank", "boris", "pw-b"}}));
        QMenu* menu = nullptr;
        if (how == "shift+f10") {
            // This way the window has to turn a real key press into a menu, while the other two
            // ways go through the driver's context menu event.
            QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
            menu = driver::visibleMenu(list);
        } else {
            menu = driver::openContextMenu(list, how == "mouse" ? QContextMenuEvent::Mouse : QContextMenuEvent::Keyboard);
        }
        QVERIFY(menu);
        const QStringList items = driver::menuItems(menu);
        QStringList expected{u("Найти запись…"), u("Проверить пароли…"), u("Сменить мастер-пароль…")};
        // The merge is the last item and is present only while a copy exists.
        if (copy)
            expected << u("Объединить копии…");
        QCOMPARE(items, expected);
        // A menu opened with the mouse has no active item; one opened from the keyboard starts on
        // the first, so the arrows and Enter work from there.
        QCOMPARE(menu->activeAction(), how == "mouse" ? nullptr : menu->actions().front());
        // Closed before the same menu is opened again below to choose from it.
        menu->close();
        if (!copy)
            return;
        ui::Window* notice = driver::chooseFromMenu(list, u("Объединить копии…"));
        QVERIFY(notice);
        QCOMPARE(notice->windowTitle(), noticeTitle);
    }

    void copiesAreToldAndMerged_data()
    {
        QTest::addColumn<std::vector<std::vector<Entry3>>>("copies");
        QTest::addColumn<bool>("otherKey");
        QTest::addColumn<bool>("keyCopy"); // the sync tool also kept the other machine's Key
        QTest::addColumn<QString>("told");   // the notice's line after the count, or nothing without a notice
        QTest::addColumn<QStringList>("merged"); // the lines of the window after «Объединить», when it is offered
        QTest::addColumn<int>("after");          // entries in the store once merged
        // The entry already in the store. Copies that repeat it show that it is not counted as
        // missing.
        const Entry3 own{"mail", "anna", "pw-a"};
        const QString reopen = u("Откройте список заново, чтобы увидеть новые записи.");
        const QString deletable = u("Копии не изменены: все их записи теперь есть у вас, копии можно удалить.");
        // An empty "told" means that the unlock opens the list alone; the test ends there and does
        // not use the last two columns.
        QTest::newRow("no copy") << std::vector<std::vector<Entry3>>{} << false << false << QString() << QStringList{} << 1;
        // The copy holds two entries, but one is already in the store, so 1 is missing and the
        // store grows from 1 to 2.
        QTest::newRow("one copy")
            << std::vector<std::vector<Entry3>>{{own, {"bank", "boris", "pw-b"}}} << false << false
            << u("Найдены копии файла Passwords от программы синхронизации: 1. Записей, которых нет у вас: 1.")
            << QStringList{u("В файл Passwords добавлено записей: 1 (было 1, стало 2)."), reopen, deletable} << 2;
        // Each copy brings one missing entry, and a single merge takes both: 1 + 2 = 3.
        QTest::newRow("two copies")
            << std::vector<std::vector<Entry3>>{{own, {"bank", "boris", "pw-b"}}, {{"shop", "vera", "pw-c"}}} << false << false
            << u("Найдены копии файла Passwords от программы синхронизации: 2. Записей, которых нет у вас: 2.")
            << QStringList{u("В файл Passwords добавлено записей: 2 (было 1, стало 3)."), reopen, deletable} << 3;
        // Service and login are the same and the password differs. That counts as a missing entry
        // and is added beside the old one, so the store ends with 2 and the window gives the
        // numbers of both.
        QTest::newRow("a conflict")
            << std::vector<std::vector<Entry3>>{{{"mail", "anna", "pw-other"}}} << false << false
            << u("Найдены копии файла Passwords от программы синхронизации: 1. Записей, которых нет у вас: 1.")
            << QStringList{u("В файл Passwords добавлено записей: 1 (было 1, стало 2)."),
                           u("Конфликт: записи 1 и 2, сервис «mail», логин «anna»: пароли различаются; в списке это 1 из 2 и 2 из 2 с этим названием."),
                           u("При конфликте сохранены обе записи: откройте лишнюю в списке и удалите ее."), reopen, deletable} << 2;
        // The copy cannot be read, so its entry is not counted as missing and no merge is offered.
        // The test stops at the notice, and the last column is not reached.
        QTest::newRow("a copy under another key, without its Key")
            << std::vector<std::vector<Entry3>>{{{"bank", "boris", "pw-b"}}} << true << false
            << u("Найдены копии файла Passwords от программы синхронизации: 1. Записей, которых нет у вас: 0.")
            << QStringList{} << 1;
        // The count is still 0, because the copy stays unread until the other password is typed.
        // The merge is offered all the same, and afterwards the entry is there.
        QTest::newRow("a copy under another key, with its Key")
            << std::vector<std::vector<Entry3>>{{{"bank", "boris", "pw-b"}}} << true << true
            << u("Найдены копии файла Passwords от программы синхронизации: 1. Записей, которых нет у вас: 0.")
            << QStringList{u("В файл Passwords добавлено записей: 1 (было 1, стало 2)."), reopen, deletable} << 2;
    }

    void copiesAreToldAndMerged()
    {
        QFETCH(std::vector<std::vector<Entry3>>, copies);
        QFETCH(bool, otherKey);
        QFETCH(bool, keyCopy);
        QFETCH(QString, told);
        QFETCH(QStringList, merged);
        QFETCH(int, after);
        QVERIFY(fixture.save(master, "mail", "anna", "pw-a"));
        // A separate vault with a Key file of its own stands for the other machine. It is made for
        // every row, though its records are used only when otherKey is set.
        TempDir other;
        QVERIFY(!vault::createKeyFile(other.directory(), otherMaster).error);
        const std::vector<std::string> names = copyNames(copies.size());
        for (std::size_t i = 0; i < copies.size(); ++i)
            fixture.dir->write(names[i], otherKey ? records(other, otherMaster, copies[i]) : records(*fixture.dir, master, copies[i]));
        // The date and the rest of the ending are those of the first name from copyNames(), so
        // both files look like parts of one conflict.
        if (keyCopy)
            fixture.dir->write("Key.sync-conflict-20261210-101500-ABCDEFG", other.read("Key"));
        // The bytes are kept to compare with after the merge, which may read the copies but must
        // not write to them.
        std::vector<std::string> before;
        for (const std::string& name : names)
            before.push_back(fixture.dir->read(name));

        const QList<ui::Window*> opened = unlock();
        // The list window alone, or the list window and the notice.
        QCOMPARE(opened.size(), told.isEmpty() ? 1 : 2);
        if (told.isEmpty())
            return;
        ui::Window* notice = gui::window(noticeTitle);
        QVERIFY(notice);
        QCOMPARE(textsOf(notice).front(), told);
        // The button is there exactly when the row expects lines from a merge, and the offer text
        // follows the same condition.
        QCOMPARE(gui::child<QPushButton>(notice, "Sync_Merge") != nullptr, !merged.isEmpty());
        QCOMPARE(textsOf(notice).contains(offer), !merged.isEmpty());
        if (otherKey && !keyCopy)
            QVERIFY(textsOf(notice).contains(u("Копия «%1» сохранена под другим мастер-паролем, а копии файла Key рядом нет: "
                                               "здесь ее не прочитать.").arg(QString::fromStdString(names.front()))));
        if (merged.isEmpty())
            return;
        if (keyCopy) { // the other machine's password, wrong first
            // The password of this store is right for the list but not for the copy, so it has to
            // be refused here. The refusal opens no window and shows its own message.
            QVERIFY(gui::type(notice, "Sync_Other_Master", QString::fromStdString(master)));
            QCOMPARE(gui::clickForWindow(notice, "Sync_Merge"), nullptr);
            QCOMPARE(gui::shownSlots(notice), QStringList{"Sync_Other_Wrong"});
            // Replaces the wrong password; typing would add to it.
            gui::child<QLineEdit>(notice, "Sync_Other_Master")->setText(QString::fromStdString(otherMaster));
        }
        ui::Window* result = gui::clickForWindow(notice, "Sync_Merge");
        QVERIFY(result);
        QCOMPARE(result->windowTitle(), u("Копии объединены"));
        // The whole window is compared, so an extra line or a changed order fails as well.
        QCOMPARE(textsOf(result), merged);
        for (std::size_t i = 0; i < names.size(); ++i)
            QCOMPARE(fixture.dir->read(names[i]), before[i]);
        // The store is read again from disk with a key derived anew, so the count does not rest on
        // what the window says.
        const vault::VaultKey key = vault::checkMaster(fixture.dir->directory(), master).key.value();
        QCOMPARE(vault::readRecords(fixture.dir->directory(), key).entries.size(), std::size_t(after));

        // The merged copies are offered for deletion, and deleted.
        ui::Window* deleted = gui::clickForWindow(result, "Sync_Delete");
        QVERIFY(deleted);
        QStringList deletedNames;
        for (const std::string& name : names)
            deletedNames << QString::fromStdString(name);
        QCOMPARE(textsOf(deleted).front(), u("Удалены копии: %1.").arg(deletedNames.join(", ")));
        for (const std::string& name : names)
            QVERIFY(!fixture.dir->exists(name));
        // Deleting the copies must not take anything out of the store itself.
        QCOMPARE(vault::readRecords(fixture.dir->directory(), key).entries.size(), std::size_t(after));
    }

    // A copy that adds nothing is not told after an unlock: the list window's tool
    // tip says so, and its menu offers to delete it. Only copies whose every entry
    // the store holds are deleted; one that gained an entry meanwhile is kept, and why.
    void mergedCopiesAreNotToldAgain()
    {
        // Two entries, and below one copy for each of them, so neither copy brings anything new
        // although neither equals the whole store.
        QVERIFY(fixture.save(master, "mail", "anna", "pw-a"));
        QVERIFY(fixture.save(master, "bank", "boris", "pw-b"));
        const std::vector<std::string> names = copyNames(2);
        fixture.dir->write(names[0], records(*fixture.dir, master, {{"mail", "anna", "pw-a"}}));
        fixture.dir->write(names[1], records(*fixture.dir, master, {{"bank", "boris", "pw-b"}}));
        const QList<ui::Window*> opened = unlock();
        // With nothing missing, no notice opens by itself.
        QCOMPARE(opened.size(), 1); // the list alone
        ui::Window* list = opened.front();
        QVERIFY(list->toolTip().endsWith(u("\nКопии файла Passwords от синхронизации уже объединены, нового в них нет: "
                                           "удалить их можно в меню, «Объединить копии…».")));
        ui::Window* offered = driver::chooseFromMenu(list, u("Объединить копии…"));
        QVERIFY(offered);
        QCOMPARE(offered->windowTitle(), noticeTitle);
        QCOMPARE(textsOf(offered).last(), u("Все их записи уже есть у вас: копии можно удалить."));
        // There is nothing to merge, so the window offers the deletion alone.
        QCOMPARE(gui::child<QPushButton>(offered, "Sync_Merge"), nullptr);
        // Meanwhile the sync tool delivers a new entry into the second copy.
        fixture.dir->write(names[1], records(*fixture.dir, master, {{"bank", "boris", "pw-b"}, {"shop", "vera", "pw-c"}}));
        // The window was built before the second copy changed, so the deletion has to read the
        // copies again. The first is still fully contained in the store and goes; the second now
        // has shop, which the store lacks, and stays.
        ui::Window* told = gui::clickForWindow(offered, "Sync_Delete");
        QVERIFY(told);
        QCOMPARE(textsOf(told), (QStringList{u("Удалены копии: %1.").arg(QString::fromStdString(names[0])),
                                             u("Копия «%1» оставлена: в ней есть записи, которых нет в файле Passwords.")
                                                 .arg(QString::fromStdString(names[1]))}));
        QVERIFY(!fixture.dir->exists(names[0]));
        QVERIFY(fixture.dir->exists(names[1]));
    }

    // A line on the list of removals neither comes back from a copy nor stays in
    // the store: the windows' merge is the companion's.
    void removedEntriesStayRemoved_data()
    {
        QTest::addColumn<bool>("removedHere"); // removed from this store, or only listed (removed on the other machine)
        QTest::addColumn<QStringList>("merged");
        // How many backups the merge adds, not how many exist.
        QTest::addColumn<std::size_t>("backups");
        const QStringList tail{u("Откройте список заново, чтобы увидеть новые записи."), u("Копии не изменены: все их записи теперь есть у вас, копии можно удалить.")};
        const QString notBack = u("Запись «bank» (логин «boris») удалена и не возвращена.");
        // The store has only mail left. The copy brings shop, so it goes from 1 to 2, and bank is
        // refused. No line has to leave the store, and no backup is made.
        QTest::newRow("removed here, still in the copy") << true
            << QStringList{u("В файл Passwords добавлено записей: 1 (было 1, стало 2)."), notBack} + tail << std::size_t(0);
        // The store still holds mail and bank. The merge adds shop and takes bank out, 2 + 1 - 1 =
        // 2, and because a line is removed, one backup is made first or along with it.
        QTest::newRow("removed on the other machine, still here") << false
            << QStringList{u("В файл Passwords добавлено записей: 1 (было 2, стало 2)."), notBack} + tail << std::size_t(1);
    }

    void removedEntriesStayRemoved()
    {
        QFETCH(bool, removedHere);
        QVERIFY(fixture.save(master, "mail", "anna", "pw-a"));
        QVERIFY(fixture.save(master, "bank", "boris", "pw-b"));
        // Taken before the removal, so the copy written below still contains the bank line byte
        // for byte.
        const std::string store = fixture.dir->read("Passwords");
        // Cuts out the second line without its line feed: for "AA\nBBB\n" the size is 7 and the
        // first line feed is at 2, so it takes 3 characters from position 3. This holds because
        // the store has exactly two lines.
        const std::string bankLine = store.substr(store.find('\n') + 1, store.size() - store.find('\n') - 2);
        if (removedHere)
            QVERIFY(!vault::replaceStoreLines(fixture.dir->directory(), {{2, std::nullopt, {}}}, {}).error);
        else
            QVERIFY(!vault::addRemovals(fixture.dir->directory(), {vault::removalOf(bankLine)}));
        // Counted after the removal, so a backup that the removal itself made is not taken for one
        // of the merge's.
        const std::size_t backupsBefore = storeBackups(*fixture.dir).size();
        fixture.dir->write("Passwords.sync-conflict-20261210-101500-ABCDEFG", store + records(*fixture.dir, master, {{"shop", "vera", "pw-c"}}));

        unlock();
        ui::Window* notice = gui::window(noticeTitle);
        QVERIFY(notice);
        // Only shop is counted. In one row bank is on the list of removals, in the other it is
        // both listed and still in the store, and it is not missing in either.
        QCOMPARE(textsOf(notice).front(), u("Найдены копии файла Passwords от программы синхронизации: 1. Записей, которых нет у вас: 1."));
        ui::Window* result = gui::clickForWindow(notice, "Sync_Merge");
        QVERIFY(result);
        // QTEST compares with the column of that name in the current row, so no QFETCH is needed
        // for it.
        QTEST(textsOf(result), "merged");
        QTEST(storeBackups(*fixture.dir).size() - backupsBefore, "backups");
        const vault::VaultKey key = vault::checkMaster(fixture.dir->directory(), master).key.value();
        QStringList services;
        for (const auto& entry : vault::readRecords(fixture.dir->directory(), key).entries)
            services << QString::fromStdString(std::string(vault::piece(entry, 0)));
        // Both rows end with the same store, whichever side the removal came from.
        QCOMPARE(services, (QStringList{"mail", "shop"}));
    }

    // After «Сменить мастер-пароль…» from the list window, its «Объединить копии…»
    // opens the store with the new password's key: it reads whole, and merges.
    void mergeAfterAMasterChangeUsesTheNewKey()
    {
        QVERIFY(fixture.save(master, "mail", "anna", "pw-a"));
        QVERIFY(!unlock().isEmpty());
        ui::Window* list = gui::window(u("Сохраненные пароли"));
        QVERIFY(list);
        // Opened from the list that was unlocked with the old password; the same list window is
        // used again for the merge.
        ui::Window* change = driver::chooseFromMenu(list, u("Сменить мастер-пароль…"));
        QVERIFY(change);
        const QString next = u("Next#Master42");
        QVERIFY(gui::fill(change, {{"Master_Current", QString::fromStdString(master)}, {"Master_New", next}, {"Master_Repeat", next}}));
        ui::Window* changed = gui::clickForWindow(change, "Master_Change");
        QVERIFY(changed);
        QCOMPARE(changed->windowTitle(), u("Мастер-пароль изменен"));
        // records() derives its key with the new password, which works because the change has
        // already rewritten the Key file.
        fixture.dir->write("Passwords.sync-conflict-20261217-101500-ABCDEFG",
                           records(*fixture.dir, next.toStdString(), {{"bank", "boris", "pw-b"}}));

        // With the key from the unlock, the list would find the store unreadable. The count of 1
        // below needs both the store and the copy to open under the new key.
        ui::Window* notice = driver::chooseFromMenu(list, u("Объединить копии…"));
        QVERIFY(notice);
        QCOMPARE(textsOf(notice).front(), u("Найдены копии файла Passwords от программы синхронизации: 1. Записей, которых нет у вас: 1."));
        QVERIFY(!textsOf(notice).contains(u("Файл Passwords не прочитать целиком.")));
        ui::Window* result = gui::clickForWindow(notice, "Sync_Merge");
        QVERIFY(result);
        QCOMPARE(result->windowTitle(), u("Копии объединены"));
        const vault::VaultKey key = vault::checkMaster(fixture.dir->directory(), next.toStdString()).key.value();
        // The entry saved under the old password and the one from the copy can both be read with
        // the new key.
        QCOMPARE(vault::readRecords(fixture.dir->directory(), key).entries.size(), std::size_t(2));
    }

    // The copies are planned off the window thread: the unlock returns with the list
    // open and the busy cursor shown, and the notice follows once the plan is done.
    // A file named like a copy but larger than any store is named and skipped
    // unread, and the other copies merge as usual.
    void copiesArePlannedOffTheWindowThread()
    {
        QVERIFY(fixture.save(master, "mail", "anna", "pw-a"));
        fixture.dir->write("Passwords.sync-conflict-20261217-101500-ABCDEFG",
                           records(*fixture.dir, master, {{"bank", "boris", "pw-b"}}));
        const std::string huge = "Passwords.sync-conflict-20261217-111500-ABCDEFG";
        // resize_file() needs an existing file, so an empty one is written first.
        fixture.dir->write(huge, "");
        // 3 << 30 is 3,221,225,472 bytes, above the limit named in the message. The wide type is
        // needed because the value does not fit a 32-bit int.
        std::filesystem::resize_file(fixture.dir->file(huge), std::uintmax_t{3} << 30); // sparse: no disk space taken
        ui::Window* dialog = gui::clickForWindow(fixture.main, "Sh_Pass");
        QVERIFY(dialog && gui::type(dialog, "Show_pass_in", QString::fromStdString(master)));
        QElapsedTimer clock;
        // Started just before the click, so the limit below covers the unlock as well as the
        // planning.
        clock.start();
        QTest::mouseClick(gui::child<QPushButton>(dialog, "Show"), Qt::LeftButton); // no waiting for queued work
        // Checked before the event loop runs again: the list has to be open already, while the
        // notice still waits for the plan.
        QVERIFY(gui::window(u("Сохраненные пароли")));
        QVERIFY(!gui::window(noticeTitle));
        // The pointer is null when no override cursor is set, so it is tested before the shape is
        // read.
        QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);

        QTRY_VERIFY_WITH_TIMEOUT(gui::window(noticeTitle), 5'000); // the huge copy is not read
        // The timeout above starts with its own wait. This check measures from the click and so
        // includes what passed before it.
        QVERIFY2(clock.elapsed() < 5'000, qPrintable(QString::number(clock.elapsed())));
        // The busy cursor has to be gone by the time the notice is there, or it would stay over
        // the whole application.
        QVERIFY(!QApplication::overrideCursor());
        ui::Window* notice = gui::window(noticeTitle);
        // The count names 1 copy, not 2: the oversized file is left out of it and gets a line of
        // its own.
        QCOMPARE(textsOf(notice).mid(0, 2),
                 (QStringList{u("Найдены копии файла Passwords от программы синхронизации: 1. Записей, которых нет у вас: 1."),
                              u("Копия «%1» пропущена: файл больше 1 ГБ, а столько не занимает ни один файл записей (это больше "
                                "800 тысяч записей); он не прочитан.").arg(QString::fromStdString(huge))}));
        // The skipped file does not hold up the merge of the readable copy.
        ui::Window* result = gui::clickForWindow(notice, "Sync_Merge");
        QVERIFY(result);
        QCOMPARE(result->windowTitle(), u("Копии объединены"));
    }
};

// Supplies main(), which runs the private slots as tests. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file, not in a header.
QTEST_MAIN(TestSyncCopies)
#include "test_sync_copies.moc"
