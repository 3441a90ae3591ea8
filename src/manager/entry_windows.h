#pragma once
// The windows that change or remove an entry an entry window shows: the edit
// window «Изменение записи» and the removal window «Удаление записи», with the
// notices that follow them.

#include "files/directory.h"
#include "manager/known_entry.h"

#include <memory>

namespace manager {

// Opens a new edit window with the entry's service, login and password in its fields.
void openEditWindow(const vault::Directory& directory, std::shared_ptr<KnownEntry> entry);

// Opens a new removal window that asks whether to remove the entry.
void openRemoveWindow(const vault::Directory& directory, std::shared_ptr<KnownEntry> entry);

} // namespace manager
