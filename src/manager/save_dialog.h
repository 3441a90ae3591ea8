#pragma once
// The save dialog: asks for the master password, then seals the add-entry
// window's fields into a new record of the store.

#include "files/directory.h"
#include "ui/window.h"

#include <QLineEdit>
#include <QPointer>

namespace manager {

// The add-entry window a dialog saves from; it may close while the dialog is open.
struct EntryFields {
    QPointer<ui::Window> window;
    QPointer<QLineEdit> service;
    QPointer<QLineEdit> login;
    QPointer<QLineEdit> password;
};

// Opens a save dialog for `fields`; it saves what they hold when "Сохранить" is clicked.
void openSaveDialog(const vault::Directory& directory, const EntryFields& fields);

} // namespace manager
