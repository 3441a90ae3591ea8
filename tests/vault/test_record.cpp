/*
 * Checks that vault records are sealed and opened correctly, layer by layer. A record's text is
 * the salt, the nonce and the sealed entry, the last two in hexadecimal, joined by the record
 * separator; Base64 and then hexadecimal wrap the whole. The tests peel off the outer layers with
 * recordText, change one part and wrap it again with entryRecord before decoding. The vault's
 * codec is compared with a reference decoder and with a separate raw sealer, itself first checked
 * against a known record. The tests share one constant key and otherwise build their own data, so
 * they do not depend on their order.
 */
#include "files/hex.h"
#include "support/raw_sealer.h"
#include "support/record_text.h"
#include "support/reference_codec.h"
#include "support/test_text.h"
#include "vault/codec.h"
#include "vault/key_file.h"
#include "vault/record.h"

#include <QTest>

#include <openssl/evp.h>

#include <set>

namespace {

// Derived once at program start and never changed. The known record below opens only with this
// key, so changing either string breaks the tests that use that record.
const vault::VaultKey key = vault::deriveKey("Passw0rd!", "abc123|^");

using Fault = vault::HexBase64Fault;

// An entry record sealing `plain` as it is, which encodeRecord would refuse when it is not ASCII.
std::string sealedAsIs(const std::string& plain)
{
    // A fixed nonce makes a given plaintext seal to the same bytes on every run.
    const unsigned char nonce[vault::nonceSize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // GCM ciphertext is as long as its plaintext, so the tag goes right behind it, at offset
    // plain.size(). An empty plaintext leaves the tag alone.
    std::vector<unsigned char> sealed(plain.size() + vault::tagSize);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0;
    int finalWritten = 0;
    // The order matters: the tag can be read only after the final call, and the chain stops at the
    // first step that fails. No nonce length is set, so GCM's default of 12 bytes applies.
    const bool ok = EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1
        && EVP_EncryptUpdate(context, sealed.data(), &written, reinterpret_cast<const unsigned char*>(plain.data()),
                             int(plain.size())) == 1
        && EVP_EncryptFinal_ex(context, sealed.data() + written, &finalWritten) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, vault::tagSize, sealed.data() + plain.size()) == 1;
    // Freed before the result is looked at, so the failing path releases the context too.
    EVP_CIPHER_CTX_free(context);
    // An empty string reports failure; the caller checks for it before decoding.
    if (!ok)
        return {};
    // The salt must be the same forty characters that the data rows build their inner separator
    // from, or the opened entry would not split into its fields.
    std::string text = std::string(40, 's') + std::string(vault::recordSeparator);
    vault::appendHex(text, nonce, sizeof nonce);
    text += vault::recordSeparator;
    vault::appendHex(text, sealed.data(), sealed.size());
    return entryRecord(text);
}

std::string upper(std::string text)
{
    // Only a to f are changed, which is enough for hexadecimal text: 'b' becomes 'B' and the
    // digits stay as they are.
    for (char& c : text)
        c = c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c;
    return text;
}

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
constexpr raw::Nonce countingNonce = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};


} // namespace

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(vault::HexBase64Fault)
Q_DECLARE_METATYPE(vault::RecordFault)

class TestRecord : public QObject {
    Q_OBJECT
private slots:
    // The one-pass decoder of the outer layers gives the first decoder's verdict,
    // and its text, on the edges of each layer.
    void outerLayersDecodeAsBefore_data()
    {
        // The text column counts only for rows without a fault; the test does not compare it for
        // the others.
        QTest::addColumn<std::string>("hex");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<std::string>("text");
        QTest::newRow("empty") << std::string() << Fault::None << std::string();
        QTest::newRow("one group") << hexOf("QUJD") << Fault::None << std::string("ABC");
        QTest::newRow("two groups") << hexOf("QUJDREVG") << Fault::None << std::string("ABCDEF");
        QTest::newRow("upper-case hex") << upper(hexOf("QUJDREVG")) << Fault::None << std::string("ABCDEF");
        QTest::newRow("mixed-case hex") << std::string("4C7a382F") << Fault::None << std::string("/??");
        QTest::newRow("one padding") << hexOf("QUJDREU=") << Fault::None << std::string("ABCDE");
        QTest::newRow("two paddings") << hexOf("QUJDRA==") << Fault::None << std::string("ABCD");
        // Q is 010000 and / is 111111: the first eight bits give 0x43, "C", and the four bits left
        // over are dropped even though they are not zero.
        QTest::newRow("bits left over by padding") << hexOf("Q/==") << Fault::None << std::string("C");
        // Cutting off the first digit leaves seven, and half a byte at the end is a hexadecimal
        // fault, not a Base64 one.
        QTest::newRow("odd length") << hexOf("QUJD").substr(1) << Fault::NotHex << std::string();
        QTest::newRow("odd length, one digit") << std::string("5") << Fault::NotHex << std::string();
        QTest::newRow("non-hex first") << "g" + hexOf("QUJD").substr(1) << Fault::NotHex << std::string();
        // The last digit is replaced and the length stays 16, so the bad digit is the only thing
        // wrong.
        QTest::newRow("non-hex last") << hexOf("QUJDREVG").substr(0, 15) + "x" << Fault::NotHex << std::string();
        QTest::newRow("non-hex, length no group") << hexOf("QUJ") + "zz" << Fault::NotHex << std::string();
        // The "-" comes long before the bad digit, yet the hexadecimal fault wins. A decoder
        // working in one pass therefore cannot report a Base64 fault until it has seen the
        // remaining digits.
        QTest::newRow("non-hex after bad Base64") << hexOf("Q-JDREVG").substr(0, 15) + "x" << Fault::NotHex
                                                  << std::string();
        // The digits are valid, but six Base64 characters do not fill groups of four.
        QTest::newRow("hex of a partial group") << hexOf("QUJDRE") << Fault::NotBase64 << std::string();
        QTest::newRow("character outside the alphabet") << hexOf("QU-D") << Fault::NotBase64 << std::string();
        QTest::newRow("outside the alphabet, last of an inner group") << hexOf("QUJ-REVG") << Fault::NotBase64 << std::string();
        // The cut at 16 digits leaves "QUJD", the line break and "REV", eight characters in all,
        // so the length is right and the line break alone is refused.
        QTest::newRow("line break") << hexOf("QUJD\nREVG").substr(0, 16) << Fault::NotBase64 << std::string();
        QTest::newRow("padding before the end") << hexOf("QQ=A") << Fault::NotBase64 << std::string();
        QTest::newRow("padding in an early group") << hexOf("QQ==QUJD") << Fault::NotBase64 << std::string();
        // A single character carries six bits, too few for a byte.
        QTest::newRow("three paddings") << hexOf("Q===") << Fault::NotBase64 << std::string();
        QTest::newRow("only padding") << hexOf("====") << Fault::NotBase64 << std::string();
        // "gEFC" decodes to 80 41 42, so the offending byte is the very first one and a good group
        // follows it.
        QTest::newRow("byte above 0x7F, early") << hexOf("gEFC" "QUJD") << Fault::NotAscii << std::string();
        // The second group decodes to 41 42 FF, which puts the offending byte at the very end.
        QTest::newRow("byte above 0x7F, last") << hexOf("QUJDQUL/") << Fault::NotAscii << std::string();
        // The group decodes to 41 80, so the check has to cover the shortened last group as well.
        QTest::newRow("byte above 0x7F before padding") << hexOf("QYA=") << Fault::NotAscii << std::string();
    }

    void outerLayersDecodeAsBefore()
    {
        QFETCH(std::string, hex);
        QFETCH(Fault, fault);
        QFETCH(std::string, text);
        std::string before;
        // The reference decoder is held to the same row first, so a mistake in the table is not
        // blamed on the vault's decoder.
        QCOMPARE(reference::decodeHexBase64(hex, before), fault);
        // The caller provides the buffer, sized from the number of hexadecimal digits; the decoder
        // reports through size how much of it holds text.
        std::vector<unsigned char> out(vault::hexBase64Capacity(hex.size()));
        std::size_t size = 0;
        QCOMPARE(vault::decodeHexBase64(hex, out.data(), size), fault);
        if (fault == Fault::None) {
            QCOMPARE(std::string(reinterpret_cast<const char*>(out.data()), size), text);
            QCOMPARE(before, text);
        }
    }

    // The inner hexadecimal digits (nonce, sealed entry) are judged as before.
    void innerHexDecodesAsBefore_data()
    {
        // No column holds an expected result: the reference decoder's answer is the expectation.
        QTest::addColumn<std::string>("hex");
        QTest::newRow("empty") << std::string();
        QTest::newRow("lower case") << std::string("00ff7f80");
        QTest::newRow("upper case") << std::string("00FF7F80");
        QTest::newRow("odd length") << std::string("00f");
        QTest::newRow("not a digit") << std::string("0g");
        QTest::newRow("space") << std::string("0 ");
        QTest::newRow("byte above 0x7F") << std::string("0\xc3");
    }

    void innerHexDecodesAsBefore()
    {
        QFETCH(std::string, hex);
        // The spare byte gives the empty input a buffer too. Both vectors start as zeros and are
        // compared whole, so a stray non-zero byte written there by one decoder alone would show.
        std::vector<unsigned char> before(hex.size() / 2 + 1), after(hex.size() / 2 + 1);
        const bool decoded = reference::decodeHex(hex, before.data());
        QCOMPARE(vault::decodeHex(hex, after.data()), decoded);
        if (decoded)
            QCOMPARE(after, before);
    }

    // An opened entry with a byte above 0x7F anywhere, in the words checked
    // together or in the bytes after them, does not open; an ASCII one does.
    void nonAsciiEntryDoesNotOpen_data()
    {
        QTest::addColumn<std::string>("plain");
        QTest::addColumn<vault::RecordFault>("fault");
        // Two fields joined by the separator of the salt that sealedAsIs writes into the record.
        const std::string fields = "mail" + vault::innerSeparator(std::string(40, 's')) + "me";
        QTest::newRow("ASCII") << fields << vault::RecordFault::None;
        // An empty entry is valid, and the test then expects at least one piece from it.
        QTest::newRow("empty") << std::string() << vault::RecordFault::None;
        QTest::newRow("first byte") << "\x80" + fields << vault::RecordFault::PlainNotAscii;
        // The two high bytes stand at offsets 3 and 4, in the middle of the first eight.
        QTest::newRow("inside the first eight") << "mai\xd0\xbb" + fields << vault::RecordFault::PlainNotAscii;
        // Fifteen ASCII bytes put 0xFF at offset 15, the last byte of the second group of eight.
        QTest::newRow("last of a word") << fields.substr(0, 15) + "\xff" + fields << vault::RecordFault::PlainNotAscii;
        QTest::newRow("last byte") << fields + "\xc3" << vault::RecordFault::PlainNotAscii;
        QTest::newRow("only byte") << std::string("\x80") << vault::RecordFault::PlainNotAscii;
    }

    void nonAsciiEntryDoesNotOpen()
    {
        QFETCH(std::string, plain);
        QFETCH(vault::RecordFault, fault);
        const std::string record = sealedAsIs(plain);
        // Without this check, a failure to seal would show up as a puzzling decoding fault.
        QVERIFY(!record.empty());
        vault::RecordDecoder decoder(key);
        vault::Pieces pieces;
        QCOMPARE(decoder.decode(record, pieces), fault);
        // A refused entry must leave no pieces behind, and an opened one must give some.
        QCOMPARE(pieces.empty(), fault != vault::RecordFault::None);
    }

    // Record separators at the ends of the record text, or missing, give the
    // fault of the piece they leave empty.
    void separatorsAtTheEnds_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<vault::RecordFault>("fault");
        QTest::addColumn<int>("pieces");
        const std::string sep(vault::recordSeparator);
        const std::string salt(40, 's');
        const std::string text = recordText(*vault::encodeRecord(key, salt, "mail", "me", "pw"));
        // Cuts a real record text into its parts. Each offset points just past a separator, so the
        // length of the nonce is the distance between the two offsets less one separator.
        const std::size_t nonceAt = text.find(sep) + sep.size();
        const std::size_t sealedAt = text.find(sep, nonceAt) + sep.size();
        const std::string nonce = text.substr(nonceAt, sealedAt - sep.size() - nonceAt);
        const std::string sealed = text.substr(sealedAt);
        QTest::newRow("whole") << text << vault::RecordFault::None << 3;
        // The nonce and the sealed entry are intact, so the entry opens. With an empty salt the
        // inner separator no longer matches the one in the entry, which stays in one piece.
        QTest::newRow("separator first: no salt") << sep + nonce + sep + sealed << vault::RecordFault::None << 1;
        QTest::newRow("separator last: no sealed entry") << salt + sep + nonce + sep << vault::RecordFault::BadSealedEntry << 0;
        // Nonce and sealed entry are both empty here; the nonce is judged first.
        QTest::newRow("separators only") << sep + sep << vault::RecordFault::BadNonce << 0;
        // Two parts are too few, whatever they hold.
        QTest::newRow("one separator") << salt + sep + nonce << vault::RecordFault::MissingSeparator << 0;
        // The extra separator only adds an empty fourth part, which is ignored.
        QTest::newRow("separator after the sealed entry") << text + sep << vault::RecordFault::None << 3;
    }

    void separatorsAtTheEnds()
    {
        QFETCH(std::string, text);
        QFETCH(vault::RecordFault, fault);
        QFETCH(int, pieces);
        vault::RecordDecoder decoder(key);
        vault::Pieces decoded;
        QCOMPARE(decoder.decode(entryRecord(text), decoded), fault);
        QCOMPARE(int(decoded.size()), pieces);
    }

    void decodesARecordMadeElsewhere()
    {
        const auto pieces = vault::decodeRecord(key, knownRecord);
        QVERIFY(pieces);
        // The last field holds a single pipe, which must not be taken for part of a separator.
        QCOMPARE(pieceStrings(*pieces), QStringList({"mail", "me@x", "p|w"}));
    }

    void lengthsFollowTheLayers_data()
    {
        QTest::addColumn<int>("saltLength");
        QTest::addColumn<int>("fieldLength");
        QTest::newRow("numeric instance") << 40 << 3;
        QTest::newRow("shortest") << 40 << 1;
        // T is 500 + 42 + 132 = 674, which makes 225 groups and a record of 1800 digits.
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
        // The salt stands once in the clear and twice in the inner separators, which are
        // hexadecimal: 1 + 4 = 5 times. Three fields at two digits a character give 6. The
        // constant is 24 nonce digits, 32 tag digits, 16 digits for the inner separators' eight
        // pipes, and 60 characters for the two record separators.
        const int T = 5 * saltLength + 6 * fieldLength + 132;
        // Every three bytes, or a last part of them, become four Base64 characters and so eight
        // digits.
        QCOMPARE(int(record->size()), 8 * ((T + 2) / 3));
        // The writer uses lower case only, although the decoder accepts both.
        QCOMPARE(record->find_first_not_of("0123456789abcdef"), std::string::npos);
        QCOMPARE(int(recordText(*record).size()), T);
        // A number worked out by hand guards the formula itself: T = 200 + 18 + 132 = 350, 117
        // groups, 936 digits.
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
        // The separator begins and ends with pipes too, so these fields make longer runs of pipes
        // around it. The salt inside fixes where the separator lies, and the extra pipes stay with
        // the fields.
        QTest::newRow("pipes at field edges") << salt << QByteArray("|a|") << QByteArray("||b||") << QByteArray("c||");
        // The separator now starts with three pipes, right after a field made of two.
        QTest::newRow("salt starts with pipe") << "|" + salt << QByteArray("||") << QByteArray("|") << QByteArray("x|");
        QTest::newRow("salt ends with pipe") << salt + "|" << QByteArray("a||") << QByteArray("||") << QByteArray("|");
        // Spaces at the edges of a field must survive, so nothing may trim them.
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

    // An entry of any number of pieces, sealed anew, opens to the same pieces:
    // the form a reader met is the form it meets again.
    void piecesRoundTrip_data()
    {
        QTest::addColumn<QStringList>("pieces");
        // Two pipes without the salt between them and two more do not separate anything, so this
        // stays one piece.
        QTest::newRow("one piece") << QStringList{"all|in||one"};
        QTest::newRow("two pieces") << QStringList{"mail", "me"};
        QTest::newRow("three pieces") << QStringList{"mail", "me", "p|w"};
        QTest::newRow("four pieces") << QStringList{"mail", "me", "pw", "notes"};
        // The separators stand back to back, and the empty pieces at both ends have to be kept as
        // well.
        QTest::newRow("empty pieces") << QStringList{"", "", "", ""};
    }

    void piecesRoundTrip()
    {
        QFETCH(QStringList, pieces);
        std::vector<std::string> texts;
        for (const QString& piece : pieces)
            texts.push_back(piece.toStdString());
        // The views point into texts, so they are made only once that vector is complete; growing
        // it afterwards could leave them dangling.
        const std::vector<std::string_view> views(texts.begin(), texts.end());
        const auto record = vault::encodePieces(key, std::string(40, 'q'), views);
        QVERIFY(record);
        const auto opened = vault::decodeRecord(key, *record);
        QVERIFY(opened);
        QCOMPARE(pieceStrings(*opened), pieces);
    }

    void sameFieldsGiveDifferentRecords()
    {
        const std::string salt(40, 'a');
        // Key, salt and fields are equal, so the difference has to come from a nonce drawn anew
        // for each record.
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
        // The salt is the one bad value in this row, and it is refused although it is not part of
        // any field.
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
        // Forty characters with a pipe in front and a double pipe in the middle, so this salt also
        // tries code that splits on pipes alone.
        const std::string salt = "|salt|ends-with-pipe||salt|ends-with-pip";
        // The key is compared first, since a wrong key would make the record differ for a reason
        // that is hard to see.
        QCOMPARE(raw::deriveKey("Passw0rd!", "abc123|^"), key.bytes);
        // With key, nonce, salt and fields all fixed, the whole record can be compared character
        // by character.
        QCOMPARE(raw::sealPlaintext(key.bytes, countingNonce, salt, raw::plaintext(salt, "mail", "me@x", "p|w")),
                 std::string(knownRecord));
        const auto pieces = vault::decodeRecord(key, raw::sealRecord(key.bytes, salt, "a", "b", "c"));
        QVERIFY(pieces);
        QCOMPARE(pieceStrings(*pieces), QStringList({"a", "b", "c"}));
        // Its reader, which the tests judge the vault's writers with, opens the known record.
        QCOMPARE(raw::openRecord(key.bytes, knownRecord), (std::vector<std::string>{"mail", "me@x", "p|w"}));
        // The password differs in its last character, so the tag does not match and nothing is
        // returned.
        QCOMPARE(raw::openRecord(raw::deriveKey("Passw0rd?", "abc123|^"), knownRecord), std::nullopt);
    }

    // The one-pass writers of the outer layers give what the two passes gave, for
    // every length's remainder and every byte.
    void outerLayersEncodeAsBefore()
    {
        std::string bytes;
        // 151 is odd, so the first 256 steps visit each byte value exactly once; 300 steps
        // therefore cover them all.
        for (int i = 0; i < 300; ++i)
            bytes += char((i * 151 + 7) % 256);
        // Sizes 0 to 300 include the empty input and, again and again, each remainder by three,
        // that is no, two or one padding character.
        for (std::size_t size = 0; size <= bytes.size(); ++size) {
            std::string encoded;
            vault::appendHexBase64(encoded, reinterpret_cast<const unsigned char*>(bytes.data()), size);
            QCOMPARE(encoded, raw::entryRecord(bytes.substr(0, size)));
        }
        // The text already there must survive, because the function appends and does not
        // overwrite.
        std::string hex = "x";
        vault::appendHex(hex, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        QCOMPARE(hex, "x" + hexOf(bytes));
    }

    // One encoder seals record after record, its nonces drawn many at a time: no
    // two of its records share a nonce, and each opens to its own pieces, however
    // many they are.
    void oneEncoderNeverRepeatsANonce()
    {
        // The encoder lives across the whole loop; a new one for each record would not test the
        // nonces it draws in advance.
        vault::RecordEncoder encoder(key);
        std::set<std::string> nonces;
        for (int i = 0; i < 300; ++i) {
            const std::string number = std::to_string(i);
            // One to five copies of the same number: for i = 7 there are three pieces, each "7".
            // The views refer to number, which outlives them.
            std::vector<std::string_view> pieces(std::size_t(i % 5 + 1), number);
            std::string record;
            QVERIFY(encoder.encode(std::string(40, 's'), pieces, record));
            const std::string text = recordText(record);
            // The nonce starts right after the first separator and takes two digits a byte.
            nonces.insert(text.substr(text.find(vault::recordSeparator) + vault::recordSeparator.size(), 2 * vault::nonceSize));
            // The raw reader opens the record, so a mistake shared by the vault's own writer and
            // reader cannot hide here.
            QCOMPARE(raw::openRecord(key.bytes, record), std::vector<std::string>(pieces.begin(), pieces.end()));
        }
        // A set drops duplicates, so 300 entries mean that all the nonces differ.
        QCOMPARE(nonces.size(), std::size_t{300});
    }

    // A record that opens and authenticates but whose plaintext is not ASCII is
    // refused, wherever the byte above 0x7F sits.
    void nonAsciiPlaintextIsRefused_data()
    {
        QTest::addColumn<QByteArray>("plaintext");
        // The test function seals with an equal salt; both must change together, or the separators
        // in these plaintexts would not fit the record.
        const std::string salt(40, 's');
        const auto row = [&](const char* name, const std::string& plaintext) {
            QTest::newRow(name) << QByteArray::fromStdString(plaintext);
        };
        row("Cyrillic login", raw::plaintext(salt, "mail", "\xd0\xbb\xd0\xbe\xd0\xb3", "pw"));
        row("first byte", raw::plaintext(salt, "\xc3\xa9mail", "me", "pw"));
        row("last byte", raw::plaintext(salt, "mail", "me", "pw\x80"));
        // The whole plaintext is one byte, with no separator and no ASCII around it.
        row("only byte", "\xff");
    }

    void nonAsciiPlaintextIsRefused()
    {
        QFETCH(QByteArray, plaintext);
        const std::string salt(40, 's');
        const std::string record = raw::sealPlaintext(key.bytes, countingNonce, salt, plaintext.toStdString());
        QVERIFY(!vault::decodeRecord(key, record));
        // The same record with its bytes made ASCII opens: only the byte above 0x7F is refused.
        QByteArray ascii = plaintext;
        // Clearing the top bit turns 0xD0 into 0x50, "P", and leaves bytes that are already ASCII,
        // separators included, unchanged.
        for (char& c : ascii)
            c = char(c & 0x7f);
        QVERIFY(vault::decodeRecord(key, raw::sealPlaintext(key.bytes, countingNonce, salt, ascii.toStdString())));
    }

    // The salt piece is covered by neither the cipher nor the tag: the record still
    // opens, but its separator no longer occurs, so it yields one piece.
    void changedSaltCharacterGivesOnePiece()
    {
        std::string text = recordText(knownRecord);
        // Index 3 lies inside the salt, which comes first in the text. Choosing between two
        // letters makes sure the character really changes.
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
        // The third field holds the separator twice, so three fields come back as five pieces.
        const auto record = vault::encodeRecord(key, salt, "svc", "login", "pw" + separator + "tail" + separator + "end");
        QVERIFY(record);
        const auto pieces = vault::decodeRecord(key, *record);
        QVERIFY(pieces);
        QCOMPARE(pieceStrings(*pieces), QStringList({"svc", "login", "pw", "tail", "end"}));
    }

    // Text after a third record separator is ignored: the first three pieces decide.
    void recordTextWithAFourthPieceStillOpens()
    {
        // The added part is not even hexadecimal, so it would cause a fault if it were decoded.
        const std::string text = recordText(knownRecord) + std::string(vault::recordSeparator) + "anything";
        const auto pieces = vault::decodeRecord(key, entryRecord(text));
        QVERIFY(pieces);
        QCOMPARE(pieceStrings(*pieces), QStringList({"mail", "me@x", "p|w"}));
    }
};

// No slot needs an application object or an event loop, so none is created.
QTEST_APPLESS_MAIN(TestRecord)
#include "test_record.moc"
