/*
 * Checks how the agreement file is judged, read and written: acceptance() passes strings straight
 * to isAccepted, while reading() and writing() work on a user_agreement file in a temporary
 * directory of their own. Qt Test runs each _data slot first and then calls its partner once per
 * row. Expected texts are built from the vault constants, so a change of wording there needs no
 * change here.
 */
#include "support/temp_dir.h"
#include "vault/agreement_file.h"

#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <string>

using vault::AgreementState;
// Lets addColumn and QFETCH carry the enum as a table column; it has to stand at global scope.
Q_DECLARE_METATYPE(AgreementState)

namespace {

const std::string line(vault::acceptanceLine);
const std::string disclaimer(vault::disclaimerFileText);

} // namespace

class TestAgreementFile : public QObject {
    Q_OBJECT
private slots:
    // Only the last line decides, whatever ends the lines before it.
    void acceptance_data()
    {
        QTest::addColumn<std::string>("content");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << std::string() << false;
        QTest::newRow("line alone") << line << true;
        QTest::newRow("whole file") << disclaimer + line << true;
        // A final LF starts a new, empty last line, so the acceptance must be the very end of the
        // content.
        QTest::newRow("line then LF") << line + "\n" << false;
        QTest::newRow("line then space") << line + " " << false;
        QTest::newRow("refusal") << std::string(vault::refusalLine) << false;
        QTest::newRow("CR LF before") << "x\r\n" + line << true;
        QTest::newRow("lone CR before") << "x\r" + line << true;
        QTest::newRow("line then CR") << line + "\r" << false;
        // A mark at the very start of the content is passed over; in the next row it opens the
        // second line, counts as part of it and spoils the match.
        QTest::newRow("byte-order mark, line alone") << "\xEF\xBB\xBF" + line << true;
        QTest::newRow("byte-order mark inside the line") << "x\n\xEF\xBB\xBF" + line << false;
        // From here on the last line matches, yet invalid UTF-8 anywhere before it refuses the
        // whole content.
        QTest::newRow("not UTF-8 before") << "\xff\xfe\n" + line << false;
        QTest::newRow("overlong slash before") << "\xC0\xAF\n" + line << false;
        QTest::newRow("surrogate before") << "\xED\xA0\x80\n" + line << false;
    }

    void acceptance()
    {
        QFETCH(std::string, content);
        QFETCH(bool, accepted);
        QCOMPARE(vault::isAccepted(content), accepted);
    }

    void reading_data()
    {
        QTest::addColumn<std::string>("content"); // "<dir>" makes a directory, "<none>" nothing
        QTest::addColumn<AgreementState>("state");
        QTest::newRow("missing") << std::string("<none>") << AgreementState::Missing;
        QTest::newRow("accepted") << disclaimer + line << AgreementState::Accepted;
        QTest::newRow("unanswered") << disclaimer << AgreementState::NotAccepted;
        // Bigger than anything the program writes: not read, and so asked again.
        QTest::newRow("oversized, ending accepted") << std::string(1 << 20, '\n') + line << AgreementState::NotAccepted;
        QTest::newRow("directory") << std::string("<dir>") << AgreementState::Unreadable;
    }

    void reading()
    {
        QFETCH(std::string, content);
        QFETCH(AgreementState, state);
        TempDir dir;
        // The two markers must be caught before the write, or they would become file content.
        if (content == "<dir>")
            std::filesystem::create_directory(dir.file("user_agreement"));
        else if (content != "<none>")
            dir.write("user_agreement", content);
        std::error_code error;
        QCOMPARE(vault::readAgreement(dir.directory(), error), state);
        if (state == AgreementState::Unreadable)
            QVERIFY(error);
    }

    // The verdict is added to what the file holds; the disclaimer replaces it whole.
    void writing()
    {
        TempDir dir;
        // Starts from a refused file, so a disclaimer that was appended instead of replacing would
        // show up in the comparison.
        dir.write("user_agreement", disclaimer + std::string(vault::refusalLine));
        QVERIFY(!vault::writeDisclaimer(dir.directory()));
        QCOMPARE(dir.read("user_agreement"), disclaimer);
        QCOMPARE(dir.mode("user_agreement"), 0644u);
        QVERIFY(!vault::appendVerdict(dir.directory(), true));
        QCOMPARE(dir.read("user_agreement"), disclaimer + line);
        // With no file left, appendVerdict has to create one, holding the verdict alone without
        // the disclaimer.
        std::filesystem::remove(dir.file("user_agreement"));
        QVERIFY(!vault::appendVerdict(dir.directory(), false));
        QCOMPARE(dir.read("user_agreement"), std::string(vault::refusalLine));
    }
};

QTEST_APPLESS_MAIN(TestAgreementFile)
#include "test_agreement_file.moc"
