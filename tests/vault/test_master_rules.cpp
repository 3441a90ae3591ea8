// The master-password rules on UTF-8 text: the first rule broken, in the
// registration window's order, and its messages in the window's own words.

#include "vault/master_rules.h"

#include <QStringList>
#include <QTest>

#include <string>

namespace {

// A verdict's messages, each as its lines joined by "/".
QStringList linesOf(std::span<const vault::RuleMessage> messages)
{
    // The list keeps the order of the span, and an empty span gives an empty list, which is what
    // the rows for an accepted password expect.
    QStringList lines;
    for (const vault::RuleMessage& message : messages) {
        QString text = QString::fromUtf8(message.firstLine.data(), qsizetype(message.firstLine.size()));
        // A one-line message gets no slash, so a row whose text has none also checks that the
        // second line is empty.
        if (!message.secondLine.empty())
            text += "/" + QString::fromUtf8(message.secondLine.data(), qsizetype(message.secondLine.size()));
        lines << text;
    }
    return lines;
}

// Expected texts take the same UTF-8 conversion as the messages in linesOf, so both sides of a
// comparison are decoded alike.
QString u(const char* text) { return QString::fromUtf8(text); }

} // namespace

// Registers the types with Qt's metatype system, through which the data tables below store their
// column values. The macro has to stand outside the namespaces.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(vault::MasterVerdict)
Q_DECLARE_METATYPE(vault::UserName)

class TestMasterRules : public QObject {
    Q_OBJECT
private slots:
    // One row for each verdict, in rule order, and rows where a rule about the
    // name meets another: the name's rules follow the one about spaces and
    // apply only to equal ASCII passwords.
    void verdictsAndTheirMessages_data()
    {
        using vault::MasterVerdict;
        using enum vault::UserName;
        // Qt Test runs this slot before the test of the same name, then runs that test once for
        // each row. A row's values must follow the columns in number, order and exact type, which
        // is why the literals are wrapped in std::string.
        QTest::addColumn<vault::UserName>("name");
        QTest::addColumn<std::string>("first");
        QTest::addColumn<std::string>("second");
        QTest::addColumn<MasterVerdict>("verdict");
        QTest::addColumn<QStringList>("messages");
        // Six two-byte letters and three ASCII characters make 9 characters or 15 bytes, so the
        // password is long enough by either count and is refused for its letters alone.
        const std::string cyrillic = "пароль12!";
        // The slash ends the first line of the message, and each row appends its own second line.
        const QString tooSimple = u("Мастер-пароль слишком простой,/");
        const QStringList notAllowed = QStringList{u("Мастер-пароль должен содержать только/латинские буквы, цифры и знаки пунктуации!")};
        // The name is missing, the two passwords differ and the first has only three characters,
        // yet the space is what gets reported.
        QTest::newRow("space, before anything else") << Missing << std::string("a b") << std::string() << MasterVerdict::SpaceInPassword
                                                     << QStringList{u("Мастер-пароль не может содержать пробелы!")};
        // Only the second password holds a space, so both have to be searched, and before they are
        // compared.
        QTest::newRow("space in the repetition") << Typed << std::string("Abcdef1!") << std::string("Abc def1!")
                                                 << MasterVerdict::SpaceInPassword
                                                 << QStringList{u("Мастер-пароль не может содержать пробелы!")};
        // One verdict carries two messages here, the one about the name first.
        QTest::newRow("nothing typed") << Missing << std::string() << std::string() << MasterVerdict::NothingTyped
                                       << QStringList{u("Введите имя пользователя!"), u("Введите мастер-пароль!")};
        // The same pair is accepted further down when a name is typed, so the missing name is the
        // only rule broken.
        QTest::newRow("no user name") << Missing << std::string("Abcdef1!") << std::string("Abcdef1!") << MasterVerdict::NoUserName
                                      << QStringList{u("Введите имя пользователя!")};
        // One character is too short as well; the rule about the name comes before the one about
        // length.
        QTest::newRow("no user name, one character") << Missing << std::string("a") << std::string("a") << MasterVerdict::NoUserName
                                                     << QStringList{u("Введите имя пользователя!")};
        // Passwords that differ are reported ahead of the missing name.
        QTest::newRow("no user name, different") << Missing << std::string("Abcdef1!") << std::string("x")
                                                  << MasterVerdict::PasswordsDiffer << QStringList{u("Мастер-пароли не совпадают!")};
        QTest::newRow("no user name, not ASCII") << Missing << cyrillic << cyrillic << MasterVerdict::NotAscii << notAllowed;
        QTest::newRow("no password") << Typed << std::string() << std::string() << MasterVerdict::NoPassword
                                     << QStringList{u("Введите мастер-пароль!")};
        QTest::newRow("equal, not ASCII") << Typed << cyrillic << cyrillic << MasterVerdict::NotAscii << notAllowed;
        QTest::newRow("different") << Typed << std::string("Abcdef1!") << std::string("Abcdef1?") << MasterVerdict::PasswordsDiffer
                                   << QStringList{u("Мастер-пароли не совпадают!")};
        // An empty repetition counts as a difference; NoPassword is expected when both are empty.
        QTest::newRow("second empty") << Typed << std::string("Abcdef1!") << std::string() << MasterVerdict::PasswordsDiffer
                                      << QStringList{u("Мастер-пароли не совпадают!")};
        // All three character classes are present, so length alone fails. The rows below with
        // eight characters pass this rule, which puts the minimum at eight.
        QTest::newRow("seven characters") << Typed << std::string("Abcde1!") << std::string("Abcde1!") << MasterVerdict::TooShort
                                          << QStringList{u("Мастер-пароль слишком короткий, добавьте символов!")};
        QTest::newRow("letters only") << Typed << std::string("Abcdefgh") << std::string("Abcdefgh") << MasterVerdict::NeedDigitsAndSymbols
                                      << QStringList{tooSimple + u("добавьте цифр и допустимых знаков пунктцации!")};
        // No window's field takes a control character: only a pipe or a paste gives one.
        for (const auto& [name, password] : {std::pair{"control characters only", std::string(8, '\t')},
                                             {"a TAB among the rest", std::string("Abcd\tef1!")},
                                             {"an escape among the rest", std::string("Abcd\x1b" "ef1!")},
                                             {"a DEL among the rest", std::string("Abcd\x7f" "ef1!")}})
            QTest::newRow(name) << Typed << password << password << MasterVerdict::NotAscii << notAllowed;
        // A control character outranks the missing name, just as the Cyrillic letters do above.
        QTest::newRow("no user name, a TAB") << Missing << std::string("Abcd\tef1!") << std::string("Abcd\tef1!")
                                             << MasterVerdict::NotAscii << notAllowed;
        // From here to the accepted rows each password has exactly eight characters, so only the
        // missing classes decide the verdict.
        QTest::newRow("digits only") << Typed << std::string("12345678") << std::string("12345678") << MasterVerdict::NeedSymbolsAndLetters
                                     << QStringList{tooSimple + u("добавьте знаков пунктуации и символов латинского алфавита!")};
        QTest::newRow("symbols only") << Typed << std::string("!@#$%^&*") << std::string("!@#$%^&*") << MasterVerdict::NeedDigitsAndLetters
                                      << QStringList{tooSimple + u("добавьте цифр и символов латинского алфавита!")};
        // This message is a single line with a space where the others break, so it cannot be built
        // from tooSimple.
        QTest::newRow("symbols and letters") << Typed << std::string("Abcdefg!") << std::string("Abcdefg!") << MasterVerdict::NeedDigits
                                             << QStringList{u("Мастер-пароль слишком простой, добавьте цифр!")};
        QTest::newRow("symbols and digits") << Typed << std::string("1234567!") << std::string("1234567!") << MasterVerdict::NeedLetters
                                            << QStringList{tooSimple + u("добавьте символов латинского алфавита!")};
        QTest::newRow("digits and letters") << Typed << std::string("Abcdefg1") << std::string("Abcdefg1") << MasterVerdict::NeedSymbols
                                            << QStringList{tooSimple + u("добавьте знаков пунктуации!")};
        // No lower-case letter is required: four capitals, two digits and two symbols satisfy all
        // three classes.
        QTest::newRow("capitals only count as letters") << Typed << std::string("ABCD12!?") << std::string("ABCD12!?")
                                                        << MasterVerdict::Accepted << QStringList{};
        QTest::newRow("all three classes") << Typed << std::string("Abcdef1!") << std::string("Abcdef1!") << MasterVerdict::Accepted
                                           << QStringList{};
    }

    void verdictsAndTheirMessages()
    {
        // Each name and type must match a column of the data slot, or the fetch fails at run time.
        QFETCH(vault::UserName, name);
        QFETCH(std::string, first);
        QFETCH(std::string, second);
        QFETCH(vault::MasterVerdict, verdict);
        QFETCH(QStringList, messages);
        // A failed comparison leaves the function, so the messages below are looked up only for a
        // verdict already found right.
        QCOMPARE(vault::judgeMasterPassword(name, first, second), verdict);
        QCOMPARE(linesOf(vault::masterMessages(verdict)), messages);
    }

    // A new password where no name is asked: judged as with a name typed, so the
    // name's messages never come, and an empty pair asks for the password alone.
    void newPasswordWithoutAName_data()
    {
        // There is no verdict column, because the function under test returns the messages
        // directly.
        QTest::addColumn<std::string>("first");
        QTest::addColumn<std::string>("second");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("nothing typed") << std::string() << std::string() << QStringList{u("Введите мастер-пароль!")};
        QTest::newRow("typed once") << std::string("Abcdef1!") << std::string() << QStringList{u("Мастер-пароли не совпадают!")};
        // Both passwords are equal and only three characters long, so the space is reported before
        // the length.
        QTest::newRow("space") << std::string("a b") << std::string("a b") << QStringList{u("Мастер-пароль не может содержать пробелы!")};
        QTest::newRow("short") << std::string("a") << std::string("a") << QStringList{u("Мастер-пароль слишком короткий, добавьте символов!")};
        QTest::newRow("accepted") << std::string("Abcdef1!") << std::string("Abcdef1!") << QStringList{};
    }

    void newPasswordWithoutAName()
    {
        QFETCH(std::string, first);
        QFETCH(std::string, second);
        QFETCH(QStringList, messages);
        // One call covers judging and looking up the messages, so a wrong verdict shows here as
        // wrong text.
        QCOMPARE(linesOf(vault::newMasterPasswordMessages(first, second)), messages);
    }
};

// Runs the slots without creating an application object; none of them needs an event loop.
QTEST_APPLESS_MAIN(TestMasterRules)
#include "test_master_rules.moc"
