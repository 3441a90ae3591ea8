/*
 * Checks how a master password becomes a key file and how a typed password is checked against it.
 * Fixed answers pin the derivation first, so that the later tests can derive keys themselves and
 * compare. The other tests each work in a temporary directory of their own, where they create or
 * write the file "Key" and then look at its bytes, its mode, its backups or the outcome of
 * checkMaster. The last one makes a write fail in a child process and examines what is left.
 */
#include "support/raw_sealer.h"
#include "support/temp_dir.h"
#include "support/test_text.h"
#include "vault/key_file.h"
#include "vault/process.h"

#include <QRegularExpression>
#include <QTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Outcome = vault::MasterCheck::Outcome;
// Lets Qt keep an Outcome in a QVariant, which addColumn and QFETCH need for the "expected"
// column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Outcome)

namespace {

// "Passw0rd!" with the salt "abc123|^".
const std::string knownVerifier = "bbc27878816b37210a44e46389af81506130c669e67cdf459781dff9abd0c01c";
// The layout is 64 hex digits, one LF, then the salt up to the end of the file with no LF after
// it.
const std::string knownKeyFile = knownVerifier + "\nabc123|^";

} // namespace

class TestKeyFile : public QObject {
    Q_OBJECT
private slots:
    // Literal answers are needed here: a test that only writes and reads back would still pass if
    // both sides changed together, while existing key files stopped opening.
    void knownAnswers()
    {
        const vault::VaultKey key = vault::deriveKey("Passw0rd!", "abc123|^");
        QCOMPARE(hexOf({reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size()}), std::string("98c2ffa251400419c325c972709338ba69be1fe815480842612226c45f07fe78"));
        QCOMPARE(vault::makeVerifier(key), knownVerifier);
        QCOMPARE(vault::makeVerifier(vault::deriveKey("", std::string(40, 'a'))),
                 std::string("ceacff79eec9294aac6d2b0f0a6571b20755dbc21ecf2a69cca09fb8b3490fdb"));
        // The raw sealer's key files, which other suites write, agree with these answers.
        QCOMPARE(keyFileText("Passw0rd!", "abc123|^"), knownKeyFile);
    }

    void createdKeyFileIsExactAndPrivate()
    {
        TempDir dir;
        const vault::KeyFileWrite first = vault::createKeyFile(dir.directory(), "Passw0rd!");
        QVERIFY(!first.error);
        QVERIFY(!first.backup);
        const std::string content = dir.read("Key");
        // 64 digits, the LF and a salt of 40 to 100 characters make 105 to 165 bytes.
        QVERIFY(content.size() >= 105 && content.size() <= 165);
        QCOMPARE(content[64], '\n');
        QVERIFY(content.back() != '\n');
        const std::string verifier = content.substr(0, 64);
        QCOMPARE(verifier.find_first_not_of("0123456789abcdef"), std::string::npos);
        // Offset 65 skips the digits and the LF. Deriving again from the stored salt shows that
        // the verifier and the salt in the file belong together.
        QCOMPARE(vault::makeVerifier(vault::deriveKey("Passw0rd!", content.substr(65))), verifier);
        QCOMPARE(dir.mode("Key"), 0600u);

        // A second registration with the same password draws a new salt, and keeps
        // the first key file as a private backup named for the moment it was made.
        const vault::KeyFileWrite second = vault::createKeyFile(dir.directory(), "Passw0rd!");
        QVERIFY(!second.error);
        QVERIFY(dir.read("Key") != content);
        QVERIFY(second.backup);
        QVERIFY2(QRegularExpression("^Key\\.backup-\\d{8}-\\d{6}$").match(QString::fromStdString(*second.backup)).hasMatch(),
                 second.backup->c_str());
        QCOMPARE(dir.read(*second.backup), content);
        QCOMPARE(dir.mode(*second.backup), 0600u);

        // A third in the same second never overwrites the earlier backup.
        const std::string secondContent = dir.read("Key");
        const vault::KeyFileWrite third = vault::createKeyFile(dir.directory(), "Passw0rd!");
        QVERIFY(!third.error);
        // Only a different name is asked for, not its form, so the test holds even if the clock
        // has moved on to the next second in between.
        QVERIFY(third.backup && *third.backup != *second.backup);
        QCOMPARE(dir.read(*third.backup), secondContent);
        QCOMPARE(dir.read(*second.backup), content);
    }

    void checkMaster_data()
    {
        // Tells a missing file from an empty one, which the bytes alone could not.
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("keyFile");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<Outcome>("expected");
        const QByteArray good = QByteArray::fromStdString(knownKeyFile);
        QByteArray upper = good;
        // Stops at 64 so that the salt keeps its case. Only the digits a to f change, and the
        // mismatch then comes from the verifier's spelling alone.
        for (int i = 0; i < 64; ++i)
            upper[i] = QChar::fromLatin1(upper[i]).toUpper().toLatin1();
        QTest::newRow("right password") << true << good << QByteArray("Passw0rd!") << Outcome::Match;
        QTest::newRow("other case") << true << good << QByteArray("passw0rd!") << Outcome::Mismatch;
        QTest::newRow("empty password") << true << good << QByteArray() << Outcome::Mismatch;
        // The added LF must not count as part of the salt, or another key would be derived and the
        // right password refused.
        QTest::newRow("final LF added") << true << good + "\n" << QByteArray("Passw0rd!") << Outcome::Match;
        QTest::newRow("upper-case verifier") << true << upper << QByteArray("Passw0rd!") << Outcome::Mismatch;
        // The LF is there, so the file can be split and counts as readable, but its first line has
        // 65 characters and equals no verifier.
        QTest::newRow("space before LF") << true << QByteArray::fromStdString(knownVerifier + " \nabc123|^")
                                         << QByteArray("Passw0rd!") << Outcome::Mismatch;
        QTest::newRow("no LF") << true << QByteArray::fromStdString(knownVerifier) << QByteArray("Passw0rd!")
                               << Outcome::KeyFileUnreadable;
        QTest::newRow("empty file") << true << QByteArray() << QByteArray("Passw0rd!") << Outcome::KeyFileUnreadable;
        QTest::newRow("missing file") << false << QByteArray() << QByteArray("Passw0rd!") << Outcome::KeyFileUnreadable;
    }

    void checkMaster()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, keyFile);
        QFETCH(QByteArray, typed);
        QFETCH(Outcome, expected);
        TempDir dir;
        if (present)
            dir.write("Key", keyFile.toStdString());
        const vault::MasterCheck check = vault::checkMaster(dir.directory(), typed.toStdString());
        QCOMPARE(check.outcome, expected);
        // A match must also hand over the derived key itself. In the other rows the key is not
        // looked at.
        if (expected == Outcome::Match)
            QCOMPARE(check.key.value().bytes, vault::deriveKey("Passw0rd!", "abc123|^").bytes);
    }

    void keyFileThatIsNotARegularFileIsUnreadable()
    {
        TempDir dir;
        // /dev/zero has neither an end nor an LF, so reading through the link until either one
        // came would not return.
        std::filesystem::create_symlink("/dev/zero", dir.file("Key"));
        QCOMPARE(vault::checkMaster(dir.directory(), "x").outcome, Outcome::KeyFileUnreadable);
    }

    // A registration that cannot finish writing leaves the old key file whole.
    void failedWriteKeepsTheOldKeyFile()
    {
        TempDir dir;
        dir.write("Key", knownKeyFile);
        // The size limit and the signal handling are changed in a child only, since they apply to
        // a whole process and would affect the tests' own writes.
        const pid_t child = ::fork();
        if (child == 0) {
            if (vault::protectProcess()) // the program's own guard against SIGXFSZ
                ::_exit(2);
            // A created key file has at least 105 bytes, so 100 is too few whatever salt length is
            // drawn.
            const rlimit limit{100, 100}; // less than any key file
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const vault::KeyFileWrite written = vault::createKeyFile(dir.directory(), "NewPassw0rd!");
            ::_exit(written.error == std::errc::file_too_large ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // Fails if a signal ended the child, as SIGXFSZ does by default. Exit code 2 means the
        // guard could not be set up, 1 that the write gave another result than file_too_large.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0); // the failure was reported
        QCOMPARE(dir.read("Key"), knownKeyFile);
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            QVERIFY2(entry.path().filename().string().find(".tmp-") == std::string::npos, "a temporary is left");
    }
};

QTEST_APPLESS_MAIN(TestKeyFile)
#include "test_key_file.moc"
