/*
 * Lays out a master-password field with its two messages, and turns the text typed there into the
 * vault key. A window places the area first and later hands the field's text and the slots to
 * unlockWithMaster; the save dialog draws its own field and shares only that second half.
 */
#include "manager/master_step.h"

#include "ui/failure_window.h"
#include "ui/typed_secret.h"
#include "vault/key_file.h"

namespace manager {

MasterArea placeMasterArea(ui::Window* window, QPoint fieldCentre, int fieldWidth, int messageY)
{
    using namespace ui;
    QLineEdit* master = window->maskedField(QStringLiteral("Master"), centred(fieldCentre.x(), fieldCentre.y(), fieldWidth, 35));
    master->setAccessibleName(QStringLiteral("Мастер-пароль"));
    // The caption's point lies 70 left of the field's left edge: centre 200 and width 230 give x =
    // 15.
    window->text({fieldCentre.x() - fieldWidth / 2 - 70, fieldCentre.y()}, QStringLiteral("Мастер-пароль:"), textFont(12, Bold));
    window->showPasswordToggle(QStringLiteral("Master_Show"), {fieldCentre.x(), fieldCentre.y() + 35},
                               QStringLiteral("Показать пароль"), {master});
    const QFont font = textFont(9);
    const QPoint message(window->width() / 2, messageY);
    return {master,
            {window->slot("Master_err", message, QStringLiteral("Неверный мастер-пароль!"), font),
             window->slot("Master_err_ASCII", message, QStringLiteral("Мастер-пароль не может содержать такие символы!"), font)}};
}

std::optional<vault::VaultKey> unlockWithMaster(const vault::Directory& directory, const QString& typed,
                                                const MasterSlots& messages)
{
    // Tested before the conversion: Latin-1 has no Cyrillic, so such a password would reach the
    // vault as other bytes. Slots are only shown here, so the caller hides the earlier message
    // first.
    if (!ui::isAscii(typed)) {
        messages.notAscii.show();
        return std::nullopt;
    }
    const vault::SecureString bytes = ui::secureLatin1(typed);
    const vault::MasterCheck check = vault::checkMaster(directory, {bytes.data(), bytes.size()});
    switch (check.outcome) {
    case vault::MasterCheck::Outcome::Match:
        return check.key;
    case vault::MasterCheck::Outcome::Mismatch:
        messages.wrong.show();
        break;
    case vault::MasterCheck::Outcome::KeyFileUnreadable:
        ui::openFailureWindow(QStringLiteral("прочитать"), vault::keyFileName, check.error);
        break;
    }
    return std::nullopt;
}

} // namespace manager
