// Every writer of the vault follows one policy: links are followed, owner and
// mode are kept, read-only files are refused, backups are copies, and a failure
// leaves every byte, mode and owner as it was, with nothing left behind.

#include "files/errors.h"
#include "support/raw_sealer.h"
#include "support/temp_dir.h"
#include "vault/agreement_file.h"
#include "vault/key_file.h"
#include "vault/process.h"
#include "vault/store.h"
#include "vault/store_replace.h"

#include <QTest>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

// Agreement, whose kind allows 0644, is in the tables of modes only.
enum class Writer { Append, AppendSeveral, Edit, Remove, KeyFile, PrepareStore, Agreement };
Q_DECLARE_METATYPE(Writer)

namespace {

const std::string master = "Master#1";
const uid_t nobody = 65534;

const vault::VaultKey& storeKey()
{
    static const vault::VaultKey key = vault::deriveKey(master, "salt");
    return key;
}

// A record is sealed under a fresh nonce: each is made once.
std::string record(const std::string& service)
{
    return *vault::encodeRecord(storeKey(), "salt", service, "login", "password");
}

const std::string alpha = record("alpha") + "\n";
const std::string beta = record("beta") + "\n";
const std::string gammaRecord = record("gamma");
const std::string oldStore = alpha + beta;
const std::string oldKey = raw::keyFile(master, "salt");

struct Written {
    std::error_code error;
    std::string backup; // empty when none was kept
};

Written write(Writer writer, const vault::Directory& directory)
{
    switch (writer) {
    case Writer::Append:
        return {vault::appendRecord(directory, gammaRecord), {}};
    case Writer::AppendSeveral:
        return {vault::appendRecords(directory, {gammaRecord, gammaRecord}), {}};
    case Writer::Edit: {
        const vault::StoreReplace replaced = vault::replaceStoreLines(directory, {{1, gammaRecord, {}}}, {});
        return {replaced.error, replaced.backup};
    }
    case Writer::Remove: {
        const vault::StoreReplace replaced = vault::replaceStoreLines(directory, {{1, std::nullopt, {}}}, {});
        return {replaced.error, replaced.backup};
    }
    case Writer::KeyFile: {
        const vault::KeyFileWrite written = vault::createKeyFile(directory, "New#pass2");
        return {written.error, written.backup.value_or("")};
    }
    case Writer::Agreement:
        return {vault::appendVerdict(directory, true), {}};
    case Writer::PrepareStore: {
        const vault::StorePreparation prepared = vault::prepareEmptyStore(directory);
        return {prepared.error, prepared.backup.value_or("")};
    }
    }
    return {};
}

std::string fileOf(Writer writer)
{
    return writer == Writer::KeyFile ? "Key" : writer == Writer::Agreement ? "user_agreement" : "Passwords";
}
std::string oldContentOf(Writer writer)
{
    return writer == Writer::KeyFile ? oldKey : writer == Writer::Agreement ? std::string(vault::disclaimerFileText) : oldStore;
}

// Whether `content` is what `writer` makes of the old file.
bool isNewContent(Writer writer, const std::string& content)
{
    switch (writer) {
    case Writer::Append: return content == oldStore + gammaRecord + "\n";
    case Writer::AppendSeveral: return content == oldStore + gammaRecord + "\n" + gammaRecord + "\n";
    case Writer::Edit: return content == gammaRecord + "\n" + beta;
    case Writer::Remove: return content == beta;
    case Writer::KeyFile: return vault::checkKeyFileContent(content, "New#pass2").outcome == vault::MasterCheck::Outcome::Match;
    case Writer::PrepareStore: return content.empty();
    case Writer::Agreement: return vault::isAccepted(content);
    }
    return false;
}

// One row for each writer, named after it; `more` adds the row's other columns.
void addWriterRows(const std::function<void(QTestData&, Writer)>& more)
{
    for (const auto& [writer, name] :
         {std::pair{Writer::Append, "append"}, {Writer::AppendSeveral, "append of several"}, {Writer::Edit, "edit"},
          {Writer::Remove, "remove"}, {Writer::KeyFile, "key file"}, {Writer::PrepareStore, "registration's empty store"}})
        more(QTest::newRow(name) << writer, writer);
}

struct stat statOf(const std::filesystem::path& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// Runs `write` in a child process, protected as the programs protect themselves,
// after `prepare` (which limits or drops its rights); the error it gave, as text.
QString inChild(const std::function<void()>& prepare, const std::function<std::error_code()>& write)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "<no pipe>";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        if (vault::protectProcess())
            ::_exit(2);
        prepare();
        const std::error_code error = write();
        const std::string text = error ? std::string(error.category().name()) + ":" + std::to_string(error.value()) : "ok";
        ::_exit(::write(pipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 3);
    }
    ::close(pipe[1]);
    char buffer[64];
    const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n > 0 ? QString::fromLatin1(buffer, n) : "<child failed>";
}

// The writer's file, with its old content and mode 0600, kept in the folder
// "synced" of `dir`, as a sync tool's folder holds it; its name in `dir`.
std::string keepInSyncedFolder(TempDir& dir, Writer writer)
{
    const std::string kept = "synced/" + fileOf(writer);
    std::filesystem::create_directory(dir.file("synced"));
    dir.write(kept, oldContentOf(writer));
    std::filesystem::permissions(dir.file(kept), std::filesystem::perms(0600));
    return kept;
}

QString errorText(std::error_code error) { return QString("%1:%2").arg(error.category().name()).arg(error.value()); }

} // namespace

class TestWrites : public QObject {
    Q_OBJECT
private slots:
    // A file kept elsewhere and hard-linked in: a replace would split the names, so
    // it is refused with every byte as it was; an append, in place, reaches both.
    void hardLinkedFileIsNeverSplit_data()
    {
        QTest::addColumn<Writer>("writer");
        addWriterRows([](QTestData&, Writer) {});
    }

    void hardLinkedFileIsNeverSplit()
    {
        QFETCH(Writer, writer);
        TempDir dir;
        const std::string name = fileOf(writer);
        const std::string kept = keepInSyncedFolder(dir, writer);
        std::filesystem::create_hard_link(dir.file(kept), dir.file(name));
        const QStringList before = dir.snapshot();
        const Written written = write(writer, dir.directory());
        if (writer == Writer::Append || writer == Writer::AppendSeveral) {
            QVERIFY(!written.error);
            QVERIFY(isNewContent(writer, dir.read(name)));
        } else {
            QCOMPARE(written.error, make_error_code(vault::Error::HardLinked));
            QCOMPARE(dir.snapshot(), before);
        }
        QCOMPARE(statOf(dir.file(name)).st_ino, statOf(dir.file(kept)).st_ino);
    }

    // A file kept elsewhere (a synced folder) and linked in is the one that changes:
    // the link stays, the backup is a real copy beside it, and no temporary is left.
    void linkedFileIsWrittenWhereItLies_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<bool>("absoluteChain"); // two links, the first absolute
        addWriterRows([](QTestData& row, Writer) { row << false; });
        QTest::newRow("edit, through two links") << Writer::Edit << true;
    }

    void linkedFileIsWrittenWhereItLies()
    {
        QFETCH(Writer, writer);
        QFETCH(bool, absoluteChain);
        TempDir dir;
        const std::string name = fileOf(writer);
        const std::string kept = keepInSyncedFolder(dir, writer);
        if (absoluteChain) {
            std::filesystem::create_symlink(dir.file(kept), dir.file("hop"));
            std::filesystem::create_symlink(dir.file("hop"), dir.file(name));
        } else {
            std::filesystem::create_symlink(kept, dir.file(name));
        }
        const std::filesystem::path linkTarget = std::filesystem::read_symlink(dir.file(name));

        const Written written = write(writer, dir.directory());
        QVERIFY2(!written.error, written.error.message().c_str());
        QVERIFY(std::filesystem::is_symlink(dir.file(name)));
        QCOMPARE(std::filesystem::read_symlink(dir.file(name)), linkTarget);
        QVERIFY(isNewContent(writer, dir.read(kept)));
        QCOMPARE(dir.mode(kept), 0600u);
        QCOMPARE(written.backup.empty(), writer == Writer::Append || writer == Writer::AppendSeveral);
        QStringList expected{QString::fromStdString(name), "synced", QString::fromStdString(kept)};
        if (absoluteChain)
            expected << "hop";
        if (writer == Writer::Edit || writer == Writer::Remove) // the old line's removal, beside the store it was in
            expected << QString::fromStdString(kept + ".removed");
        if (!written.backup.empty()) {
            QVERIFY(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file(written.backup))));
            QCOMPARE(dir.read(written.backup), oldContentOf(writer));
            QCOMPARE(dir.mode(written.backup), 0600u);
            expected << QString::fromStdString(written.backup);
        }
        QStringList names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            names << QString::fromStdString(entry.path().lexically_relative(dir.path()).string());
        names.sort();
        expected.sort();
        QCOMPARE(names, expected); // no temporary, no stray backup
    }

    // Root (through sudo) writes a user's files: they stay the user's, and so do
    // their backups. A replaced file's permissions are never wider than its kind's.
    void ownerAndModeAreKept_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<unsigned>("mode");
        QTest::addColumn<unsigned>("modeAfter");
        addWriterRows([](QTestData& row, Writer) { row << 0600u << 0600u; });
        QTest::newRow("edit of a group-readable store") << Writer::Edit << 0640u << 0600u;
        QTest::newRow("append to a group-readable store") << Writer::Append << 0640u << 0640u;
        // The agreement may be 0644 by its kind: one made private stays private.
        QTest::newRow("agreement of mode 0600") << Writer::Agreement << 0600u << 0600u;
        QTest::newRow("agreement of mode 0644") << Writer::Agreement << 0644u << 0644u;
    }

    void ownerAndModeAreKept()
    {
        QFETCH(Writer, writer);
        QFETCH(unsigned, mode);
        QFETCH(unsigned, modeAfter);
        TempDir dir;
        const std::string name = fileOf(writer);
        dir.write(name, oldContentOf(writer));
        QCOMPARE(::chown(dir.file(name).c_str(), nobody, nobody), 0);
        QCOMPARE(::chmod(dir.file(name).c_str(), mode), 0);

        const Written written = write(writer, dir.directory());
        QVERIFY2(!written.error, written.error.message().c_str());
        QVERIFY(isNewContent(writer, dir.read(name)));
        for (const std::string& file : {name, written.backup}) {
            if (file.empty())
                continue;
            const struct stat info = statOf(dir.file(file));
            QCOMPARE(info.st_uid, nobody);
            QCOMPARE(info.st_gid, gid_t(nobody));
            QCOMPARE(info.st_mode & 0777, file == name ? modeAfter : 0600u);
        }
    }

    // The user's own file in a group the user is not in: the owner is kept, the
    // group cannot be (only a member or root may give it), and the write goes on.
    void ownFileOfAnotherGroupKeepsItsOwner_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<unsigned>("modeAfter");
        QTest::newRow("edit") << Writer::Edit << 0600u;
        QTest::newRow("key file") << Writer::KeyFile << 0600u;
        QTest::newRow("agreement") << Writer::Agreement << 0640u;
    }

    void ownFileOfAnotherGroupKeepsItsOwner()
    {
        QFETCH(Writer, writer);
        QFETCH(unsigned, modeAfter);
        TempDir dir;
        const std::string name = fileOf(writer);
        dir.write(name, oldContentOf(writer));
        QCOMPARE(::chown(dir.file(name).c_str(), nobody, 0), 0);
        QCOMPARE(::chmod(dir.file(name).c_str(), 0640), 0);
        QCOMPARE(::chmod(dir.path().c_str(), 0777), 0);
        const QString given = inChild([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(2);
        }, [&] { return write(writer, dir.directory()).error; });
        QCOMPARE(given, QString("ok"));
        QVERIFY(isNewContent(writer, dir.read(name)));
        const struct stat info = statOf(dir.file(name));
        QCOMPARE(info.st_uid, nobody);
        QCOMPARE(info.st_gid, gid_t(nobody));
        QCOMPARE(info.st_mode & 0777, modeAfter);
    }

    // A file its owner made read-only is refused by every write, root's included.
    void readOnlyFileIsRefused_data()
    {
        QTest::addColumn<Writer>("writer");
        addWriterRows([](QTestData&, Writer) {});
    }

    void readOnlyFileIsRefused()
    {
        QFETCH(Writer, writer);
        TempDir dir;
        dir.write(fileOf(writer), oldContentOf(writer));
        QCOMPARE(::chmod(dir.file(fileOf(writer)).c_str(), 0400), 0);
        const QStringList before = dir.snapshot();
        QCOMPARE(write(writer, dir.directory()).error, make_error_code(vault::Error::ReadOnlyFile));
        QCOMPARE(dir.snapshot(), before);
    }

    // Another user, who may write the file but could not give it back to its
    // owner, is refused a replace; an append keeps the owner by itself.
    void foreignOwnerIsKeptOrRefused_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<QString>("error");
        addWriterRows([](QTestData& row, Writer writer) {
            row << (writer == Writer::Append || writer == Writer::AppendSeveral ? QString("ok") : errorText(vault::Error::ForeignOwner));
        });
    }

    void foreignOwnerIsKeptOrRefused()
    {
        QFETCH(Writer, writer);
        QFETCH(QString, error);
        TempDir dir;
        const std::string name = fileOf(writer);
        dir.write(name, oldContentOf(writer));
        QCOMPARE(::chmod(dir.file(name).c_str(), 0666), 0);
        QCOMPARE(::chmod(dir.path().c_str(), 0777), 0);
        const QStringList before = dir.snapshot();
        const QString given = inChild([] {
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(2);
        },
                                      [&] { return write(writer, dir.directory()).error; });
        QCOMPARE(given, error);
        if (writer == Writer::Append || writer == Writer::AppendSeveral) {
            QVERIFY(isNewContent(writer, dir.read(name)));
            QCOMPARE(statOf(dir.file(name)).st_uid, uid_t(0));
        } else {
            QCOMPARE(dir.snapshot(), before);
        }
    }

    // A write cut short by a full disk, at any step (the new file, the backup
    // copy), leaves every byte, the mode and the owner as they were, and no
    // temporary or backup behind.
    void failedWriteLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<int>("room"); // bytes a file may hold; negative: that many fewer than the old file
        QTest::newRow("append, torn line") << Writer::Append << int(oldStore.size() + 10);
        QTest::newRow("append of several, room for one") << Writer::AppendSeveral << int(oldStore.size() + gammaRecord.size() + 10);
        QTest::newRow("edit, no room for the new store") << Writer::Edit << 10;
        QTest::newRow("remove, no room for the whole backup") << Writer::Remove << -1;
        QTest::newRow("key file, no room") << Writer::KeyFile << 10;
        QTest::newRow("registration's empty store, no room for the whole backup") << Writer::PrepareStore << -1;
    }

    void failedWriteLeavesEverythingAsItWas()
    {
        QFETCH(Writer, writer);
        QFETCH(int, room);
        TempDir dir;
        const std::string name = fileOf(writer);
        dir.write(name, oldContentOf(writer));
        QCOMPARE(::chown(dir.file(name).c_str(), nobody, nobody), 0);
        QCOMPARE(::chmod(dir.file(name).c_str(), 0640), 0);
        const QStringList before = dir.snapshot();
        const rlim_t limit = room >= 0 ? rlim_t(room) : rlim_t(oldContentOf(writer).size()) - rlim_t(-room);
        const QString given = inChild([limit] {
            const rlimit fileSize{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
        }, [&] { return write(writer, dir.directory()).error; });
        QCOMPARE(given, errorText(std::make_error_code(std::errc::file_too_large)));
        QCOMPARE(dir.snapshot(), before);
    }
};

QTEST_APPLESS_MAIN(TestWrites)
#include "test_writes.moc"
