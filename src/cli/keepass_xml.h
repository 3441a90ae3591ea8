#pragma once
// Entries as a KeePass 2 XML file, the plain form that KeePassXC imports
// ("keepassxc-cli import") into an encrypted database.

#include "files/secure.h"

#include <cstddef>
#include <string_view>

namespace cli {

struct ExportEntry {
    std::string_view service;
    std::string_view login;
    std::string_view password;
    std::string_view notes;
};

// Starts the document: everything up to the first entry.
void beginKeePassXml(vault::SecureString& out);
// Appends one entry; false when a field holds a control character that XML 1.0
// cannot carry (anything below U+0020 but tab, LF and CR), and nothing is appended.
[[nodiscard]] bool appendKeePassEntry(vault::SecureString& out, const ExportEntry& entry);
// Closes the document.
void endKeePassXml(vault::SecureString& out);

} // namespace cli
