// The program's start in a process of its own, for tests that need one: it
// starts in its working directory exactly as the program does, lets the first
// windows open, prints each open window's title and visible canvas texts, and
// ends without answering them.
// Usage: start-probe [--as-nobody]   (--as-nobody: drop to uid/gid 65534 once
// the directory is open, so that the kernel refuses what root would be allowed)

#include "app/program.h"
#include "driver/window_driver.h"
#include "ui/event_loop.h"
#include "ui/kit.h"
#include "vault/process.h"

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    static_cast<void>(vault::protectProcess());
    ui::silenceQtMessages();
    ui::Application application("start-probe");
    ui::loop::setFinishedHandler({});
    const vault::Directory directory(".");
    if (argc > 1 && std::string_view(argv[1]) == "--as-nobody") {
        constexpr unsigned nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0
            || ::setresuid(nobody, nobody, nobody) != 0)
            return 2;
    }
    app::startProgram(directory);
    driver::settle();

    auto windows = driver::openWindows();
    std::sort(windows.begin(), windows.end(),
              [](const ui::Window* a, const ui::Window* b) { return a->windowTitle() < b->windowTitle(); });
    for (const ui::Window* window : windows) {
        std::printf("window: %s\n", window->windowTitle().toUtf8().constData());
        if (window->canvas())
            for (const auto& item : window->canvas()->items())
                if (item->kind == ui::CanvasItem::Kind::Text && item->fill != ui::colour::white)
                    std::printf("text: %s\n", item->text.toUtf8().constData());
    }
    return 0;
}
