// The audit's progress, read by a window while it runs, and its stop, set when
// the window closes: every distinct password counts once, and a stop before the
// work leaves it undone and says so.
#include "housekeeping/audit.h"

#include <QTest>

namespace {

vault::Entries entriesOf(std::initializer_list<std::array<const char*, 3>> list)
{
    vault::Entries entries;
    for (const auto& [service, login, password] : list)
        entries.push_back(vault::Pieces{vault::SecureString(service), vault::SecureString(login), vault::SecureString(password)});
    return entries;
}

} // namespace

class TestAuditProgress : public QObject {
    Q_OBJECT

private slots:
    void progressCountsAndStops_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<std::size_t>("done");
        QTest::newRow("run to the end") << false << std::size_t{3};
        QTest::newRow("stopped before") << true << std::size_t{0};
    }

    void progressCountsAndStops()
    {
        QFETCH(bool, stop);
        QFETCH(std::size_t, done);
        const vault::Entries entries =
            entriesOf({{"mail", "anna", "qwerty"}, {"bank", "anna", "qwerty"}, {"mail", "anna", "Xq7#vR2!pL9@"}, {"shop", "vera", "12345"}});
        housekeeping::Progress progress;
        progress.stop = stop;
        const housekeeping::Audit audit = housekeeping::auditEntries(entries, nullptr, &progress);
        QCOMPARE(audit.stopped, stop);
        QCOMPARE(progress.total.load(), std::size_t{3});
        QCOMPARE(progress.done.load(), done);
        // Namesakes are known before the estimates: entries 1 and 3 share service and login.
        QCOMPARE(audit.entries[0].namesakes, std::vector<std::size_t>{3});
        QCOMPARE(audit.entries[2].namesakes, std::vector<std::size_t>{1});
        QVERIFY(audit.entries[1].namesakes.empty());
    }
};

QTEST_GUILESS_MAIN(TestAuditProgress)
#include "test_audit_progress.moc"
