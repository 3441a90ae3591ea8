// A file of secrets read whole into one wiped buffer of its size, and refused
// when it changes size while it is read.

#include "files/errors.h"
#include "files/file_access.h"
#include "support/temp_dir.h"

#include <QTest>

#include <fcntl.h>

class TestSecretFile : public QObject {
    Q_OBJECT
private slots:
    // One buffer, as large as the file: a buffer grown by appends would be larger
    // (and would have left its smaller copies in freed memory).
    void readsTheFileIntoOneBufferOfItsSize()
    {
        TempDir dir;
        std::string text;
        for (int row = 0; text.size() < 100'000; ++row)
            text += "mail" + std::to_string(row) + ",me,pw-" + std::to_string(row * 7919) + "\n";
        dir.write("in.csv", text);
        vault::SecureString content;
        QCOMPARE(vault::readSecretFile(dir.directory(), "in.csv", text.size(), content), std::error_code());
        QVERIFY(std::string_view(content) == text);
        QCOMPARE(content.capacity(), text.size());
        QCOMPARE(vault::readSecretFile(dir.directory(), "in.csv", text.size() - 1, content),
                 std::make_error_code(std::errc::file_too_large));
        QVERIFY(content.empty());
    }

    // The size the file had when it was opened against what it holds when read.
    void fileThatChangedSizeIsRefused_data()
    {
        QTest::addColumn<int>("sizeWhenOpened");
        QTest::addColumn<bool>("refused");
        QTest::newRow("unchanged") << 10 << false;
        QTest::newRow("grown since") << 9 << true;
        QTest::newRow("shrunk since") << 11 << true;
        QTest::newRow("grown from nothing") << 0 << true;
    }

    void fileThatChangedSizeIsRefused()
    {
        QFETCH(int, sizeWhenOpened);
        QFETCH(bool, refused);
        TempDir dir;
        dir.write("in.csv", "0123456789");
        const vault::Descriptor file(::open(dir.file("in.csv").c_str(), O_RDONLY | O_CLOEXEC));
        vault::SecureString content;
        const std::error_code error = vault::readWhole(file.get(), std::size_t(sizeWhenOpened), content);
        QCOMPARE(error, refused ? make_error_code(vault::Error::FileChanged) : std::error_code());
        QCOMPARE(std::string(content), refused ? std::string() : std::string("0123456789"));
    }
};

QTEST_APPLESS_MAIN(TestSecretFile)
#include "test_secret_file.moc"
