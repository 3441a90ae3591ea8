// Secrets in memory: wiped copies, and a process that cannot be dumped.

#include "vault/process.h"
#include "vault/secure.h"

#include <QFile>
#include <QRegularExpression>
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

// The VmFlags of the memory area of this process that holds `address`, from
// /proc/self/smaps ("dd": left out of core dumps, "lo": locked in memory).
QStringList memoryFlags(const void* address)
{
    QFile smaps("/proc/self/smaps");
    if (!smaps.open(QIODevice::ReadOnly))
        return {"<no smaps>"};
    const auto at = reinterpret_cast<quintptr>(address);
    const QRegularExpression area("^([0-9a-f]+)-([0-9a-f]+) ");
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QRegularExpressionMatch match = area.match(QString::fromLatin1(line));
        if (match.hasMatch())
            inside = match.captured(1).toULongLong(nullptr, 16) <= at && at < match.captured(2).toULongLong(nullptr, 16);
        else if (inside && line.startsWith("VmFlags:"))
            return QString::fromLatin1(line.mid(8)).split(' ', Qt::SkipEmptyParts);
    }
    return {"<no area>"};
}

// Whether this process may lock a page: where it may not, a secret's page is not
// locked either. Judged by the page's flags, since AddressSanitizer makes mlock a
// no-op that reports success.
bool mayLockMemory()
{
    static char page[1];
    if (::mlock(page, sizeof page) != 0)
        return false;
    const bool locked = memoryFlags(page).contains("lo");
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
    // in memory where the system allows it.
    void secretPagesAreLockedAndLeftOutOfDumps()
    {
        const auto key = std::make_unique<vault::VaultKey>();
        const vault::SecureBytes bytes(3 * 4096, 0x5a);
        const vault::SecureString text(5000, 'x');
        const bool locking = mayLockMemory();
        for (const auto& [what, secret] : {std::pair<const char*, const void*>{"vault key", key->bytes.data()},
                                           {"secret bytes", bytes.data() + bytes.size() / 2},
                                           {"long secret string", text.data() + text.size() / 2}}) {
            const QStringList flags = memoryFlags(secret);
            QVERIFY2(flags.contains("dd"), qPrintable(what + (": " + flags.join(' '))));
            QVERIFY2(!locking || flags.contains("lo"), qPrintable(what + (": " + flags.join(' '))));
        }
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
