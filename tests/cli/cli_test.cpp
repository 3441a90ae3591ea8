/*
 * Runs a command-line program as a child process on files in a temporary directory and hands back
 * its exit status and output. One group of functions prepares the directory, with stores written
 * through the vault's encoder or sealed by raw helpers, and then damages it if asked. Another
 * starts the program through runIn, varying its input, its environment, its limits or its standard
 * output. OnTerminal takes a separate path: it forks the program onto a pseudo-terminal and
 * gathers what it shows in one growing buffer, which waitFor, typeAt and answerAt read forward
 * through.
 */
#include "cli/cli_test.h"

#include "support/lock_refusal.h"
#include "support/raw_sealer.h"
#include "vault/store.h"

#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

const std::string master = "Master#1";

// The status stays -1 when the program fails to start, runs past two minutes or dies from a
// signal, so -1 never stands for an exit code. Closing the write channel lets the program see end
// of input after `input`, rather than wait for more.
Run runIn(const std::filesystem::path& directory, const QString& program, const QStringList& arguments,
          const QByteArray& input, const std::function<void(QProcess&)>& prepare)
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(directory.string()));
    if (prepare)
        prepare(process);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    Run run;
    if (process.waitForFinished(120'000) && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// This runs between fork and exec, so it leaves through _exit, which skips the parent's exit
// handlers and buffered output. With the read end closed, a later write raises SIGPIPE, or fails
// with EPIPE if that signal is ignored.
void pipeWithoutReader(std::initializer_list<int> descriptors)
{
    int ends[2];
    if (::pipe(ends) != 0)
        ::_exit(99);
    ::close(ends[0]);
    for (const int descriptor : descriptors)
        if (::dup2(ends[1], descriptor) != descriptor)
            ::_exit(99);
}

QStringList probeStart(const TempDir& dir, const QString& startProbe)
{
    const Run run = runIn(dir.path(), startProbe, {});
    return run.status == 0 ? run.out.split('\n', Qt::SkipEmptyParts) : QStringList{"<probe failed>"};
}

QStringList startFailureWindow(const QStringList& sentences)
{
    QStringList probed{"window: " + QString::fromUtf8("Ошибка")};
    for (const QString& sentence : sentences)
        probed << "text: " + sentence;
    return probed;
}

// The sentences share one line here: {"A.", "B."} gives "A. B." and a newline.
QString startFailureMessage(const QStringList& sentences) { return sentences.join(' ') + '\n'; }

Run companion(const TempDir& dir, QStringList arguments, const std::string& password, const std::string& more)
{
    arguments << "--password-stdin";
    return runIn(dir.path(), PASSWORD_MANAGER_CLI, arguments, QByteArray::fromStdString(password + "\n" + more));
}

Run companionWithout(Output output, const TempDir& dir, QStringList arguments, const std::string& more)
{
    // The file lives apart from `dir`, which tests compare before and after.
    const TempDir elsewhere;
    // The size limit applies to each file the child writes, not just its output. Starting the
    // output file at 65536 bytes leaves it 4 bytes of room, while other files may still grow to
    // 65540.
    static constexpr rlim_t before = 1 << 16;
    elsewhere.write("out", std::string(before, '-'));
    arguments << "--password-stdin";
    Run run = runIn(dir.path(), PASSWORD_MANAGER_CLI, arguments, QByteArray::fromStdString(master + "\n" + more),
                    [&](QProcess& process) {
                        if (output == Output::Closed) {
                            process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
                            return;
                        }
                        if (output == Output::ReaderGone) {
                            process.setChildProcessModifier([] { pipeWithoutReader({STDOUT_FILENO}); });
                            return;
                        }
                        process.setStandardOutputFile(QString::fromStdString(elsewhere.file("out").string()),
                                                      QIODevice::Append);
                        // Append mode makes the output start after the filler, right below the
                        // limit.
                        process.setChildProcessModifier([] {
                            const rlimit room{before + 4, before + 4};
                            ::setrlimit(RLIMIT_FSIZE, &room);
                        });
                    });
    // QProcess captures nothing once output goes to a file, so the text is read back from there
    // without the filler: at most 4 bytes.
    if (output == Output::Full)
        run.out = QString::fromStdString(elsewhere.read("out").substr(before));
    return run;
}

Run keepass(const TempDir& dir, const QStringList& arguments, int prompts)
{
    return runIn(dir.path(), "keepassxc-cli", arguments, QByteArray("db-password\n").repeated(prompts));
}

std::string record(const vault::VaultKey& key, const Entry& entry, const std::string& salt)
{
    return *vault::encodeRecord(key, salt, entry.service, entry.login, entry.password);
}

// The result of the creation is dropped because a missing key shows up in the next step, where
// value() throws.
vault::VaultKey registered(const TempDir& dir)
{
    static_cast<void>(vault::createKeyFile(dir.directory(), master));
    return vault::checkMaster(dir.directory(), master).key.value();
}

void writeStore(const TempDir& dir, const std::vector<Entry>& entries)
{
    const vault::VaultKey key = registered(dir);
    std::string store;
    for (const Entry& entry : entries)
        store += record(key, entry) + "\n";
    dir.write("Passwords", store);
}

// Takes the first three pieces of each entry, in the order service, login, password; a fourth
// would not show in the result. Copying by length keeps any zero bytes.
std::vector<Entry> stored(const TempDir& dir, const std::string& password)
{
    const vault::StoreRead read = vault::readRecords(dir.directory(), vault::checkMaster(dir.directory(), password).key.value());
    std::vector<Entry> entries;
    for (const auto& pieces : read.entries)
        entries.push_back({std::string(pieces[0].data(), pieces[0].size()), std::string(pieces[1].data(), pieces[1].size()),
                           std::string(pieces[2].data(), pieces[2].size())});
    return entries;
}

// Values full of characters that separators, quoting and markup give a meaning to, with outer
// spaces and tabs that trimming would lose. The "#end" after 5000 letters shows whether a long
// password was cut short.
const std::vector<Entry> awkward = {
    {"pipe|one", "user||name", "p||w|"},
    {"quote\"d", "\"login\"", "pa\"ss"},
    {"comma,s", "a,b", ",,"},
    {"lt<gt>amp&", "<x>&y", "&amp;<"},
    {"  spaced  ", "  login  ", "  pass  "},
    {"tab\tand'", "'", "a\tb'"},
    {"long", std::string(2000, 'L'), std::string(5000, 'P') + "#end"},
};

// Handles only the faults that lie in the files; the others leave the directory as it is and take
// effect in runWithFault. FourParts replaces both the key file and the store, so whatever was
// written before is gone.
void damageDirectory(const TempDir& dir, CliFault fault)
{
    if (fault == CliFault::FourParts) {
        std::vector<std::vector<std::string>> entries = piecesOf(shared);
        entries.back().push_back("notes");
        writeRawStore(dir, entries);
    }
    if (fault == CliFault::NoKey)
        std::filesystem::remove(dir.file("Key"));
    if (fault == CliFault::KeyDirectory) {
        // The file must go first, since a directory cannot be created under a name that a file
        // holds.
        std::filesystem::remove(dir.file("Key"));
        std::filesystem::create_directory(dir.file("Key"));
    }
    if (fault == CliFault::ReadOnly)
        std::filesystem::permissions(dir.file("Passwords"), std::filesystem::perms::owner_read);
}

Run runWithFault(const TempDir& dir, const QStringList& arguments, CliFault fault, const std::string& more,
                 std::optional<std::size_t> room)
{
    // The lock a running program holds on its directory, held by this test meanwhile.
    vault::Descriptor lock(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
    // The directory is opened for every fault but locked only for this one. If the lock cannot be
    // had, the empty Run with status -1 is returned and the companion is not started.
    if (fault == CliFault::Locked && ::flock(lock.get(), LOCK_EX) != 0)
        return {};
    const std::string password = fault == CliFault::WrongPassword    ? "Master#2"
                                 : fault == CliFault::CyrillicPassword ? "Пароль#1"
                                                                       : master;
    // The limit is on a file's final size, not on the bytes added: with a store of 300 bytes the
    // default is 400. A `room` of 0 is kept as 0, since only an absent value falls back to the
    // default.
    if (fault == CliFault::Full) // by default, the store may grow by less than a new record
        return runIn(dir.path(), "prlimit", QStringList{"--fsize=" + QString::number(room.value_or(dir.read("Passwords").size() + 100)),
                                                        PASSWORD_MANAGER_CLI} + arguments + QStringList{"--password-stdin"},
                     QByteArray::fromStdString(master + "\n" + more));
    if (fault == CliFault::LockFails)
        return runIn(dir.path(), PASSWORD_MANAGER_CLI, arguments + QStringList{"--password-stdin"},
                     QByteArray::fromStdString(master + "\n" + more), [](QProcess& process) { process.setProcessEnvironment(refusingLocks(EIO)); });
    return companion(dir, arguments, password, more);
}

std::vector<std::string> writeRawStore(const TempDir& dir, const std::vector<Entry>& entries)
{
    return writeRawStore(dir, piecesOf(entries));
}

std::vector<std::string> writeRawStore(const TempDir& dir, const std::vector<std::vector<std::string>>& entries)
{
    const std::string salt = "masterSaltOfFortyCharacters0123456789abc";
    dir.write("Key", raw::keyFile(master, salt));
    std::vector<std::string> lines;
    std::string store;
    for (const std::vector<std::string>& pieces : entries) {
        // The salts grow by one character per record, 40 for the first and 41 for the second, so
        // no two are alike. The count is taken before the line is added, so here and in the nonce
        // it is the record's index.
        const std::string recordSalt(40 + lines.size(), 's');
        raw::Nonce nonce {};
        // One byte value fills the whole nonce: 1 for the first record, 2 for the second. It wraps
        // after 255, so the nonces stay distinct for up to 256 entries.
        nonce.fill(static_cast<unsigned char>(lines.size() + 1)); // distinct for each record under this key
        lines.push_back(raw::sealPlaintext(raw::deriveKey(master, salt), nonce, recordSalt,
                                           raw::plaintext(recordSalt, {pieces.begin(), pieces.end()})));
        store += lines.back() + "\n";
    }
    dir.write("Passwords", store);
    return lines;
}

std::vector<std::string> namesStartingWith(const std::filesystem::path& directory, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(directory))
        if (file.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(file.path().filename().string());
    // Directory iteration has no set order, so sorting is what makes the result comparable between
    // runs.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> storeBackups(const TempDir& dir)
{
    return namesStartingWith(dir.path(), "Passwords.backup-");
}

std::vector<std::vector<std::string>> piecesOf(const std::vector<Entry>& entries)
{
    std::vector<std::vector<std::string>> pieces;
    for (const Entry& entry : entries)
        pieces.push_back({entry.service, entry.login, entry.password});
    return pieces;
}

void linkFromSynced(const TempDir& dir, std::initializer_list<const char*> names)
{
    std::filesystem::create_directory(dir.file("synced"));
    for (const char* name : names) {
        std::filesystem::rename(dir.file(name), dir.file("synced") / name);
        // The target is relative, and the system resolves it from the folder that holds the link,
        // whatever the working directory. The rename comes first to free the name for the link.
        std::filesystem::create_symlink(std::filesystem::path("synced") / name, dir.file(name));
    }
}

// If openpty or fork fails, child_ stays at or becomes -1 and started() tells so. The parent keeps
// its own copy of the terminal end open: echoing() reads settings through it, and the last output
// can still be read after the child has gone.
OnTerminal::OnTerminal(const TempDir& dir, std::vector<std::string> arguments)
{
    if (::openpty(&controller_, &terminal_, nullptr, nullptr, nullptr) != 0)
        return;
    arguments.insert(arguments.begin(), PASSWORD_MANAGER_CLI);
    // These pointers lead into the strings of `arguments`, which must not change from here until
    // exec.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    child_ = ::fork();
    if (child_ == 0) {
        ::setsid();
        ::ioctl(terminal_, TIOCSCTTY, 0);
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(terminal_, fd);
        if (::chdir(dir.path().c_str()) == 0)
            ::execv(PASSWORD_MANAGER_CLI, argv.data());
        ::_exit(127);
    }
}

OnTerminal::~OnTerminal()
{
    // A child already waited for is left alone, because its process number may belong to another
    // process by now.
    if (child_ > 0 && !reaped_) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    ::close(controller_);
    ::close(terminal_);
}

bool OnTerminal::echoing() const
{
    termios settings {};
    return ::tcgetattr(terminal_, &settings) == 0 && (settings.c_lflag & ECHO);
}

// Each of the 100 rounds waits up to 100 ms and reads at most 256 bytes, so steady output uses up
// rounds faster than silence does. Searching the whole buffer from waited_ finds a text split over
// two reads. With "Name: " found at 0, waited_ becomes 6; on failure it does not move.
bool OnTerminal::waitFor(const std::string& text)
{
    std::size_t found = 0;
    for (int waited = 0; (found = output_.find(text, waited_)) == std::string::npos; ++waited) {
        pollfd readable{controller_, POLLIN, 0};
        char buffer[256];
        if (waited == 100 || ::poll(&readable, 1, 100) < 0)
            return false;
        const ssize_t n = readable.revents & POLLIN ? ::read(controller_, buffer, sizeof buffer) : 0;
        output_.append(buffer, std::size_t(std::max<ssize_t>(n, 0)));
    }
    waited_ = found + text.size();
    return true;
}

bool OnTerminal::typeAt(const std::string& prompt, const std::string& line)
{
    if (!waitFor(prompt))
        return false;
    // A prompt can appear before echo is off, and a line typed then could be echoed into output_.
    // The wait is 1000 steps of 10 ms, about ten seconds. `line` must carry its own newline, as
    // none is added.
    for (int waited = 0; echoing(); ++waited) {
        if (waited == 1000)
            return false;
        ::usleep(10'000);
    }
    return ::write(controller_, line.data(), line.size()) == ssize_t(line.size());
}

// With echo on, the typed answer comes back into output_ after the prompt, where a later waitFor
// can match it.
bool OnTerminal::answerAt(const std::string& prompt, const std::string& line)
{
    return waitFor(prompt) && ::write(controller_, line.data(), line.size()) == ssize_t(line.size());
}

// Call it only when started() is true, since waitpid on -1 would take any child. It waits without
// a time limit and reads the remaining output only afterwards. The result is the raw wait status,
// to be taken apart with WIFEXITED and WEXITSTATUS, or -1 if the wait failed.
int OnTerminal::finish()
{
    int status = -1;
    reaped_ = ::waitpid(child_, &status, 0) == child_;
    char buffer[256];
    for (pollfd readable{controller_, POLLIN, 0}; ::poll(&readable, 1, 0) == 1 && (readable.revents & POLLIN);) {
        const ssize_t n = ::read(controller_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        output_.append(buffer, std::size_t(n));
    }
    return status;
}

// "MAILER" contains "mail" only when case is ignored, and only as a login, so a search for "mail"
// gives different results by case and by field.
const std::vector<Entry> shared = {
    {"mail", "me@example.org", "pw-one"},
    {"Bank", "Alice", "pw-two"},
    {"mail", "work", "pw-three"},
    {"shop", "MAILER", "pw-four"},
};
