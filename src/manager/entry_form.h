#pragma once
// The service, login and password fields of an entry with their captions and
// the add-entry rules' message slots, as the add-entry window lays them out, and
// the password field's «Создать надежный пароль»: the add-entry window and the
// edit window share them.

#include "ui/window.h"

#include <QLineEdit>

#include <functional>

namespace manager {

struct EntryForm {
    QLineEdit* service;
    QLineEdit* login;
    QLineEdit* password;
    // Shows the messages of the rules the fields break, in the rules' order;
    // true when they break none. The caller hides the window's slots first.
    std::function<bool()> passesRules;
};

// Places the form on `window`, whose canvas is at least 500×300.
[[nodiscard]] EntryForm placeEntryForm(ui::Window* window);

} // namespace manager
