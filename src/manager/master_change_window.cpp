// Invariant: the vault changes the master password only after the current one
// matched, the new one passed the registration window's rules and differs from
// it; the change itself is vault::changeMasterPassword, the companion's own.
#include "manager/master_change_window.h"

#include "failure_text/failure_text.h"
#include "manager/known_entry.h"
#include "manager/master_step.h"
#include "ui/busy_cursor.h"
#include "ui/failure_window.h"
#include "ui/typed_secret.h"
#include "ui/vault_text.h"
#include "ui/window.h"
#include "vault/key_file.h"
#include "vault/master_change.h"
#include "vault/master_rules.h"

#include <QFontMetrics>

#include <algorithm>
#include <map>
#include <vector>

namespace manager {

namespace {

using vault::MasterVerdict;

// The verdicts a new master password can get where no user name is asked, each
// with the name of its slot in the registration window (a two-line message adds 1 and 2).
struct RuleSlotName {
    MasterVerdict verdict;
    const char* name;
};
constexpr RuleSlotName newPasswordRules[] = {
    {MasterVerdict::SpaceInPassword, "Space_in_pass"},       {MasterVerdict::NoPassword, "No_pass"},
    {MasterVerdict::NotAscii, "Ascii"},                      {MasterVerdict::PasswordsDiffer, "Diff_pass"},
    {MasterVerdict::TooShort, "Pass_2easy"},                 {MasterVerdict::NeedDigitsAndSymbols, "Num_sym_2easy"},
    {MasterVerdict::NeedSymbolsAndLetters, "Sym_Lat_2easy"}, {MasterVerdict::NeedDigitsAndLetters, "Num_Lat_2easy"},
    {MasterVerdict::NeedDigits, "Num_2easy"},                {MasterVerdict::NeedLetters, "Sym_2easy"},
    {MasterVerdict::NeedSymbols, "Lat_2easy"},
};

void tellChange(const vault::MasterChange& change)
{
    if (!change.damagedLines.empty())
        return ui::openLinesWindow(QStringLiteral("Ошибка"),
                                   {QStringLiteral("Файл Passwords поврежден: строк не прочитать: %1.").arg(change.damagedLines.size()),
                                    QStringLiteral("Ничего не изменено.")});
    if (change.error)
        return ui::openLinesWindow(QStringLiteral("Ошибка"),
                                   {ui::textOf(vault::failedStageText(change.stage)),
                                    ui::textOf(failure_text::failureText(change.error)),
                                    ui::textOf(vault::failureConsequenceText(change.finishesLater)).trimmed()});
    ui::openLinesWindow(QStringLiteral("Мастер-пароль изменен"),
                        {QStringLiteral("Мастер-пароль изменен."),
                         QStringLiteral("Прежние Key и Passwords сохранены как"),
                         QStringLiteral("%1 и %2;").arg(ui::textOf(change.keyBackup), ui::textOf(change.storeBackup)),
                         QStringLiteral("прежний мастер-пароль открывает теперь только их.")});
}

} // namespace

void openMasterChangeWindow(const vault::Directory& directory)
{
    using namespace ui;
    Window* window = Window::application(QStringLiteral("Смена мастер-пароля"), {560, 420});
    window->text({280, 35}, QStringLiteral("Смена мастер-пароля"), headerFont(19));
    window->text({280, 70}, QStringLiteral("Введите нынешний мастер-пароль и дважды новый"));
    window->line({10, 95}, {550, 95});

    // The fields' column, and the captions ending a little before it, as the add-entry window's do.
    constexpr int fieldCentre = 415, fieldWidth = 230, fieldLeft = fieldCentre - fieldWidth / 2, captionGap = 15;
    const QFont captionFont = textFont(11, Bold);
    const auto placeField = [=](const QString& name, const QString& label, int y) {
        QLineEdit* field = window->maskedField(name, centred(fieldCentre, y, fieldWidth, 35));
        field->setAccessibleName(label);
        const QString caption = label + u':';
        window->text({fieldLeft - captionGap - QFontMetrics(captionFont).horizontalAdvance(caption) / 2, y}, caption, captionFont);
        return field;
    };
    QLineEdit* current = placeField(QStringLiteral("Master_Current"), QStringLiteral("Текущий мастер-пароль"), 145);
    QLineEdit* password = placeField(QStringLiteral("Master_New"), QStringLiteral("Новый мастер-пароль"), 225);
    QLineEdit* repeated = placeField(QStringLiteral("Master_Repeat"), QStringLiteral("Повтор нового мастер-пароля"), 270);
    window->showPasswordToggle(QStringLiteral("Master_Show"), {fieldCentre, 310}, QStringLiteral("Показать пароль"),
                               {current, password, repeated});

    // A message stands over the field it is about, as near its centre as the window's edge allows.
    const auto overField = [=](const QString& text, const QFont& font, int y) {
        const int half = QFontMetrics(font).horizontalAdvance(text) / 2;
        return QPoint(std::min(fieldCentre, window->width() - captionGap - half), y);
    };
    const QFont font = textFont(9);
    const QString wrong = QStringLiteral("Неверный мастер-пароль!");
    const QString notAscii = QStringLiteral("Мастер-пароль не может содержать такие символы!");
    const MasterSlots currentSlots{
        window->slot("Master_err", overField(wrong, font, 117), wrong, font),
        window->slot("Master_err_ASCII", overField(notAscii, font, 117), notAscii, font),
    };
    // Each rule's message in the words the rules give it, a two-line one in two slots.
    std::map<MasterVerdict, std::vector<Slot>> ruleSlots;
    for (const auto& [verdict, slotName] : newPasswordRules) {
        const vault::RuleMessage words = vault::masterMessages(verdict).front();
        const QString name = QString::fromLatin1(slotName);
        const QString first = textOf(words.firstLine);
        if (words.secondLine.empty()) {
            ruleSlots[verdict] = {window->slot(name, overField(first, font, 190), first, font)};
            continue;
        }
        const QString second = textOf(words.secondLine);
        ruleSlots[verdict] = {window->slot(name + u'1', overField(first, textFont(8), 184), first, textFont(8)),
                              window->slot(name + u'2', overField(second, textFont(8), 197), second, textFont(8))};
    }
    const QString same = QStringLiteral("Новый мастер-пароль совпадает с нынешним.");
    const Slot sameAsCurrent = window->slot("New_same", overField(same, font, 190), same, font);

    auto change = [=] {
        window->hideSlots();
        const std::optional<vault::VaultKey> key = unlockWithMaster(directory, current->text(), currentSlots);
        if (!key)
            return;
        const MasterVerdict verdict = vault::judgeMasterPassword(vault::UserName::Typed, secureUtf8(password->text()),
                                                                 secureUtf8(repeated->text()));
        if (const auto shown = ruleSlots.find(verdict); shown != ruleSlots.end()) {
            for (const Slot& slot : shown->second)
                slot.show();
            return;
        }
        // ASCII now: the rules passed. The current key file opens with the new password exactly when they are the same.
        const vault::SecureString next = secureLatin1(password->text());
        if (vault::checkMaster(directory, {next.data(), next.size()}).outcome == vault::MasterCheck::Outcome::Match)
            return sameAsCurrent.show();
        vault::MasterChange changed;
        {
            const BusyCursor busy;
            changed = vault::changeMasterPassword(directory, *key, {next.data(), next.size()});
        }
        if (!changed.error && changed.damagedLines.empty()) {
            window->close();
            // The windows that hold the old key take the new one.
            if (const vault::MasterCheck now = vault::checkMaster(directory, {next.data(), next.size()}); now.key)
                emit EntryNews::instance().masterChanged(*now.key);
        }
        tellChange(changed);
    };
    window->button(QStringLiteral("Master_Change"), ButtonStyle::Primary, QStringLiteral("Сменить"), headerFont(12),
                   topLeft(60, 345, 210, 50), change);
    window->button(QStringLiteral("Master_Cancel"), ButtonStyle::Plain, QStringLiteral("Отмена"), headerFont(12),
                   topLeft(290, 345, 210, 50), [window] { window->close(); });
    window->open();
}

} // namespace manager
