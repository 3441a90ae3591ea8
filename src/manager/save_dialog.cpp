#include "manager/save_dialog.h"

#include "manager/master_password.h"
#include "ui/text_rules.h"
#include "vault/charset.h"
#include "vault/record.h"
#include "vault/store.h"

namespace manager {

namespace {

void openSavedNotice()
{
    ui::Window* Confirmation_d = ui::Window::application(QString(), {320, 100});
    Confirmation_d->text({160, 47}, QStringLiteral("Пароль успешно сохранен!"), ui::headerFont(15));
    Confirmation_d->open();
}

} // namespace

void openSaveDialog(const vault::Directory& directory, const EntryFields& fields)
{
    using namespace ui;
    Window* Confirmation = Window::dialog(QString(), {330, 240});
    Confirmation->text({165, 40}, QStringLiteral("Введите мастер-пароль:"), headerFont(15));
    QLineEdit* Confirm = Confirmation->maskedField(QStringLiteral("Confirm"), centred(164, 105, 230, 35));
    const QFont font = textFont(9);
    const Slot Master_err = Confirmation->slot("Master_err", {164, 75}, QStringLiteral("Неверный мастер-пароль!"), font);
    const Slot Master_err_ASCII = Confirmation->slot("Master_err_ASCII", {164, 75}, QStringLiteral("Мастер-пароль не может содержать такие символы!"), font);
    // Failures the user must hear about: nothing is saved in any of these cases.
    const Slot Master_err_Key = Confirmation->slot("Master_err_Key", {164, 75}, QStringLiteral("Не удалось прочитать файл Key!"), font);
    const Slot Master_err_Closed = Confirmation->slot("Master_err_Closed", {164, 75}, QStringLiteral("Окно этой записи уже закрыто!"), font);
    const Slot Master_err_Fields = Confirmation->slot("Master_err_Fields", {164, 75}, QStringLiteral("Запись содержит недопустимые символы!"), font);
    const Slot Master_err_Write = Confirmation->slot("Master_err_Write", {164, 75}, QStringLiteral("Не удалось записать файл Passwords!"), font);
    const Slot Master_err_Size = Confirmation->slot("Master_err_Size", {164, 75}, QStringLiteral("Запись слишком длинная!"), font);

    auto Pass_Conf_changed_1 = [Confirm](bool checked) {
        const int Sh_pass_1C = checked ? 1 : 0;
        showInClear({Confirm}, Sh_pass_1C == 1);
    };
    Confirmation->toggle(QStringLiteral("Pass_Conf_1C"), {120, 140}, QStringLiteral("Показать пароль"), Pass_Conf_changed_1);

    auto save = [=] {
        const QString typed = Confirm->text();
        hideSlots({Master_err, Master_err_ASCII, Master_err_Key, Master_err_Closed, Master_err_Fields, Master_err_Write,
                   Master_err_Size});
        if (!isAscii(typed))
            return Master_err_ASCII.show();
        const std::string Salt_E = vault::makeSalt();
        const vault::MasterCheck check = checkMaster(directory, typed);
        if (check.outcome == vault::MasterCheck::Outcome::KeyFileUnreadable)
            return Master_err_Key.show();
        if (check.outcome == vault::MasterCheck::Outcome::Mismatch)
            return Master_err.show();

        if (!fields.window || !fields.service || !fields.login || !fields.password)
            return Master_err_Closed.show();
        if (!isAscii(fields.service->text()) || !isAscii(fields.login->text()) || !isAscii(fields.password->text()))
            return Master_err_Fields.show();
        const vault::SecureString service = secureLatin1(fields.service->text());
        const vault::SecureString login = secureLatin1(fields.login->text());
        const vault::SecureString password = secureLatin1(fields.password->text());
        // The store reader refuses longer lines: such an entry would hide every other one.
        if (vault::recordSize(Salt_E.size(), service.size(), login.size(), password.size()) > vault::maxRecordSize)
            return Master_err_Size.show();
        const auto record = vault::encodeRecord(check.key, Salt_E, {service.data(), service.size()},
                                                 {login.data(), login.size()}, {password.data(), password.size()});
        if (!record || vault::appendRecord(directory, *record))
            return Master_err_Write.show();

        openSavedNotice();
        Confirmation->close();
        fields.window->close();
    };
    Confirmation->button(QStringLiteral("Save"), ButtonStyle::Primary, QStringLiteral("Сохранить"), headerFont(10),
                         topLeft(91, 170, 150, 50), save);
    Confirmation->open();
}

} // namespace manager
