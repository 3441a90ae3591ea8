#include "support/raw_sealer.h"
#include "support/record_text.h"
#include "vault/codec.h"
#include "vault/key_file.h"
#include "vault/record.h"

#include <QTest>

namespace {

const vault::VaultKey key = vault::deriveKey("Passw0rd!", "abc123|^");

// Made by an independent implementation: salt "|salt|ends-with-pipe||salt|ends-with-pip",
// nonce 000102..0b, fields "mail", "me@x", "p|w".
const char* knownRecord =
    "66484e68624852385a57356b637931336158526f4c5842706347563866484e68624852385a57356b637931336158526f4c58427063487838"
    "62476c755a56396d62334a666332567759584a6864476c76626c394359584e6c4e6a5238664441774d4445774d6a417a4d4451774e544132"
    "4d4463774f4441354d474577596e783862476c755a56396d62334a666332567759584a6864476c76626c394359584e6c4e6a523866444e6a"
    "4e446468596a59794d544d354e4756684e4459795a544a69597a4e6a4e44566d4e6a6b334e6a42684e6a49314e6a5a6d4d7a45354d6a6379"
    "4f4755315a546b354d5445784f544934596a5a694d7a426a5a5451794e574d785a6a5a694d4459785a446c684d445931597a41324f444532"
    "5a6d5a6c5a6a4d354d6a4e684f446c6b4e544a684e6d51785a6a42685a6a55774d32566d5a44566c5a5459304d4451784f5745794f475177"
    "5a44566d4e6a4e694d4755325932566c4e446b774e7a457a4e6a68684d4751355a6a52685a6d4d794f44566d5a4467344e6a5179593249"
    "334d6d45354d474a6b595467795954457a4f54426d4e5446684e5745774d324d774f575178596d566a4d4463794d6d4e694d57466d5a6d49"
    "304d54566b5a6d457a4d6a5a6a4d444535596d4a6b4d7a4d32";

// The nonce of the known record: 00, 01, ..., 0b.
constexpr RawNonce countingNonce = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};


} // namespace

class TestRecord : public QObject {
    Q_OBJECT
private slots:
    void decodesARecordMadeElsewhere()
    {
        const auto pieces = vault::decodeRecord(key, knownRecord);
        QVERIFY(pieces);
        QCOMPARE(pieceStrings(*pieces), QStringList({"mail", "me@x", "p|w"}));
    }

    void lengthsFollowTheLayers_data()
    {
        QTest::addColumn<int>("saltLength");
        QTest::addColumn<int>("fieldLength");
        QTest::newRow("numeric instance") << 40 << 3;
        QTest::newRow("shortest") << 40 << 1;
        QTest::newRow("longest salt") << 100 << 7;
        QTest::newRow("long fields") << 63 << 500;
    }

    void lengthsFollowTheLayers()
    {
        QFETCH(int, saltLength);
        QFETCH(int, fieldLength);
        const std::string field(std::size_t(fieldLength), 'x');
        const auto record = vault::encodeRecord(key, std::string(std::size_t(saltLength), 's'), field, field, field);
        QVERIFY(record);
        const int T = 5 * saltLength + 6 * fieldLength + 132;
        QCOMPARE(int(record->size()), 8 * ((T + 2) / 3));
        QCOMPARE(record->find_first_not_of("0123456789abcdef"), std::string::npos);
        QCOMPARE(int(recordText(*record).size()), T);
        if (saltLength == 40 && fieldLength == 3)
            QCOMPARE(record->size(), std::size_t{936});
    }

    void roundTrips_data()
    {
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<QByteArray>("service");
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<QByteArray>("password");
        const QByteArray salt(40, 'q');
        QTest::newRow("plain") << salt << QByteArray("mail") << QByteArray("me") << QByteArray("secret");
        QTest::newRow("pipes at field edges") << salt << QByteArray("|a|") << QByteArray("||b||") << QByteArray("c||");
        QTest::newRow("salt starts with pipe") << "|" + salt << QByteArray("||") << QByteArray("|") << QByteArray("x|");
        QTest::newRow("salt ends with pipe") << salt + "|" << QByteArray("a||") << QByteArray("||") << QByteArray("|");
        QTest::newRow("spaces and punctuation") << salt << QByteArray(" s ") << QByteArray("a b") << QByteArray("!\"'\\");
    }

    void roundTrips()
    {
        QFETCH(QByteArray, salt);
        QFETCH(QByteArray, service);
        QFETCH(QByteArray, login);
        QFETCH(QByteArray, password);
        const auto record = vault::encodeRecord(key, salt.toStdString(), service.toStdString(), login.toStdString(),
                                                 password.toStdString());
        QVERIFY(record);
        const auto pieces = vault::decodeRecord(key, *record);
        QVERIFY(pieces);
        QCOMPARE(pieceStrings(*pieces), QStringList({service, login, password}));
    }

    void sameFieldsGiveDifferentRecords()
    {
        const std::string salt(40, 'a');
        QVERIFY(*vault::encodeRecord(key, salt, "s", "l", "p") != *vault::encodeRecord(key, salt, "s", "l", "p"));
    }

    // Each field and the salt on its own: a check that forgets one of them lets it through.
    void nonAsciiFieldIsRefused_data()
    {
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<QByteArray>("service");
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<QByteArray>("password");
        const QByteArray salt(40, 'a');
        QTest::newRow("service") << salt << QByteArray("\xc3\xa9") << QByteArray("l") << QByteArray("p");
        QTest::newRow("login") << salt << QByteArray("s") << QByteArray("\xd0\xbb") << QByteArray("p");
        QTest::newRow("password") << salt << QByteArray("s") << QByteArray("l") << QByteArray("pa\xd1\x81s");
        QTest::newRow("password's last byte") << salt << QByteArray("s") << QByteArray("l") << QByteArray("p\x80");
        QTest::newRow("salt") << salt + "\xff" << QByteArray("s") << QByteArray("l") << QByteArray("p");
    }

    void nonAsciiFieldIsRefused()
    {
        QFETCH(QByteArray, salt);
        QFETCH(QByteArray, service);
        QFETCH(QByteArray, login);
        QFETCH(QByteArray, password);
        QVERIFY(!vault::encodeRecord(key, salt.toStdString(), service.toStdString(), login.toStdString(),
                                     password.toStdString()));
    }

    // The raw sealer writes keys and records as an independent implementation would: it
    // must reproduce the known key and record, or the records it makes below prove nothing.
    void rawSealerMakesTheKnownRecord()
    {
        const std::string salt = "|salt|ends-with-pipe||salt|ends-with-pip";
        QCOMPARE(derivedKey("Passw0rd!", "abc123|^"), key.bytes);
        QCOMPARE(sealedRecord(key.bytes, countingNonce, salt, entryPlaintext(salt, "mail", "me@x", "p|w")),
                 std::string(knownRecord));
    }

    // A record that opens and authenticates but whose plaintext is not ASCII is
    // refused, wherever the byte above 0x7F sits.
    void nonAsciiPlaintextIsRefused_data()
    {
        QTest::addColumn<QByteArray>("plaintext");
        const std::string salt(40, 's');
        const auto row = [&](const char* name, const std::string& plaintext) {
            QTest::newRow(name) << QByteArray::fromStdString(plaintext);
        };
        row("Cyrillic login", entryPlaintext(salt, "mail", "\xd0\xbb\xd0\xbe\xd0\xb3", "pw"));
        row("first byte", entryPlaintext(salt, "\xc3\xa9mail", "me", "pw"));
        row("last byte", entryPlaintext(salt, "mail", "me", "pw\x80"));
        row("only byte", "\xff");
    }

    void nonAsciiPlaintextIsRefused()
    {
        QFETCH(QByteArray, plaintext);
        const std::string salt(40, 's');
        const std::string record = sealedRecord(key.bytes, countingNonce, salt, plaintext.toStdString());
        QVERIFY(!vault::decodeRecord(key, record));
        // The same record with its bytes made ASCII opens: only the byte above 0x7F is refused.
        QByteArray ascii = plaintext;
        for (char& c : ascii)
            c = char(c & 0x7f);
        QVERIFY(vault::decodeRecord(key, sealedRecord(key.bytes, countingNonce, salt, ascii.toStdString())));
    }

    // The salt piece is covered by neither the cipher nor the tag: the record still
    // opens, but its separator no longer occurs, so it yields one piece.
    void changedSaltCharacterGivesOnePiece()
    {
        std::string text = recordText(knownRecord);
        text[3] = text[3] == 'x' ? 'y' : 'x';
        const auto pieces = vault::decodeRecord(key, entryRecord(text));
        QVERIFY(pieces);
        QCOMPARE(pieces->size(), std::size_t{1});
    }

    // A field that holds the inner separator splits into more pieces than fields;
    // every piece is kept, in order, and readers take the first three.
    void fieldHoldingTheSeparatorGivesMorePieces()
    {
        const std::string salt(40, 'a');
        const std::string separator = "||" + salt + "||";
        const auto record = vault::encodeRecord(key, salt, "svc", "login", "pw" + separator + "tail" + separator + "end");
        QVERIFY(record);
        const auto pieces = vault::decodeRecord(key, *record);
        QVERIFY(pieces);
        QCOMPARE(pieceStrings(*pieces), QStringList({"svc", "login", "pw", "tail", "end"}));
    }

    // Text after a third record separator is ignored: the first three pieces decide.
    void recordTextWithAFourthPieceStillOpens()
    {
        const std::string text = recordText(knownRecord) + std::string(vault::recordSeparator) + "anything";
        const auto pieces = vault::decodeRecord(key, entryRecord(text));
        QVERIFY(pieces);
        QCOMPARE(pieceStrings(*pieces), QStringList({"mail", "me@x", "p|w"}));
    }
};

QTEST_APPLESS_MAIN(TestRecord)
#include "test_record.moc"
