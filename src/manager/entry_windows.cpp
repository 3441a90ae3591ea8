// Invariant: a window writes only after the master password matched, through the
// vault's entry writes under the program's directory lock, and tells every other
// window what it wrote (EntryNews); nothing is written for a line that is no
// longer in the store.
#include "manager/entry_windows.h"

#include "manager/entry_form.h"
#include "manager/entry_text.h"
#include "manager/master_step.h"
#include "ui/accessibility.h"
#include "ui/busy_cursor.h"
#include "ui/failure_window.h"
#include "ui/typed_secret.h"
#include "ui/window.h"
#include "vault/entry_edit.h"

#include <functional>
#include <memory>

namespace manager {

namespace {

// The master-password area of a window that writes, and the message of a line gone since.
struct WriteArea {
    MasterArea master;
    ui::Slot lineGone;
};

// The line-gone message is centred in the window at messageY, the height the master area is given
// too. It is shown only once the key has been obtained, after the caller has hidden the slots of
// the last attempt.
WriteArea placeWriteArea(ui::Window* window, QPoint fieldCentre, int fieldWidth, int messageY)
{
    const MasterArea master = placeMasterArea(window, fieldCentre, fieldWidth, messageY);
    return {master, window->slot("Line_Gone", {window->width() / 2, messageY},
                                 QStringLiteral("Запись изменилась после открытия списка. Откройте список заново."), ui::textFont(9))};
}

// Checks the master password, then runs `write` with the vault key under a busy
// cursor and tells what went wrong. The write when it was done.
std::optional<vault::EntryWrite> writeWithMaster(const vault::Directory& directory, const WriteArea& area,
                                                 const std::function<vault::EntryWrite(const vault::VaultKey&)>& write)
{
    const std::optional<vault::VaultKey> key = unlockWithMaster(directory, area.master.master->text(), area.master.masterSlots);
    if (!key)
        return std::nullopt;
    vault::EntryWrite written;
    {
        // The block ends the busy cursor before a failure window can open.
        const ui::BusyCursor busy;
        written = write(*key);
    }
    // Only a finished write is returned. For the other outcomes the caller gets nothing and leaves
    // its window open for another try.
    switch (written.outcome) {
    case vault::EntryWrite::Outcome::Done: return written;
    case vault::EntryWrite::Outcome::LineGone: area.lineGone.show(); break;
    case vault::EntryWrite::Outcome::Failed:
        // A failure that names no file is told under the store file's name.
        ui::openFailureWindow(QStringLiteral("записать"),
                              written.failedFile.empty() ? vault::storeFileName : written.failedFile, written.error);
        break;
    }
    return std::nullopt;
}

// A small application window that says what was just done, also to screen readers.
ui::Window* openNotice(const QString& title, const QString& text, QSize size)
{
    // The notice is returned unopened, so openRemovedNotice can add its button before announce
    // opens it.
    ui::Window* notice = ui::Window::application(title, size);
    notice->text({size.width() / 2, 40}, text, ui::headerFont(13));
    return notice;
}

void announce(ui::Window* notice, const QString& text)
{
    notice->open();
    ui::announceNotice(notice, text);
}

// The removal's own result is what undoes it: restoreEntry is given it unchanged and without a
// key, so the master password is not asked for again.
void openRemovedNotice(const vault::Directory& directory, const vault::EntryWrite& removal, const vault::Pieces& pieces)
{
    const QString service = pieceText(pieces, 0);
    using namespace ui;
    const QString text = QStringLiteral("Запись «%1» удалена.").arg(service);
    Window* notice = openNotice(QStringLiteral("Запись удалена"), text, {360, 140});
    // Holds copies of the directory, the removal and the pieces, because the references may be
    // gone by the time the button is pressed.
    auto restore = [=] {
        vault::EntryWrite restored;
        {
            const BusyCursor busy;
            restored = vault::restoreEntry(directory, removal);
        }
        // After a failed restore the notice stays open, and the button can be pressed again.
        if (restored.outcome != vault::EntryWrite::Outcome::Done)
            return openFailureWindow(QStringLiteral("записать"), vault::storeFileName, restored.error);
        emit EntryNews::instance().restored(KnownEntry{pieces, removal.line, false, {}});
        notice->close();
        const QString back = QStringLiteral("Запись «%1» возвращена.").arg(service);
        announce(openNotice(QStringLiteral("Запись возвращена"), back, {360, 100}), back);
    };
    notice->button(QStringLiteral("Restore"), ButtonStyle::Primary, QStringLiteral("Вернуть запись"), headerFont(10),
                   topLeft(95, 75, 170, 45), restore);
    announce(notice, text);
}

} // namespace

// Fills the form from the entry's pieces, which stand in the order service, login, password; a
// missing piece leaves its field empty. The save handler shares ownership of the entry, so the
// entry lasts at least as long as the handler.
void openEditWindow(const vault::Directory& directory, std::shared_ptr<KnownEntry> entry)
{
    using namespace ui;
    Window* window = Window::application(QStringLiteral("Изменение записи"), {500, 520});
    window->line({10, 120}, {490, 120});
    window->text({250, 35}, QStringLiteral("Изменение записи"), headerFont(19));
    window->text({250, 70}, QStringLiteral("Измените название сервиса, логин или пароль,"));
    window->text({250, 85}, QStringLiteral("а затем подтвердите изменение мастер-паролем"));
    const EntryForm form = placeEntryForm(window);
    form.service->setText(pieceText(entry->pieces, 0));
    form.login->setText(pieceText(entry->pieces, 1));
    form.password->setText(pieceText(entry->pieces, 2));
    const WriteArea area = placeWriteArea(window, {360, 360}, 230, 428);

    // Nothing is written until the rules pass and then the master password matches; each early
    // return leaves the window open.
    auto save = [=] {
        window->hideSlots();
        if (!form.passesRules())
            return;
        // ASCII now: the rules passed.
        KnownEntry changed;
        // The order of the fields is the order of the pieces: sealEntry below takes them by index
        // 0, 1 and 2.
        for (const QLineEdit* field : {form.service, form.login, form.password})
            changed.pieces.push_back(secureLatin1(field->text()));
        // Read at the press, not when the window opened, so an update to the shared entry in
        // between is taken into account. As a copy it also stays the old identity if a listener
        // updates the entry while the news is going out.
        const vault::LineIdentity before = entry->line;
        const auto written = writeWithMaster(directory, area, [&](const vault::VaultKey& key) {
            vault::SealedEntry sealed = vault::sealEntry(key, changed.pieces[0], changed.pieces[1], changed.pieces[2]);
            if (sealed.record)
                return vault::replaceEntry(directory, before, *sealed.record);
            // Only the error is filled in, so what writeWithMaster then does rests on the outcome
            // a new EntryWrite starts with.
            vault::EntryWrite unsealed;
            unsealed.error = sealed.error;
            return unsealed;
        });
        if (!written)
            return;
        // Set before the news goes out, so that listeners get the new line's identity along with
        // the new pieces.
        changed.line = written->line;
        emit EntryNews::instance().changed(before, changed);
        window->close();
        const QString text = QStringLiteral("Запись изменена.");
        announce(openNotice(QStringLiteral("Запись изменена"), text, {320, 100}), text);
    };
    window->button(QStringLiteral("Edit_Save"), ButtonStyle::Primary, QStringLiteral("Сохранить"), headerFont(12),
                   topLeft(150, 450, 210, 50), save);
    window->open();
}

void openRemoveWindow(const vault::Directory& directory, std::shared_ptr<KnownEntry> entry)
{
    using namespace ui;
    const QString service = pieceText(entry->pieces, 0);
    // Both values go into one arg call, which fills the markers in a single pass: a service named
    // «A%2» keeps its %2, where two chained calls would put the login there.
    const QString whose = QStringLiteral("Удалить запись «%1», логин «%2»").arg(service, pieceText(entry->pieces, 1));
    // A namesake is named by its place too, on a line of its own.
    const QString question = entry->place.isEmpty() ? whose + u'?' : QStringLiteral("%1, %2?").arg(whose, entry->place);
    Window* window = Window::application(QStringLiteral("Удаление записи"), {500, 245});
    if (entry->place.isEmpty()) {
        window->text({250, 35}, question, textFont(11, Bold));
    } else {
        window->text({250, 27}, whose + u',', textFont(11, Bold));
        window->text({250, 50}, entry->place + u'?', textFont(11, Bold));
    }
    const WriteArea area = placeWriteArea(window, {310, 90}, 230, 158);

    auto remove = [=] {
        window->hideSlots();
        const vault::LineIdentity line = entry->line;
        // The key goes unused: removeEntry needs only the line, and the master password serves as
        // the confirmation.
        const auto removal = writeWithMaster(directory, area, [&](const vault::VaultKey&) {
            return vault::removeEntry(directory, line);
        });
        if (!removal)
            return;
        emit EntryNews::instance().removed(line);
        window->close();
        openRemovedNotice(directory, *removal, entry->pieces);
    };
    window->button(QStringLiteral("Remove"), ButtonStyle::Primary, QStringLiteral("Удалить"), headerFont(10),
                   topLeft(90, 180, 140, 45), remove);
    window->button(QStringLiteral("Remove_Cancel"), ButtonStyle::Plain, QStringLiteral("Отмена"), headerFont(10),
                   topLeft(270, 180, 140, 45), [window] { window->close(); });
    window->open();
    // The question is announced as one text, even when the window shows it on two lines.
    announceNotice(window, question);
}

} // namespace manager
