#pragma once
// Entries from the CSV exports of other password managers: KeePassXC
// (Title, Username, Password), Chrome and Firefox (name or url, username,
// password) and Bitwarden (name, login_username, login_password).

#include "cli/csv.h"

#include <string>
#include <vector>

namespace cli {

struct ImportedEntry {
    std::size_t line = 0;
    vault::SecureString service;
    vault::SecureString login;
    vault::SecureString password;
};

struct RefusedRow {
    std::size_t line = 0;
    std::string reason; // in Russian
};

struct CsvImport {
    std::string headerProblem; // set when the columns cannot be understood; nothing else is then
    std::vector<ImportedEntry> accepted;
    std::vector<RefusedRow> refused;
};

// Picks the columns from the header row and judges every other row by the rules
// of the add-entry window.
[[nodiscard]] CsvImport importRows(const std::vector<CsvRow>& rows);

// Overwrites the texts of the entries before they are freed.
void wipe(CsvImport& import);

} // namespace cli
