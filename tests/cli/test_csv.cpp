// The companion's CSV reading on its own: rows, their line numbers, and the
// entries an import takes from them.

#include "cli/csv.h"
#include "cli/import_csv.h"

#include <QTest>

namespace {

// The first line of every accepted entry and of every refused row, in file order.
struct Lines {
    QList<int> accepted;
    QList<int> refused;
};

Lines importedLines(const QByteArray& csv)
{
    std::vector<cli::CsvRow> rows;
    cli::CsvError error;
    Lines lines;
    if (!cli::parseCsv(csv.toStdString(), rows, error)) {
        qWarning("unexpected CSV error on line %zu: %s", error.line, error.reason.c_str());
        return lines;
    }
    const cli::CsvImport import = cli::importRows(rows);
    for (const auto& entry : import.accepted)
        lines.accepted.append(int(entry.line));
    for (const auto& row : import.refused)
        lines.refused.append(int(row.line));
    return lines;
}

} // namespace

class TestCsv : public QObject {
    Q_OBJECT
private slots:
    // A quoted field may span lines: each row after it is still told by the line
    // it starts on, with LF or CR LF, also inside the quotes.
    void rowsAfterAFieldSpanningLinesKeepTheirLines_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QList<int>>("accepted");
        QTest::addColumn<QList<int>>("refused");
        const QByteArray rows = "name,username,password\n"
                                "mail,me,\"two\nlines\"\n"  // lines 2-3
                                ",me,pw\n"                  // line 4: no service
                                "bank,\"a\n\nb\",pw\n"      // lines 5-7
                                "shop,,pw\n"                // line 8: no login
                                "\"multi\nline\",me,pw\n"   // lines 9-10
                                "last,me,pw\n";             // line 11
        QTest::newRow("LF") << rows << QList<int>{2, 5, 9, 11} << QList<int>{4, 8};
        QByteArray crlf = rows;
        crlf.replace("\n", "\r\n");
        QTest::newRow("CR LF") << crlf << QList<int>{2, 5, 9, 11} << QList<int>{4, 8};
        QTest::newRow("blank line after the field") << QByteArray("name,username,password\n"
                                                                  "mail,me,\"a\nb\"\n"
                                                                  "\n"
                                                                  ",me,pw\n")
                                                    << QList<int>{2} << QList<int>{5};
    }

    void rowsAfterAFieldSpanningLinesKeepTheirLines()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QList<int>, accepted);
        QFETCH(QList<int>, refused);
        const Lines lines = importedLines(csv);
        QCOMPARE(lines.accepted, accepted);
        QCOMPARE(lines.refused, refused);
    }

    // How a text ends: a CR at the very end ends the last row as a line break
    // does (a CR LF cut short), never a field; a comma at the very end opens one
    // last, empty field, as it does before a line break. A CR anywhere else, even
    // just before a comma, is a byte of its field.
    void endOfTheText_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("lastRow");
        const QByteArray header = "name,username,password\r\n";
        QTest::newRow("CR at the very end") << header + "mail,me,pw\r" << QStringList{"mail", "me", "pw"};
        QTest::newRow("CR at the very end, after quotes") << header + "mail,me,\"pw\"\r" << QStringList{"mail", "me", "pw"};
        QTest::newRow("CR inside a field stays") << header + "mail,me,p\rw" << QStringList{"mail", "me", "p\rw"};
        QTest::newRow("CR just before a comma stays") << header + "mail,me\r,pw" << QStringList{"mail", "me\r", "pw"};
        QTest::newRow("CR just before a comma, then CR LF") << header + "mail\r,me,pw\r\n"
                                                            << QStringList{"mail\r", "me", "pw"};
        QTest::newRow("comma at the very end") << header + "mail,me,pw," << QStringList{"mail", "me", "pw", ""};
        QTest::newRow("comma before CR LF") << header + "mail,me,pw,\r\n" << QStringList{"mail", "me", "pw", ""};
        QTest::newRow("comma, then CR at the very end") << header + "mail,me,pw,\r" << QStringList{"mail", "me", "pw", ""};
    }

    void endOfTheText()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, lastRow);
        std::vector<cli::CsvRow> rows;
        cli::CsvError error;
        QVERIFY2(cli::parseCsv(csv.toStdString(), rows, error), error.reason.c_str());
        QCOMPARE(rows.size(), std::size_t{2});
        QStringList fields;
        for (const vault::SecureString& field : rows.back().fields)
            fields << QString::fromStdString(std::string(field));
        QCOMPARE(fields, lastRow);
    }

    // Room is made ahead from counts of the text, which may run far too high:
    // what is reserved stays small where the rows are few and narrow.
    void overcountedTextReservesLittle_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("rowCount");
        constexpr int many = 1 << 20;
        QTest::newRow("line feeds alone") << QByteArray(many, '\n') << 0;
        QTest::newRow("commas inside a quoted header")
            << "\"" + QByteArray(many, ',') + "\",username,password\nmail,me,pw\n" << 2;
        QTest::newRow("a field spanning many lines")
            << "name,username,password\nmail,me,\"" + QByteArray(many, '\n') + "\"\n" << 2;
    }

    void overcountedTextReservesLittle()
    {
        QFETCH(QByteArray, csv);
        QFETCH(int, rowCount);
        std::vector<cli::CsvRow> rows;
        cli::CsvError error;
        QVERIFY(cli::parseCsv(std::string_view(csv.constData(), std::size_t(csv.size())), rows, error));
        QCOMPARE(int(rows.size()), rowCount);
        constexpr std::size_t small = 1 << 16;
        QVERIFY2(rows.capacity() < small, qPrintable(QString::number(rows.capacity())));
        for (const cli::CsvRow& row : rows)
            QVERIFY2(row.fields.capacity() < small, qPrintable(QString::number(row.fields.capacity())));
    }
};

QTEST_APPLESS_MAIN(TestCsv)
#include "test_csv.moc"
