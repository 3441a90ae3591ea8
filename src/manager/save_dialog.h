#pragma once
// The save confirmation dialog: asks for the master password, then seals the
// add-entry window's fields into a new record of the store.

#include "ui/window.h"

#include <QLineEdit>
#include <QPointer>

#include "vault/directory.h"

namespace manager {

// The add-entry window a dialog saves from; it may close while the dialog is open.
struct EntryFields {
    QPointer<ui::Window> window;
    QPointer<QLineEdit> service;
    QPointer<QLineEdit> login;
    QPointer<QLineEdit> password;
};

void openSaveDialog(const vault::Directory& directory, const EntryFields& fields);

} // namespace manager
