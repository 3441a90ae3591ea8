#pragma once
// «Поиск записи»: finds entries of a list window as the user types, and opens
// the chosen one in its entry window.

#include "files/directory.h"
#include "manager/listed_entries.h"

#include <memory>

namespace ui {
class Window;
}

namespace manager {

// Opens a new search over the entries `list` holds; it closes with `list`.
void openSearchWindow(const vault::Directory& directory, std::shared_ptr<ListedEntries> listed, ui::Window* list);

} // namespace manager
