#pragma once
// A working directory registered with a master password and an empty store,
// with the main window open on it: where the manager's tests start, each
// suite holding one as a member.

#include "manager/main_window.h"
#include "support/gui_test.h"
#include "support/temp_dir.h"
#include "vault/charset.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include <QComboBox>

#include <memory>
#include <string>

struct MainWindowFixture {
    std::unique_ptr<TempDir> dir;
    ui::Window* main = nullptr;

    // Returns false when the key file could not be written or the window did not open.
    bool open(const std::string& masterPassword)
    {
        dir = std::make_unique<TempDir>();
        if (vault::createKeyFile(dir->directory(), masterPassword).error)
            return false;
        dir->write("Passwords", "");
        manager::openMainWindow(dir->directory());
        main = gui::window(QString::fromUtf8("Менеджер паролей"));
        return main != nullptr;
    }

    // Appends an entry sealed under `masterPassword`; false when it could not be.
    bool save(const std::string& masterPassword, const std::string& service, const std::string& login, const std::string& password)
    {
        const vault::MasterCheck check = vault::checkMaster(dir->directory(), masterPassword);
        const auto record = check.key ? vault::encodeRecord(*check.key, vault::makeSalt(), service, login, password) : std::nullopt;
        return record && !vault::appendRecord(dir->directory(), *record);
    }

    // Unlocks with `masterPassword` and returns the list window, or null.
    ui::Window* openList(const std::string& masterPassword)
    {
        ui::Window* dialog = gui::clickForWindow(main, "Sh_Pass");
        if (!dialog || !gui::type(dialog, "Show_pass_in", QString::fromStdString(masterPassword)))
            return nullptr;
        return gui::clickForWindow(dialog, "Show");
    }

    // Chooses item `index` of a list window and opens its entry window.
    static ui::Window* showEntry(ui::Window* list, int index)
    {
        auto* services = gui::child<QComboBox>(list, "com");
        if (!services)
            return nullptr;
        services->setCurrentIndex(index);
        return gui::clickForWindow(list, "Show_I");
    }
};
