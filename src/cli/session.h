#pragma once
// What every command's handler works with: its options, its output streams, the
// vault directory, and the steps the commands share (unlocking, reading the
// store, choosing one entry, reading a new entry password).
//
// Every step returns an exit status: Done, with what it makes in its last
// parameters, or the status of a failure it has told on err.

#include "cli/commands.h"
#include "cli/options.h"
#include "files/directory.h"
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

    // Prints `secret` and a line feed on out, and fails when they could not be
    // written (a closed standard output, a full disk): whoever prints the only
    // copy of a password must know. `what` names it in the message, which ends
    // with `nothingDone` when that is given.
    [[nodiscard]] int printSecret(std::string_view secret, std::string_view what, std::string_view nothingDone = {});
    // Fails with a message that `what` could not be written to standard output
    // (why, as errno says), then `nothingDone` when given; quietly, with
    // ClosedPipe, when the output's reader has gone (`list | head -1`).
    [[nodiscard]] int failedOutput(std::string_view what, std::string_view nothingDone = {});

    // Completes a change of the master password cut short (finishMasterChange), then
    // asks for the master password and checks it; fills `key`.
    [[nodiscard]] int unlock(vault::VaultKey& key);

    // Reads the key file `path` (named from the current directory), asks for its
    // master password after this directory's (the next line of standard input
    // with --password-stdin) and checks it; fills `key`.
    [[nodiscard]] int unlockKeyFile(const std::string& path, vault::VaultKey& key);

    // Scans the store; a missing store holds no entries. Fills `result`.
    [[nodiscard]] int scan(const vault::VaultKey& key, const std::function<void(const vault::StoreLine&)>& visit,
                           vault::StoreScan& result);

    // Shows every entry to `visit`, in file order, when no line of the store is damaged
    // (the entry's number is then its line's); otherwise lists the damaged lines.
    [[nodiscard]] int forEachEntry(const vault::VaultKey& key, const std::function<void(vault::Pieces&)>& visit);
    [[nodiscard]] int forEachEntry(const std::function<void(vault::Pieces&)>& visit);

    // Every entry, read whole, with the key given or asked for.
    [[nodiscard]] int readEntries(const vault::VaultKey& key, vault::Entries& entries);
    [[nodiscard]] int readEntries(vault::Entries& entries);

    // The index of the entry the command names, by SERVICE (its first argument) or
    // by --number; a failure when there is no such entry or the name is held by several.
    [[nodiscard]] int chooseEntry(const vault::Entries& entries, std::size_t& index);

    // A usage failure when the command names its entry both by SERVICE and by --number.
    [[nodiscard]] int entryNamedOnce();

    // Every entry, read with the key asked for, and the index of the one the command names.
    [[nodiscard]] int readChosenEntry(vault::Entries& entries, std::size_t& index);

    // Takes the directory lock, so that neither the program nor another companion
    // writes the store between our reads and our write, then unlocks as unlock() does.
    // A failure when the lock is held elsewhere or cannot be taken; on a file
    // system without locks, a warning and no lock.
    [[nodiscard]] int lockAndUnlock(vault::VaultKey& key);
    // The directory lock alone, for a command that writes without unlocking.
    [[nodiscard]] int lockDirectory();

    // A new entry password: generated with --generate, else typed twice on the
    // terminal, or the next line of stdin with --password-stdin.
    [[nodiscard]] int newEntryPassword(vault::SecureString& password);

private:
    // Judges a typed master password (none: `problem` says why) with `check`, the
    // check against the key file `keyName`, this directory's when `ownKey`; fills `key`.
    [[nodiscard]] int acceptMaster(const std::optional<vault::SecureString>& typed, const std::string& problem,
                                   const std::function<vault::MasterCheck(std::string_view)>& check,
                                   const std::string& keyName, bool ownKey, vault::VaultKey& key);

    // Takes the directory lock once; `whenHeld` tells a refusal because another holds it.
    [[nodiscard]] int lock(const std::string& whenHeld);
    // Completes a change of the master password, and undoes an append of several
    // entries, that a crash cut short (their records are in the directory), under
    // the directory lock; every command that reads the files does so first. Then,
    // under the lock, removes what such writes left (removeLeftovers).
    [[nodiscard]] int finishInterruptedWrites();
    // The temporaries of writes killed partway, when this session holds the lock:
    // a command that writes removes them, as does one that found a record to act
    // on; one that only reads leaves them.
    void removeLeftovers();

    bool locked_ = false; // the lock is taken, or the file system has none to take
};

// Reads a generated password's length, 8 to 128; false when it is not one.
[[nodiscard]] bool parseLength(const std::string& text, std::size_t& length);
// Why `text` is not a generated password's length.
[[nodiscard]] std::string lengthProblem(const std::string& text);

} // namespace cli
