// Invariant: the window shows the bin as it was last read, and reads it anew
// after each write of its own and each change told by another window; it writes
// only after the master password matched, under the program's directory lock, and
// tells the other windows what came back (EntryNews). Its copy of the bin, with
// the passwords, goes when it closes.
#include "manager/bin_window.h"

#include "manager/entry_text.h"
#include "manager/master_step.h"
#include "ui/busy_cursor.h"
#include "ui/failure_window.h"
#include "ui/secret_clipboard.h"
#include "ui/secret_text.h"
#include "ui/vault_text.h"
#include "ui/window.h"
#include "ui/wipe.h"
#include "vault/bin.h"
#include "vault/entry_edit.h"

#include <QHeaderView>

#include <algorithm>
#include <functional>
#include <vector>

namespace manager {

namespace {

// Which of the bin's lines a window shows.
using Choice = std::function<std::vector<const vault::BinItem*>(const vault::BinContents&)>;

// The bin as last read, and the lines shown, row by row.
struct Shown {
    // The rows point into the items of `bin`, so assigning `bin` leaves them dangling until they
    // are chosen again. The two are always renewed together.
    vault::BinContents bin;
    std::vector<const vault::BinItem*> rows;
};

// The skipped lines are counted over the whole bin, even when the window shows one entry's
// versions. With 3 rows, 1 damaged line and none under another key, the text is "Строк: 3.
// Поврежденных строк пропущено: 1."
QString countText(const Shown& shown)
{
    QString text = QStringLiteral("Строк: %1.").arg(shown.rows.size());
    if (!shown.bin.damaged.empty())
        text += QStringLiteral(" Поврежденных строк пропущено: %1.").arg(shown.bin.damaged.size());
    if (shown.bin.otherKey > 0)
        text += QStringLiteral(" Строк под другим мастер-паролем пропущено: %1.").arg(shown.bin.otherKey);
    return text;
}

// One row: number, service, login, when, what; never the password.
QTreeWidgetItem* rowOf(const vault::BinItem& item)
{
    // The pieces are in the order service, login, password: 0 and 1 are shown, and 2 is left out
    // on purpose.
    return ui::Window::tableRow({QString::number(item.number), pieceText(item.pieces, 0), pieceText(item.pieces, 1),
                                 ui::textOf(vault::binTimeText(item.time)), ui::textOf(vault::binReasonText(item.reason))});
}

// Tells the other windows that `item` is back: in the place of the line that
// replaced it (which the bin, read after the restore, now holds), or at the end.
void tellRestored(const vault::BinItem& item, bool replaced, const vault::BinContents& after)
{
    const vault::LineIdentity back = vault::identifyLine(0, item.line);
    // Nothing was displaced, so the other windows learn of an entry gained, not of one changed.
    if (!replaced) {
        emit EntryNews::instance().restored(KnownEntry{item.pieces, back, false, {}});
        return;
    }
    // The displaced line is found by its removal value, which the restored item kept in
    // replacedBy. This works only on a bin read after the restore, since before it that line was
    // still in the store. If no item matches, no news is sent.
    const auto successor = std::find_if(after.items.begin(), after.items.end(),
                                        [&item](const vault::BinItem& other) { return other.removal == item.replacedBy; });
    if (successor != after.items.end())
        emit EntryNews::instance().changed(vault::identifyLine(0, successor->line), KnownEntry{item.pieces, back, false, {}});
}

// Builds the window for both public functions, which differ in their texts and in `choose`. That
// function is kept and called again at each refresh, so it must pick from the bin it is given and
// not from an earlier one.
void openWindow(const vault::Directory& directory, std::shared_ptr<const vault::VaultKey> key, const QString& title,
                const QString& header, const QString& about, const Choice& choose)
{
    using namespace ui;
    Window* window = Window::application(title, {640, 540});
    window->text({320, 30}, header, headerFont(19));
    window->text({320, 62}, about);
    QTreeWidget* table = window->table(QStringLiteral("Bin"), topLeft(20, 80, 600, 240),
                                       {QStringLiteral("№"), QStringLiteral("Сервис"), QStringLiteral("Логин"),
                                        QStringLiteral("Когда"), QStringLiteral("Что")},
                                       header);
    table->header()->setStretchLastSection(true);
    // These four take 490 of the table's 600 pixels, and the stretched last column gets what is
    // left.
    for (const auto& [column, width] : {std::pair{0, 40}, {1, 160}, {2, 160}, {3, 130}})
        table->setColumnWidth(column, width);
    // The row the keyboard is on is the chosen one: Tab into the table makes its first row current, unselected.
    QObject::connect(table, &QTreeWidget::currentItemChanged, table, [](QTreeWidgetItem* current) {
        // Clearing the table leaves no current row, and the signal then carries null.
        if (current)
            current->setSelected(true);
    });
    QLabel* count = window->label(QStringLiteral("Bin_Count"), {20, 326}, QString(), textFont(10));
    const MasterArea area = placeMasterArea(window, {360, 380}, 230, 448);
    const QFont font = textFont(9);
    const QPoint message(320, 448);
    // All these messages stand at the same point, so one must be hidden before another is shown;
    // chosen() does that at the start of each action.
    const Slot noChoice = window->slot("Bin_None", message, QStringLiteral("Выберите строку в таблице."), font);
    const Slot noPassword = window->slot("Bin_No_Password", message, QStringLiteral("В этой строке нет пароля."), font);
    const Slot restoredAtEnd = window->slot("Bin_Restored", message, QStringLiteral("Запись возвращена в конец списка."), font);
    const Slot restoredInPlace = window->slot(
        "Bin_Replaced", message, QStringLiteral("Прежняя версия возвращена на место записи, которая ее заменила."), font);
    const Slot copied = window->slot("Bin_Copied", message, SecretText::copiedNotice(), font);
    const Slot forgotten = window->slot("Bin_Forgotten", message, QStringLiteral("Строка удалена навсегда."), font);

    // Shared because every lambda below is copied into its button or connection: what one refresh
    // reads, all of them see.
    auto shown = std::make_shared<Shown>();
    const auto refresh = [=] {
        {
            const BusyCursor busy;
            // The rows are stale between this line and the next. The block ends before a failure
            // window can open, so the busy cursor does not stay over it.
            shown->bin = vault::readBin(directory, *key);
            shown->rows = choose(shown->bin);
        }
        QList<QTreeWidgetItem*> rows;
        for (const vault::BinItem* item : shown->rows)
            rows << rowOf(*item);
        // The old rows go with their selection, so after a refresh a line has to be chosen again
        // before a button acts on it.
        table->clear();
        table->addTopLevelItems(rows);
        count->setText(countText(*shown));
        count->adjustSize();
        // Told last, when the table and the count already show whatever the reading gave.
        if (shown->bin.error)
            openFailureWindow(QStringLiteral("прочитать"), shown->bin.fileName, shown->bin.error);
    };
    // The line chosen in the table, or nothing, told.
    const auto chosen = [=]() -> const vault::BinItem* {
        window->hideSlots();
        QTreeWidgetItem* row = table->currentItem();
        // A current row may be unselected, for example after a Ctrl-click on it, and then counts
        // as no choice. The index is that of shown->rows, as refresh adds the table's rows in the
        // same order.
        const int index = row && row->isSelected() ? table->indexOfTopLevelItem(row) : -1;
        if (index >= 0 && std::size_t(index) < shown->rows.size())
            return shown->rows[std::size_t(index)];
        noChoice.show();
        return nullptr;
    };

    const auto restore = [=] {
        const vault::BinItem* item = chosen();
        // The line is checked first: without one, the master password is not even looked at.
        if (!item || !unlockWithMaster(directory, area.master->text(), area.masterSlots))
            return;
        const vault::BinItem back = *item; // the bin is read anew below
        vault::BinRestore restored;
        {
            const BusyCursor busy;
            restored = vault::restoreFromBin(directory, back);
        }
        if (restored.error)
            return openFailureWindow(QStringLiteral("записать"), vault::storeFileName, restored.error);
        // Must come before tellRestored, which searches the new bin for the line that was
        // displaced.
        refresh();
        // The news reaches this window's own refresh too, so the bin is read once more during the
        // call. The item passed is therefore the copy, not a pointer into the bin.
        tellRestored(back, restored.replaced, shown->bin);
        (restored.replaced ? restoredInPlace : restoredAtEnd).show();
    };
    const auto copy = [=] {
        const vault::BinItem* item = chosen();
        if (!item)
            return;
        // The password is the third piece, so a line with fewer has none to copy.
        if (item->pieces.size() < 3)
            return noPassword.show();
        QString password = pieceText(item->pieces, 2);
        SecretClipboard::instance().copy(password);
        // Wiped only after the clipboard call has returned, as that call reads the text.
        wipeShared(password);
        copied.show();
    };
    const auto forget = [=] {
        const vault::BinItem* item = chosen();
        if (!item || !unlockWithMaster(directory, area.master->text(), area.masterSlots))
            return;
        // The number fills %1 alone, then the four texts fill %2 to %5 in one pass. A service
        // named "%3" thus stays as it is, where chained calls would put the login into it.
        const QStringList lines{
            QStringLiteral("Удалить навсегда строку %1: «%2», логин «%3», %4 %5?")
                .arg(item->number)
                .arg(pieceText(item->pieces, 0), pieceText(item->pieces, 1), textOf(vault::binReasonText(item->reason)),
                     textOf(vault::binTimeText(item->time))),
            QStringLiteral("Ее нельзя будет вернуть: она будет стерта и из резервных копий."),
        };
        // The question is answered later, when a refresh may have replaced the bin, so it holds
        // its own copy of the item. The master password was matched before it opened and is not
        // asked for again.
        Window* question = openQuestionWindow(QStringLiteral("Удалить навсегда"), lines, QStringLiteral("Bin_Forget_Yes"),
                                              QStringLiteral("Удалить навсегда"), [=, gone = *item] {
                                                  vault::BinForget forgot;
                                                  {
                                                      const BusyCursor busy;
                                                      // A span of one: just the line the question named.
                                                      forgot = vault::forgetFromBin(directory, {&gone, 1});
                                                  }
                                                  if (forgot.error)
                                                      return openFailureWindow(QStringLiteral("записать"), shown->bin.fileName,
                                                                               forgot.error);
                                                  refresh();
                                                  forgotten.show();
                                              });
        // The question's answer uses this window's table and messages, so it must not outlive
        // them.
        QObject::connect(window, &Window::closing, question, &QWidget::close);
    };
    window->button(QStringLiteral("Bin_Restore"), ButtonStyle::Primary, QStringLiteral("Вернуть запись"), headerFont(10),
                   topLeft(30, 470, 180, 45), restore);
    window->button(QStringLiteral("Bin_Copy"), ButtonStyle::Plain, QStringLiteral("Копировать пароль"), headerFont(10),
                   topLeft(230, 470, 180, 45), copy);
    window->button(QStringLiteral("Bin_Forget"), ButtonStyle::Plain, QStringLiteral("Удалить навсегда"), headerFont(10),
                   topLeft(430, 470, 180, 45), forget);
    window->setToolTip(QStringLiteral("Стрелки вверх и вниз выбирают строку; Tab ведет к мастер-паролю и кнопкам"));

    // What another window writes changes the bin too.
    EntryNews& news = EntryNews::instance();
    // The refresh takes no arguments, so what the news carries is dropped and the bin is read
    // whole. With `window` as the context, the connections end when it is destroyed.
    QObject::connect(&news, &EntryNews::changed, window, refresh);
    QObject::connect(&news, &EntryNews::removed, window, refresh);
    QObject::connect(&news, &EntryNews::restored, window, refresh);
    // The key is read through its pointer at each refresh, so the reading uses what the shared key
    // holds by then.
    QObject::connect(&news, &EntryNews::masterChanged, window, refresh);
    // Emptied explicitly, since the lambdas share ownership of the contents and may live on after
    // the closing. The table is cleared first, while the rows it was built from still exist.
    QObject::connect(window, &Window::closing, table, [shown, table] {
        table->clear();
        *shown = {};
    });
    // The first reading, done before the window opens so that it appears already filled.
    refresh();
    window->open();
}

} // namespace

void openBinWindow(const vault::Directory& directory, std::shared_ptr<const vault::VaultKey> key)
{
    openWindow(directory, std::move(key), QStringLiteral("Удаленные записи"), QStringLiteral("Удаленные записи"),
               QStringLiteral("Удаленные записи и прежние версии за последние 30 дней, новые сверху"),
               [](const vault::BinContents& bin) {
                   // Pointers to the items of the argument itself: they last as long as the caller
                   // keeps that bin unchanged.
                   std::vector<const vault::BinItem*> all;
                   for (const vault::BinItem& item : bin.items)
                       all.push_back(&item);
                   return all;
               });
}

void openEarlierVersions(const vault::Directory& directory, std::shared_ptr<const vault::VaultKey> key,
                         std::shared_ptr<const KnownEntry> entry)
{
    // The title takes the service's name once, at opening; a later change of the entry renews the
    // rows but not the title.
    openWindow(directory, std::move(key), QStringLiteral("Прежние версии: %1").arg(pieceText(entry->pieces, 0)),
               QStringLiteral("Прежние версии записи"),
               QStringLiteral("Версии записи до ее изменений за последние 30 дней, новые сверху"),
               [directory, entry](const vault::BinContents& bin) {
                   // The entry as its window knows it now: after a change there, the versions of the new line.
                   const vault::KnownLine line = vault::readKnownLine(directory, entry->line);
                   // If the entry's line cannot be had, there is nothing to trace versions from:
                   // the table stays empty and the count reads "Строк: 0."
                   return line.bytes ? vault::earlierVersions(bin, *line.bytes) : std::vector<const vault::BinItem*>{};
               });
}

} // namespace manager
