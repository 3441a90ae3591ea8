// The companion's audit, run as a separate program on stores and breach lists
// the test writes: the verdict on every entry in both formats, the lists and
// runs it refuses, and never a password, nor a SHA-1 of one, in what it prints.

#include "cli/cli_test.h"
#include "wording/wording.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <zxcvbn.h>

#include <cmath>
#include <map>
#include <optional>
#include <random>

namespace {

// The outcome a row expects for one entry. A default Verdict means a clean entry audited without a
// list. verdicts[i] is read for every entry, so a row needs as many verdicts as entries, in the
// same order.
struct Verdict {
    // Entry numbers counted from 1 as the report prints them, ascending and without the entry's
    // own number: with entries 1, 3 and 4 sharing a password, entry 3 holds {1, 4}.
    std::vector<int> reusedWith;
    bool weak = false;
    // Kept as text because a count in a list may have more digits than an integer type holds. No
    // value means no list was given; "0" means a list was given and the password is not in it.
    std::optional<std::string> breached; // the count printed, when a list is given
};

using Listed = std::map<std::string, std::string>; // password -> count in the list

// `password-manager-cli audit ARGUMENTS` in `dir`, the master password on standard input.
Run audit(const TempDir& dir, const QStringList& arguments, const std::string& password = master)
{
    return companion(dir, QStringList{"audit"} + arguments, password);
}

// Gives 40 upper-case hexadecimal digits. toHex writes lower case, and a list in lower case is one
// the audit refuses, so toUpper is needed for the lists built here.
std::string sha1Of(const std::string& password)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(password), QCryptographicHash::Sha1).toHex().toUpper().toStdString();
}

// Hash lines "HASH:COUNT" in order: `listed` among two thousand others.
std::vector<std::string> listLines(const Listed& listed)
{
    // The fixed seed gives the same filler passwords on each call, so two lists built in one run
    // differ only by what `listed` adds, and a failing row fails the same way again.
    std::mt19937_64 engine(42);
    std::vector<std::string> lines;
    // Filler counts run from 1 to 50 and start over, so no filler line carries a count of zero.
    for (int i = 0; i < 2000; ++i)
        lines.push_back(sha1Of("filler " + std::to_string(engine())) + ":" + std::to_string(i % 50 + 1));
    for (const auto& [password, count] : listed)
        lines.push_back(sha1Of(password) + ":" + count);
    // The audit refuses a list that is out of order where a lookup meets it. The hashes have equal
    // length and digits sort before upper-case letters in ASCII, so sorting the whole lines sorts
    // them by hash.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Ends each line with CRLF, the last one included. The size of the joined text of the first n
// lines is therefore the byte offset at which line n + 1 starts, which refusedRuns_data uses to
// predict the offsets in messages.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Whether a JSON text holds a control character inside a string, which JSON
// forbids and Qt's parser lets pass.
bool rawControlInString(const std::string& json)
{
    // A small scanner over the text. `escaped` is set only inside a string and covers one
    // following character, so in "a\"b" the middle quote does not end the string. Line breaks
    // between tokens are allowed, because inString is false there.
    bool inString = false, escaped = false;
    for (const char c : json) {
        // Tested before the escape state, so a raw control character right after a backslash is
        // caught too. Without the cast, bytes of UTF-8 text would be negative where char is signed
        // and would count as control characters.
        if (inString && static_cast<unsigned char>(c) < 0x20)
            return true;
        if (escaped)
            escaped = false;
        else if (inString && c == '\\')
            escaped = true;
        else if (c == '"')
            inString = !inString;
    }
    return false;
}

// Entropy in bits from the zxcvbn library itself, with no extra dictionary and no match details
// asked for. Expected values come from here, so the rows need no hand-written scores.
double zxcvbnBits(const std::string& password) { return ZxcvbnMatch(password.c_str(), nullptr, nullptr); }

// The text report as a person reads it: one line a finding, names kept on one line.
std::string expectedText(const std::vector<Entry>& entries, const std::vector<Verdict>& verdicts, bool withList)
{
    // Replaces each control byte with a question mark, so a login of "tab", a tab, "and" and the
    // byte 0x01 is expected as "tab?and?". UTF-8 bytes pass unchanged thanks to the cast.
    const auto oneLine = [](std::string text) {
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';
        return text;
    };
    // Each entry's lines, breach first; entries with a breach before the others.
    std::vector<std::string> breachedLines, otherLines;
    // `listed` counts entries with at least one finding, while the other three count findings. An
    // entry that is breached, reused and weak adds one to each of the four.
    int reused = 0, weak = 0, breached = 0, listed = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Verdict& verdict = verdicts[i];
        const std::string who = "Запись " + std::to_string(i + 1) + " (сервис «" + oneLine(entries[i].service) + "», логин «"
            + oneLine(entries[i].login) + "»): ";
        std::string lines;
        // The first test is needed: an optional without a value compares as different from "0", so
        // without it each entry would count as breached when no list is given.
        const bool isBreached = verdict.breached && verdict.breached != "0";
        if (isBreached) {
            const std::string& count = *verdict.breached;
            lines += who + "пароль есть в списке утечек, встречается " + count + " "
                + std::string(wording::formAfter(count, wording::timeForms)) + ".\n";
            ++breached;
        }
        if (!verdict.reusedWith.empty()) {
            std::vector<std::size_t> numbers(verdict.reusedWith.begin(), verdict.reusedWith.end());
            lines += who + "тот же пароль, что у " + (numbers.size() == 1 ? "записи " : "записей ") + wording::numberList(numbers) + ".\n";
            ++reused;
        }
        if (verdict.weak) {
            // Rounds down to tenths, so a score just under the limit is not shown as having
            // reached it: 64.97 bits gives 649 tenths, where rounding to nearest would give 650
            // and a line saying that 65 is less than 65.
            const auto tenths = static_cast<long long>(std::floor(zxcvbnBits(entries[i].password) * 10));
            lines += who + "слабый пароль: " + wording::countedTenths(tenths, wording::bitForms) + " по оценке zxcvbn, нужно не меньше 65.\n";
            ++weak;
        }
        // Must come after all three checks, since it asks whether any of them added a line.
        listed += !lines.empty();
        (isBreached ? breachedLines : otherLines).push_back(lines);
    }
    // Both groups keep the order of the entries inside them. A clean entry has put an empty string
    // into its group, which adds nothing here.
    std::string text;
    for (const auto* group : {&breachedLines, &otherLines})
        for (const std::string& lines : *group)
            text += lines;
    // The total line is printed for an empty store too. The breach count appears only with a list;
    // without one a reminder follows on the same line. The last count is fixed at 0, so a row
    // whose entries make the program count anything there will not match.
    return text + "Записей: " + std::to_string(entries.size()) + ", с находками: " + std::to_string(listed) + " ("
        + (withList ? "в утечках: " + std::to_string(breached) + ", " : "") + "повторов: " + std::to_string(reused)
        + ", слабых: " + std::to_string(weak) + ", одноименных: 0)." + (withList ? "\n" : " Утечки не проверялись (--breaches ФАЙЛ).\n");
}

// Whether `output` shows any four characters of a password in a row, or any
// twelve hexadecimal digits of its SHA-1 in either case.
std::string secretShown(const std::string& output, const std::vector<Entry>& entries)
{
    // Returns the first piece found, to be shown as the failure message, or an empty string. Since
    // four characters are enough to match, a row's services and logins must not share four in a
    // row with a password, nor may the report's own words.
    for (const Entry& entry : entries) {
        const std::string hash = sha1Of(entry.password);
        const std::string lowerHash = QByteArray::fromStdString(hash).toLower().toStdString();
        // Slides a window over each secret: "password" has five windows of four characters and a
        // 40-digit hash has 29 windows of twelve. A secret shorter than its window is searched for
        // whole, and an empty one gives an empty piece, which is skipped because it would be found
        // in any output.
        for (const auto& [secret, part] : {std::pair{entry.password, std::size_t{4}}, {hash, 12}, {lowerHash, 12}})
            for (std::size_t at = 0; at + std::min(part, secret.size()) <= secret.size(); ++at)
                if (const std::string piece = secret.substr(at, part); !piece.empty() && output.find(piece) != std::string::npos)
                    return piece;
    }
    return {};
}

// Each of these must score at least 65 bits: rows expect them not to be weak, and
// verdictOfEveryEntry compares that expectation with zxcvbn's own score. None contains a character
// that JSON escapes, so a leak would look the same in both formats.
const std::string strong1 = "Kx8#vQ2m!Lp9zR";
const std::string strong2 = "q7Wm#2xLp$9vRt4N";
const std::string strong3 = "xK9#mQ2$vL7@pR4!";

} // namespace

// Test columns and QFETCH need these types known to Qt's meta-type system. The macro specialises a
// Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<Verdict>)
Q_DECLARE_METATYPE(std::optional<Listed>)

class TestAudit : public QObject {
    Q_OBJECT
private slots:
    // Stores of known entries, with and without a breach list: each entry's
    // verdict in the text and in the JSON, the exit status, and no password.
    void verdictOfEveryEntry_data()
    {
        // The column names here must be the names that verdictOfEveryEntry fetches, since QFETCH
        // looks a column up by its variable's name at run time.
        QTest::addColumn<std::vector<Entry>>("entries");
        QTest::addColumn<std::optional<Listed>>("listed");
        QTest::addColumn<std::vector<Verdict>>("verdicts");
        const std::vector<Entry> clean = {{"mail", "me", strong1}, {"bank", "alice", strong2}};
        QTest::newRow("clean, no list") << clean << std::optional<Listed>() << std::vector<Verdict>{{}, {}};
        QTest::newRow("clean, a list without them")
            << clean << std::optional<Listed>(Listed{{"password", "5"}})
            << std::vector<Verdict>{{{}, false, "0"}, {{}, false, "0"}};
        // Two equal passwords would not show whether the program names all partners, so three are
        // used, with an unrelated entry between them to make the numbers skip.
        QTest::newRow("reused by three")
            << std::vector<Entry>{{"mail", "me", strong1}, {"bank", "alice", strong2}, {"shop", "bob", strong1},
                                  {"forum", "eve", strong1}}
            << std::optional<Listed>() << std::vector<Verdict>{{{3, 4}, false, {}}, {}, {{1, 4}, false, {}}, {{1, 3}, false, {}}};
        QTest::newRow("weak")
            << std::vector<Entry>{{"mail", "me", "password"}, {"bank", "alice", "Tr0ub4dor&3"}, {"shop", "bob", strong3}}
            << std::optional<Listed>() << std::vector<Verdict>{{{}, true, {}}, {{}, true, {}}, {}};
        // The two passwords differ only in the case of some letters, and that is enough to put the
        // first below 65 bits and the second at or above it.
        QTest::newRow("either side of 65 bits")
            << std::vector<Entry>{{"mail", "me", "xq7#pl2mzr"}, {"bank", "alice", "Xq7#pL2mZr"}}
            << std::optional<Listed>() << std::vector<Verdict>{{{}, true, {}}, {}};
        // The middle count has 24 digits after its leading zeros, too many for a 64-bit integer.
        // The report has to drop the zeros and keep the remaining digits exactly.
        QTest::newRow("breached, counts of many digits")
            << std::vector<Entry>{{"mail", "me", strong1}, {"bank", "alice", strong2}, {"shop", "bob", strong3}}
            << std::optional<Listed>(Listed{{strong1, "1"}, {strong2, "000123456789012345678901234"}, {strong3, "12"}})
            << std::vector<Verdict>{{{}, false, "1"}, {{}, false, "123456789012345678901234"}, {{}, false, "12"}};
        // Entries 1 and 3 carry all three findings at once, which fixes the order of the lines of
        // one entry, while the clean entry 2 between them adds to no count.
        QTest::newRow("reused, weak and breached at once")
            << std::vector<Entry>{{"mail", "me", "password"}, {"bank", "alice", strong1}, {"shop", "bob", "password"}}
            << std::optional<Listed>(Listed{{"password", "3861493"}})
            << std::vector<Verdict>{{{3}, true, "3861493"}, {{}, false, "0"}, {{1}, true, "3861493"}};
        QTest::newRow("an empty password") // zxcvbn gives it 0 bits
            << std::vector<Entry>{{"mail", "me", ""}, {"bank", "alice", strong2}}
            << std::optional<Listed>(Listed{{"", "5"}}) << std::vector<Verdict>{{{}, true, "5"}, {{}, false, "0"}};
        // With a list but no entries the run still succeeds with status 0, and the summary must
        // say 0 breaches rather than "not checked".
        QTest::newRow("no entries") << std::vector<Entry>{} << std::optional<Listed>(Listed{}) << std::vector<Verdict>{};
        // The text report replaces the control characters with question marks, while the JSON has
        // to give back the exact names after parsing, quotes, backslash and control characters
        // included.
        QTest::newRow("names JSON must escape")
            << std::vector<Entry>{{"quote\"d \\ back", "tab\tand\x01", strong1}, {"line\nfeed", "\x7f", strong1}}
            << std::optional<Listed>() << std::vector<Verdict>{{{2}, false, {}}, {{1}, false, {}}};
    }

    void verdictOfEveryEntry()
    {
        QFETCH(std::vector<Entry>, entries);
        QFETCH(std::optional<Listed>, listed);
        QFETCH(std::vector<Verdict>, verdicts);
        TempDir dir;
        writeStore(dir, entries);
        QStringList list;
        if (listed) {
            // Written before the snapshot below, so the list itself is covered by the check that
            // the audit changes no file.
            dir.write("breaches.txt", joined(listLines(*listed)));
            list = {"--breaches", "breaches.txt"};
        }
        const QStringList before = dir.snapshot();
        // Decides the expected exit status: 1 when any entry has a finding, 0 for a clean store. A
        // count of "0" is not a finding.
        const bool anyFinding = std::any_of(verdicts.begin(), verdicts.end(), [](const Verdict& verdict) {
            return !verdict.reusedWith.empty() || verdict.weak || (verdict.breached && verdict.breached != "0");
        });

        const Run text = audit(dir, list);
        QCOMPARE(text.status, anyFinding ? 1 : 0);
        QCOMPARE(text.out, QString::fromStdString(expectedText(entries, verdicts, listed.has_value())));
        QCOMPARE(text.err, QString());

        const Run json = audit(dir, list + QStringList{"--format", "json"});
        QCOMPARE(json.status, text.status);
        QJsonParseError error;
        // On a parse error the document is null and the report is an empty object. The next check
        // stops the test there, before the missing fields can give misleading failures.
        const QJsonObject report = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QVERIFY(!rawControlInString(json.out.toStdString()));
        const QJsonArray reported = report["entries"].toArray();
        QCOMPARE(reported.size(), qsizetype(entries.size()));
        int reused = 0, weak = 0, breached = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const QJsonObject entry = reported[qsizetype(i)].toObject();
            const Verdict& verdict = verdicts[i];
            // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the
            // whole list makes an extra key fail as well as a missing one.
            QCOMPARE(entry.keys(), (QStringList{"breached", "entropy_bits", "login", "number", "reused_with", "service", "weak"}));
            QCOMPARE(entry["number"].toInt(), int(i + 1));
            QCOMPARE(entry["service"].toString().toStdString(), entries[i].service);
            QCOMPARE(entry["login"].toString().toStdString(), entries[i].login);
            QVariantList numbers;
            for (const int number : verdict.reusedWith)
                numbers << number;
            QCOMPARE(entry["reused_with"].toArray().toVariantList(), numbers);
            // QCOMPARE on doubles allows a relative difference of about 1e-12, so the JSON must
            // carry nearly the full precision of the score, unlike the tenths in the text report.
            QCOMPARE(entry["entropy_bits"].toDouble(), zxcvbnBits(entries[i].password));
            QCOMPARE(entry["weak"].toBool(), verdict.weak);
            // Checks the row and not the program: if an update of zxcvbn moves a password across
            // the limit, this line tells that the expectation is out of date.
            QCOMPARE(verdict.weak, zxcvbnBits(entries[i].password) < 65);
            // Compared as doubles because a 24-digit count fits no integer type; the exact digits
            // are checked in the text report.
            if (verdict.breached)
                QCOMPARE(entry["breached"].toDouble(), std::stod(*verdict.breached));
            else
                QVERIFY(entry["breached"].isNull());
            reused += !verdict.reusedWith.empty();
            weak += verdict.weak;
            breached += verdict.breached && verdict.breached != "0";
        }
        const QJsonObject summary = report["summary"].toObject();
        QCOMPARE(summary["entries"].toInt(), int(entries.size()));
        QCOMPARE(summary["reused"].toInt(), reused);
        QCOMPARE(summary["weak"].toInt(), weak);
        QCOMPARE(summary["breached"].isNull(), !listed);
        // toInt returns its default for null, so -1 stands for "no list was given" and stays
        // distinct from a checked store with 0 breaches.
        QCOMPARE(summary["breached"].toInt(-1), listed ? breached : -1);
        QCOMPARE(json.err, QString());

        // Both formats and both streams are searched, so a password in an error or a warning is
        // caught as well.
        for (const Run* run : {&text, &json})
            for (const QString* output : {&run->out, &run->err}) {
                const std::string shown = secretShown(output->toStdString(), entries);
                QVERIFY2(shown.empty(), shown.c_str());
            }
        QCOMPARE(dir.snapshot(), before);
    }

    // Runs that end before any report: the status, the message, nothing on
    // stdout, no password anywhere, and no file changed.
    void refusedRuns_data()
    {
        // The expected statuses tell three causes apart: 3 for a refused master password, 2 for
        // wrong arguments, and 4 for a list that cannot be read or has the wrong form.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::string>("list");      // written as list.txt
        QTest::addColumn<std::string>("password");  // the master password typed
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Only the two thousand filler lines, a valid list that the rows below damage in one way
        // each.
        const std::string good = joined(listLines({}));
        const QStringList withList = {"--breaches", "list.txt"};
        QTest::newRow("wrong master password") << withList << good << std::string("Master#2") << 3
                                               << QString::fromUtf8("Неверный мастер-пароль!");
        QTest::newRow("unknown format") << QStringList{"--format", "xml"} << good << master << 2
                                        << QString::fromUtf8("Укажите --format text или --format json.");
        QTest::newRow("missing list") << QStringList{"--breaches", "missing.txt"} << good << master << 4
                                      << QString::fromUtf8("Не удалось прочитать файл missing.txt: файл не найден.");
        QTest::newRow("empty list") << withList << std::string() << master << 4
                                    << QString::fromUtf8("Файл list.txt пуст: в списке утечек нет ни одного хэша.");
        QTest::newRow("NTLM hashes") << withList << std::string(32, 'A') + ":3\r\n" << master << 4
                                     << QString::fromUtf8("строка с байта 0: хэш из 32 шестнадцатеричных цифр, а не из 40.");
        QTest::newRow("lower case") << withList << QByteArray::fromStdString(good).toLower().toStdString() << master << 4
                                    << QString::fromUtf8("строка с байта 0: строчные буквы в хэше.");
        // The stray line starts right after the valid text, so its offset equals the size of that
        // text. Its hash place starts with "t", and it must be reported although it is the last
        // line.
        QTest::newRow("a stray line at the end") << withList << good + "total: 2000\r\n" << master << 4
                                                 << QString::fromUtf8("строка с байта %1: «t» на месте цифры хэша.").arg(good.size());
        // Where the hash of a password belongs, a line out of order: the lookup meets it.
        std::vector<std::string> lines = listLines({{strong1, "7"}});
        // The search compares the whole line with its count, so it finds exactly the line that was
        // added. Forty zeros sort below the hash before it, which breaks the order at this one
        // place; the expected offset is the length of the lines in front of it.
        const auto at = std::find(lines.begin(), lines.end(), sha1Of(strong1) + ":7");
        *at = std::string(40, '0') + ":7";
        QTest::newRow("out of order where a lookup meets it")
            << withList << joined(lines) << master << 4
            << QString::fromUtf8("строка с байта %1: хэш не по порядку").arg(joined({lines.begin(), at}).size());
    }

    void refusedRuns()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::string, list);
        QFETCH(std::string, password);
        QFETCH(int, status);
        QFETCH(QString, message);
        TempDir dir;
        // strong1 has to be in the store: the row with the line out of order relies on the audit
        // looking up that very hash.
        const std::vector<Entry> entries = {{"mail", "me", strong1}, {"bank", "alice", "password"}};
        writeStore(dir, entries);
        // Written for every row, even where the arguments do not name it, so each row starts from
        // the same set of files.
        dir.write("list.txt", list);
        const QStringList before = dir.snapshot();
        const Run run = audit(dir, arguments, password);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        // Messages about a bad list line are a likely place for a hash to slip out, so standard
        // error is searched for pieces of passwords and hashes as well.
        QVERIFY2(secretShown(run.err.toStdString(), entries).empty(), qPrintable(run.err));
        QCOMPARE(dir.snapshot(), before);
    }
};

// Runs the slots without a graphical session and pairs each test with its _data slot by name. The
// class is defined in a .cpp file, so the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestAudit)
#include "test_audit.moc"
