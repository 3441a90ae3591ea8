#pragma once
// A working directory registered with a master password and an empty store,
// with the main window open on it: where the manager's tests start, each
// suite holding one as a member.

#include "manager/main_window.h"
#include "support/gui_test.h"
#include "support/temp_dir.h"
#include "vault/key_file.h"

#include <memory>
#include <string>

struct MainWindowFixture {
    std::unique_ptr<TempDir> dir;
    ui::Window* main = nullptr;

    // Returns false when the key file could not be written or the window did not open.
    bool open(const std::string& master)
    {
        dir = std::make_unique<TempDir>();
        if (vault::createKeyFile(dir->directory(), master).error)
            return false;
        dir->write("Passwords", "");
        manager::openMainWindow(dir->directory());
        main = gui::window(QString::fromUtf8("Менеджер паролей"));
        return main != nullptr;
    }
};
