// Secrets in memory: wiped copies, and a process that cannot be dumped.

#include "files/secure.h"
#include "support/memory_flags.h"
#include "vault/process.h"

#include <QProcess>
#include <QTest>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <utility>
#include <new>
#include <string_view>

namespace {

constexpr std::string_view secret = "Master#1";

// Whether the bytes an object occupied still hold the secret, or all of it but
// its first character (which a moved-from string overwrites with its terminator).
bool holdsSecret(const unsigned char* storage, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(storage), size);
    return bytes.find(secret.substr(1)) != std::string_view::npos;
}

bool hasFlag(const void* address, const char* flag)
{
    const std::vector<std::string> flags = memoryFlags(address);
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

QString flagsText(const void* address)
{
    QStringList flags;
    for (const std::string& flag : memoryFlags(address))
        flags << QString::fromStdString(flag);
    return flags.join(' ');
}

// Whether this process may lock a page: where it may not, a secret's page is not
// locked either. Judged by the page's flags, since AddressSanitizer makes mlock a
// no-op that reports success.
bool mayLockMemory()
{
    static char page[1];
    if (::mlock(page, sizeof page) != 0)
        return false;
    const bool locked = hasFlag(page, "lo");
    ::munlock(page, sizeof page);
    return locked;
}

} // namespace

class TestSecure : public QObject {
    Q_OBJECT
private slots:
    // A short secret lives inside the string object, where no allocator sees it.
    void destroyedShortStringHoldsNoSecret_data()
    {
        QTest::addColumn<bool>("movedFrom");
        QTest::newRow("destroyed") << false;
        QTest::newRow("moved from, then destroyed") << true;
    }

    void destroyedShortStringHoldsNoSecret()
    {
        QFETCH(bool, movedFrom);
        alignas(vault::SecureString) unsigned char storage[sizeof(vault::SecureString)];
        auto* text = new (storage) vault::SecureString(secret.data(), secret.size());
        QVERIFY(holdsSecret(storage, sizeof storage)); // the probe sees a secret where there is one
        if (movedFrom) {
            vault::SecureString taken = std::move(*text);
            QCOMPARE(std::string_view(taken.data(), taken.size()), secret);
        }
        text->~SecureString();
        QVERIFY(!holdsSecret(storage, sizeof storage));
    }

    // The key and decoded secrets sit in pages left out of core dumps, and locked
    // in memory where the system allows it: a secret that fits in one page as well
    // as one that spans several.
    void secretPagesAreLockedAndLeftOutOfDumps()
    {
        const bool locking = mayLockMemory();
        const auto check = [locking](const char* what, const void* secret) {
            const QString flags = what + (": " + flagsText(secret));
            QVERIFY2(hasFlag(secret, "dd"), qPrintable(flags));
            QVERIFY2(!locking || hasFlag(secret, "lo"), qPrintable(flags));
        };
        // Each is judged before the next is made, which could share its page.
        const vault::SecureString shortText(40, 'x'); // on the heap, beyond the string's own buffer
        check("short secret string", shortText.data());
        const auto key = std::make_unique<vault::VaultKey>();
        check("vault key", key->bytes.data());
        const vault::SecureBytes bytes(3 * 4096, 0x5a);
        check("secret bytes", bytes.data() + bytes.size() / 2);
        const vault::SecureString text(5000, 'x');
        check("long secret string", text.data() + text.size() / 2);
    }

    // Keys have a page of their own, locked at the start: a store large enough to
    // use up the memory-lock limit leaves a key made afterwards locked all the same,
    // and a limit too small for even that page is reported. Run as another user,
    // since root locks whatever it likes.
    void keyPageOutlastsTheLockLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("keyLocked");
        QTest::newRow("limit used up by secrets") << 256 * 1024 << true;
        QTest::newRow("no locking allowed") << 0 << false;
    }

    void keyPageOutlastsTheLockLimit()
    {
        QFETCH(int, limit);
        QFETCH(bool, keyLocked);
        if (!mayLockMemory())
            QSKIP("mlock locks nothing in this build (a sanitizer's no-op)");
        QProcess probe;
        probe.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", KEY_PAGE_PROBE, QString::number(limit)});
        QVERIFY(probe.waitForFinished(60'000));
        QCOMPARE(probe.exitCode(), 0);
        const QStringList lines = QString::fromLatin1(probe.readAllStandardOutput()).split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QString(keyLocked ? "key page refused: no" : "key page refused: yes"));
        const QStringList keyFlags = lines[1].split(' ');
        QVERIFY2(keyFlags.contains("dd"), qPrintable(lines[1]));
        QVERIFY2(keyFlags.contains("lo") == keyLocked, qPrintable(lines[1]));
        QVERIFY2(!lines[2].split(' ').contains("lo"), qPrintable(lines[2])); // the limit was indeed used up
    }

    void processIsProtected()
    {
        QVERIFY(!vault::protectProcess());
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
        rlimit core {};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &core), 0);
        QCOMPARE(core.rlim_cur, rlim_t{0});
        struct sigaction action {};
        QCOMPARE(::sigaction(SIGXFSZ, nullptr, &action), 0);
        QVERIFY(action.sa_handler == SIG_IGN);
    }
};

QTEST_APPLESS_MAIN(TestSecure)
#include "test_secure.moc"
