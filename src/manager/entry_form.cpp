/*
 * Lays out the three fields of an entry with their captions and message slots, and hands back the
 * fields together with a check of what is typed in them. The check reads the fields afresh on each
 * call, passes them to the vault's rules and turns the messages that come back into the slots that
 * show them. It shows slots but hides none, so a caller that skips hideSlots() would leave the
 * last attempt's messages standing beside the new ones.
 */
#include "manager/entry_form.h"

#include "ui/typed_secret.h"
#include "ui/vault_text.h"
#include "vault/entry_rules.h"
#include "vault/password_generator.h"

#include <QMenu>

namespace manager {

EntryForm placeEntryForm(ui::Window* window)
{
    using namespace ui;
    QLineEdit* service = window->field(QStringLiteral("service"), centred(360, 185, 230, 35));
    QLineEdit* login = window->field(QStringLiteral("login"), centred(360, 250, 230, 35));
    QLineEdit* password = window->field(QStringLiteral("password"), centred(360, 290, 230, 35));
    service->setAccessibleName(QStringLiteral("Название сервиса"));
    login->setAccessibleName(QStringLiteral("Логин"));
    password->setAccessibleName(QStringLiteral("Пароль"));
    window->text({125, 185}, QStringLiteral("Название сервиса:"), textFont(12, Bold));
    window->text({175, 250}, QStringLiteral("Логин:"), textFont(12, Bold));
    window->text({168, 290}, QStringLiteral("Пароль:"), textFont(12, Bold));
    // The companion's generator at its default length: its passwords pass the entry rules.
    extendFieldMenu(password, [password](QMenu& menu) {
        menu.addAction(QStringLiteral("Создать надежный пароль"), password, [password] {
            // With no password generated, the field keeps its text; otherwise the new one replaces
            // it.
            if (const auto generated = vault::generatePassword(vault::defaultGeneratedLength))
                password->setText(QString::fromLatin1(generated->data(), static_cast<qsizetype>(generated->size())));
        });
    });

    // Each message in the words the rules give it; a two-line message takes a slot for each line.
    using vault::EntryRule;
    const auto words = [](EntryRule rule, bool withPassword = false) { return vault::entryMessageText({rule, withPassword}); };
    const QFont font = textFont(9);
    const Slot serviceUnusableFirstLine = window->slot("Ser1", {360, 145}, textOf(words(EntryRule::ServiceUnusable).firstLine), font);
    const Slot serviceUnusableSecondLine = window->slot("Ser2", {360, 157}, textOf(words(EntryRule::ServiceUnusable).secondLine), font);
    const Slot loginNotAscii = window->slot("Log", {360, 217}, textOf(words(EntryRule::LoginNotAscii).firstLine), font);
    const Slot passwordNotAscii = window->slot("Par", {360, 217}, textOf(words(EntryRule::PasswordNotAscii).firstLine), font);
    // The login and password messages share the place around y 217, so two empty fields, or two
    // that are not ASCII, have one joint message instead of two on top of each other. The two-line
    // one straddles that height, at 211 and 223.
    const Slot bothNotAsciiFirstLine = window->slot("Log_Par1", {360, 211}, textOf(words(EntryRule::LoginNotAscii, true).firstLine), font);
    const Slot bothNotAsciiSecondLine = window->slot("Log_Par2", {360, 223}, textOf(words(EntryRule::LoginNotAscii, true).secondLine), font);
    const Slot serviceEmpty = window->slot("Sev_Space", {360, 154}, textOf(words(EntryRule::ServiceEmpty).firstLine), font);
    const Slot loginEmpty = window->slot("Log_Space", {360, 217}, textOf(words(EntryRule::LoginEmpty).firstLine), font);
    const Slot passwordEmpty = window->slot("Pas_Space", {360, 217}, textOf(words(EntryRule::PasswordEmpty).firstLine), font);
    const Slot bothEmpty = window->slot("Log_Pas_Space", {360, 217}, textOf(words(EntryRule::LoginEmpty, true).firstLine), font);
    const auto slotsOf = [=](vault::EntryMessage message) -> QList<Slot> {
        switch (message.rule) {
        case EntryRule::ServiceEmpty: return {serviceEmpty};
        case EntryRule::LoginEmpty: return {message.withPassword ? bothEmpty : loginEmpty};
        case EntryRule::PasswordEmpty: return {passwordEmpty};
        case EntryRule::ServiceUnusable: return {serviceUnusableFirstLine, serviceUnusableSecondLine};
        case EntryRule::LoginNotAscii:
            return message.withPassword ? QList<Slot>{bothNotAsciiFirstLine, bothNotAsciiSecondLine} : QList<Slot>{loginNotAscii};
        case EntryRule::PasswordNotAscii: return {passwordNotAscii};
        }
        // A rule with no case gets no slot, yet passesRules still returns false for it, since it
        // goes by the messages and not by what was shown.
        return {};
    };

    // Captures by value, as it is called after this function has returned: the slots are copied,
    // while the fields are pointers and have to outlive it.
    auto passesRules = [=] {
        // UTF-8 keeps characters outside ASCII apart from the ASCII ones, in bytes of 128 and up,
        // for the rules to find.
        const vault::SecureString serviceText = secureUtf8(service->text());
        const vault::SecureString loginText = secureUtf8(login->text());
        const vault::SecureString passwordText = secureUtf8(password->text());
        const std::vector<vault::EntryMessage> messages =
            vault::entryMessages(vault::checkEntry(serviceText, loginText, passwordText));
        for (const vault::EntryMessage& message : messages)
            for (const Slot& slot : slotsOf(message))
                slot.show();
        return messages.empty();
    };
    return {service, login, password, passesRules};
}

} // namespace manager
