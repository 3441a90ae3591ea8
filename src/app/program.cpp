#include "app/program.h"

#include "app/gate.h"
#include "recovery/interrupted_writes.h"
#include "ui/failure_window.h"
#include "ui/kit.h"
#include "vault/process.h"

#include <string>

namespace app {

void startProgram(const vault::Directory& directory)
{
    if (const std::error_code error = directory.openError()) {
        ui::openMessageWindow(QStringLiteral("Ошибка"), QStringLiteral("Не удалось открыть рабочую папку:"),
                              ui::reasonText(error));
        return;
    }
    // Two copies working on the same files could each undo or lock away what the
    // other saved, so only one may run in a directory.
    const std::error_code locked = directory.lockExclusively();
    if (locked == std::errc::resource_unavailable_try_again) {
        ui::openMessageWindow(QStringLiteral("Ошибка"), QStringLiteral("Менеджер паролей уже открыт в этой папке."),
                              QStringLiteral("Закройте его, прежде чем открывать снова."));
        return;
    }
    // Where the file system has no locks at all, the program works unlocked, as it must there.
    if (locked && !vault::locksUnsupported(locked)) {
        ui::openMessageWindow(QStringLiteral("Ошибка"), QStringLiteral("Не удалось заблокировать рабочую папку:"),
                              ui::reasonText(locked));
        return;
    }
    if (const recovery::Recovered recovered = recovery::finishInterruptedWrites(directory, true); !recovered.failure.empty()) {
        QStringList lines;
        for (const std::string& line : recovered.failure)
            lines << QString::fromStdString(line);
        ui::openLinesWindow(QStringLiteral("Ошибка"), lines);
        return;
    }
    runStartUp(directory);
}

int runProgram()
{
    // Not checked: each part of it only narrows what could leak, and the program works without it.
    static_cast<void>(vault::protectProcess());
    ui::silenceQtMessages();
    ui::Application application("password-manager");
    // Opened once: the files stay reachable when the directory is renamed or moved.
    const vault::Directory directory(".");
    startProgram(directory);
    application.exec();
    return 0;
}

} // namespace app
