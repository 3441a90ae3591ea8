/*
 * Asks the user to accept the disclaimer and stores the answer in the agreement file. The file is
 * first rewritten without a verdict, then a window with fixed text and two buttons opens. Both
 * buttons share one handler that appends the verdict and closes the window. The answer travels
 * only through the file, which the start-up sequence reads again afterwards.
 */
#include "app/disclaimer_window.h"

#include "ui/failure_window.h"
#include "ui/window.h"
#include "vault/agreement_file.h"

namespace app {

bool openDisclaimerWindow(const vault::Directory& directory)
{
    if (const std::error_code error = vault::writeDisclaimer(directory)) {
        ui::openFailureWindow(QStringLiteral("записать"), vault::agreementFileName, error);
        return false;
    }

    using namespace ui;
    Window* window = Window::application(QStringLiteral("Пользовательское соглашение"), {380, 425});
    window->line({20, 70}, {20, 335});
    window->text({110, 35}, QStringLiteral("Дисклеймер"), headerFont(17));
    const QFont body = textFontDefaultSize();
    window->text({200, 80}, QStringLiteral("Данный менеджер паролей предназначен"), body);
    window->text({172, 100}, QStringLiteral("исключительно для учебных целей."), body);
    window->text({175, 130}, QStringLiteral("Все данные пользователей хранятся"), body);
    window->text({155, 150}, QStringLiteral("на устройстве и не передаются"), body);
    window->text({164, 170}, QStringLiteral("третьим лицам. Пароли и логины"), body);
    window->text({166, 190}, QStringLiteral("хранятся в зашифрованном виде;"), body);
    window->text({163, 210}, QStringLiteral("мастер-пароль используется для"), body);
    // "в" ends this line and starts the next: the window has always shown it twice.
    window->text({159, 230}, QStringLiteral("шифрования и не сохраняется в"), body);
    window->text({100, 250}, QStringLiteral("в открытом виде."), body);
    window->text({186, 280}, QStringLiteral("Разработчик не несёт ответственности"), body);
    window->text({166, 300}, QStringLiteral("за использование программы для"), body);
    window->text({147, 320}, QStringLiteral("хранения реальных паролей."), body);

    // Records the verdict, then closes the window; a verdict that cannot be
    // written is reported instead of being lost silently.
    auto answer = [window, directory](bool accepted) {
        // Must come before close(): once the last window is gone, the next gate run reads the
        // verdict from the file.
        const std::error_code error = vault::appendVerdict(directory, accepted);
        // Opened while the disclaimer is still up, so an application window remains and the next
        // run waits until the failure is dismissed.
        if (error)
            openFailureWindow(QStringLiteral("записать"), vault::agreementFileName, error);
        window->close();
    };
    // The click comes after this function has returned, so the handler holds its own copies of the
    // window pointer and the directory.
    window->button(QStringLiteral("Yes"), ButtonStyle::Plain, QStringLiteral("Принимаю"), headerFont(12),
                   topLeft(40, 364, 130, 50), [answer] { answer(true); });
    window->button(QStringLiteral("No"), ButtonStyle::Plain, QStringLiteral("Не принимаю"), headerFont(12),
                   topLeft(190, 364, 150, 50), [answer] { answer(false); });
    window->open();
    // True means only that the window was opened, not that the user accepted.
    return true;
}

} // namespace app
