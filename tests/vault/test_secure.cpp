// Secrets in memory: wiped copies, and a process that cannot be dumped.

#include "vault/process.h"
#include "vault/secure.h"

#include <QTest>

#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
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
