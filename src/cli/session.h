#pragma once
// What every command's handler works with: its options, its output streams, the
// vault directory, and the steps the commands share (unlocking, reading the
// store, choosing one entry, reading a new entry password).

#include "cli/commands.h"
#include "cli/options.h"
#include "vault/directory.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace cli {

class Session {
public:
    Session(const Options& options, std::ostream& out, std::ostream& err);

    const Options& options;
    std::ostream& out;
    std::ostream& err;
    const vault::Directory directory;

    // Writes `message` and a line feed to err; returns `status`.
    int fail(int status, const std::string& message);

    // Asks for the master password and checks it; the vault key, or the exit status in `status`.
    [[nodiscard]] std::optional<vault::VaultKey> unlock(int& status);

    // Scans the store; a missing store holds no entries. False (with `status`) when it cannot be read.
    bool scan(const vault::VaultKey& key, const std::function<void(const vault::StoreLine&)>& visit,
              vault::StoreScan& result, int& status);

    // Shows every entry to `visit`, in file order, when no line of the store is damaged
    // (the entry's number is then its line's); otherwise lists the damaged lines.
    // Done, or the exit status of the failure.
    int forEachEntry(const vault::VaultKey& key, const std::function<void(vault::Pieces&)>& visit);
    int forEachEntry(const std::function<void(vault::Pieces&)>& visit);

    // Every entry, read whole; Done or the exit status of the failure.
    int readEntries(const vault::VaultKey& key, vault::Entries& entries);
    int readEntries(vault::Entries& entries);

    // The index of the entry the command names, by SERVICE (its first argument) or
    // by --number; nothing, with the message told and `status` set, when there is
    // no such entry or the name is held by several.
    [[nodiscard]] std::optional<std::size_t> chooseEntry(const vault::Entries& entries, int& status);

    // Takes the directory lock, so that neither the program nor another companion
    // writes the store between our reads and our write, then unlocks as unlock() does.
    // Nothing, with the message told and `status` set, when the lock is held elsewhere.
    [[nodiscard]] std::optional<vault::VaultKey> lockAndUnlock(int& status);

    // A new entry password: generated and printed on stdout with --generate, else
    // typed twice on the terminal, or the next line of stdin with --password-stdin.
    [[nodiscard]] std::optional<vault::SecureString> newEntryPassword(int& status);
};

// Reads a generated password's length, 8 to 128; false when it is not one.
[[nodiscard]] bool parseLength(const std::string& text, std::size_t& length);
// Why `text` is not a generated password's length.
[[nodiscard]] std::string lengthProblem(const std::string& text);

// Piece `index` of an entry as text; empty when the entry has fewer pieces.
[[nodiscard]] std::string_view piece(const vault::Pieces& pieces, std::size_t index);

} // namespace cli
