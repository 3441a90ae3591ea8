#pragma once
// What the companion's suites share: running it as a separate program on real
// files, stores written by the vault or sealed by the test itself, and a
// pseudo-terminal to run it on as a person at a terminal does.

#include "support/temp_dir.h"
#include "support/test_text.h"
#include "vault/charset.h"
#include "vault/key_file.h"

#include <QByteArray>
#include <QMetaType>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(std::string)

extern const std::string master;

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Runs a program in `directory` with `input` on its standard input; `prepare`
// sets the process up before it starts.
Run runIn(const std::filesystem::path& directory, const QString& program, const QStringList& arguments,
          const QByteArray& input = {}, const std::function<void(QProcess&)>& prepare = {});

// Run in a child about to start: makes each of `descriptors` a pipe whose reader
// has already gone, as `| head -1` leaves it; ends the child when it cannot.
void pipeWithoutReader(std::initializer_list<int> descriptors);

// What the program's start opens in `dir`, as the start probe `startProbe` tells it:
// one "window: " or "text: " line each; "<probe failed>" when the probe failed.
QStringList probeStart(const TempDir& dir, const QString& startProbe);

// A failure of the start told alike in the windows and at the terminal, a
// sentence a line: what the start probe finds of the program's window «Ошибка»,
// and the companion's message on its standard error.
QStringList startFailureWindow(const QStringList& sentences);
QString startFailureMessage(const QStringList& sentences);

// The companion with the master password on its standard input, then `more`.
Run companion(const TempDir& dir, QStringList arguments, const std::string& password = master, const std::string& more = {});

// A standard output that cannot take what the companion prints: closed (">&-"),
// a file that the file-size limit lets grow by a few bytes only, as a full disk
// would (what reached the file is the run's `out`), or a pipe whose reader has
// already gone, as `| head -1` leaves it.
enum class Output { Closed, Full, ReaderGone };
Run companionWithout(Output output, const TempDir& dir, QStringList arguments, const std::string& more = {});

// keepassxc-cli, answering every password prompt with the database password.
Run keepass(const TempDir& dir, const QStringList& arguments, int prompts = 1);

struct Entry {
    std::string service, login, password;
    bool operator==(const Entry&) const = default;
};

std::string record(const vault::VaultKey& key, const Entry& entry, const std::string& salt = vault::makeSalt());

vault::VaultKey registered(const TempDir& dir);

void writeStore(const TempDir& dir, const std::vector<Entry>& entries);

// What the program's own reader finds in the store.
std::vector<Entry> stored(const TempDir& dir, const std::string& password = master);

extern const std::vector<Entry> awkward;

// What a bad-input row does to the directory or the run before the command.
enum class CliFault { None, WrongPassword, CyrillicPassword, NoKey, KeyDirectory, Locked, LockFails, Full, ReadOnly, FourParts };

// Puts a bad-input row's damage to the directory in place: FourParts gives the
// last entry of the store of `shared` a fourth piece.
void damageDirectory(const TempDir& dir, CliFault fault);

// Runs the companion as a bad-input row asks; `more` follows the master password
// on standard input. For CliFault::Full, `room` is the largest file size it may
// write (by default, less than the store and one new record).
Run runWithFault(const TempDir& dir, const QStringList& arguments, CliFault fault, const std::string& more = {},
                 std::optional<std::size_t> room = {});

// A store written without the vault's writer: a key file and records sealed by
// the test itself, one line per entry.
std::vector<std::string> writeRawStore(const TempDir& dir, const std::vector<Entry>& entries);
// The same, with each entry given as its pieces, as many as it has.
std::vector<std::string> writeRawStore(const TempDir& dir, const std::vector<std::vector<std::string>>& entries);

// Each entry as its three pieces.
std::vector<std::vector<std::string>> piecesOf(const std::vector<Entry>& entries);

// Moves each of `names` into the folder "synced" of `dir` (made here) and links it
// back in, as a user who keeps the files in a synced folder does.
void linkFromSynced(const TempDir& dir, std::initializer_list<const char*> names);

// The names in `directory` that begin with `prefix`, sorted.
std::vector<std::string> namesStartingWith(const std::filesystem::path& directory, const std::string& prefix);
// The names of the store's backups in `dir`.
std::vector<std::string> storeBackups(const TempDir& dir);

// The companion on a pseudo-terminal of its own, as its controlling terminal,
// the way a person at a terminal runs it.
class OnTerminal {
public:
    OnTerminal(const TempDir& dir, std::vector<std::string> arguments);
    ~OnTerminal();
    OnTerminal(const OnTerminal&) = delete;
    OnTerminal& operator=(const OnTerminal&) = delete;

    [[nodiscard]] bool started() const { return child_ > 0; }
    [[nodiscard]] pid_t pid() const { return child_; }
    [[nodiscard]] bool echoing() const;
    // Reads what the companion shows until `text` comes after what was waited
    // for before (a prompt asked again is the new one), for up to ten seconds.
    bool waitFor(const std::string& text);
    // Types `line` once the companion has shown `prompt` and turned echo off.
    bool typeAt(const std::string& prompt, const std::string& line);
    // Types `line` once the companion has shown `prompt`, echo on or off: an answer, not a password.
    bool answerAt(const std::string& prompt, const std::string& line);
    // The wait status once the companion ends.
    int finish();
    [[nodiscard]] const std::string& output() const { return output_; }

private:
    int controller_ = -1;
    int terminal_ = -1;
    pid_t child_ = -1;
    bool reaped_ = false;
    std::string output_;
    std::size_t waited_ = 0; // where the text last waited for ends in output_
};

// Entries of the stores the reading and editing tests share: one name held
// twice, names that differ only in case from a login.
extern const std::vector<Entry> shared;

Q_DECLARE_METATYPE(CliFault)
Q_DECLARE_METATYPE(Output)
Q_DECLARE_METATYPE(std::vector<Entry>)
