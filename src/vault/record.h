#pragma once
// One saved entry as one line of the store: the fields joined by a salt-based
// separator, sealed with AES-256-GCM, wrapped with the salt and nonce, then
// Base64-encoded and hex-encoded. The record salt stays outside the sealed text
// and is not authenticated (the associated data is empty), as in every record
// ever written: a changed salt goes unnoticed, and the entry then opens as a
// single piece rather than failing.

#include "files/secure.h"

#include <openssl/evp.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vault {

inline constexpr std::string_view recordSeparator = "||line_for_separation_Base64||";
inline constexpr std::size_t nonceSize = 12;
inline constexpr std::size_t tagSize = 16;
// The longest entry record (without its LF) that a store reader accepts, and so
// the longest that may be written: a longer line reads as a broken store.
inline constexpr std::size_t maxRecordSize = std::size_t{256} << 20;

// The inner separator between the fields of an entry: "||" + salt + "||".
[[nodiscard]] std::string innerSeparator(std::string_view salt);

// The decrypted pieces of a record: normally service name, login and password.
using Pieces = std::vector<SecureString, CleansingAllocator<SecureString>>;

// Piece `index` of an entry as text; empty when the entry has fewer pieces.
[[nodiscard]] std::string_view piece(const Pieces& pieces, std::size_t index);

// The length of the entry record that encodeRecord makes from fields of these sizes.
[[nodiscard]] std::size_t recordSize(std::size_t saltSize, std::size_t serviceSize, std::size_t loginSize,
                                      std::size_t passwordSize);

// The length of the entry record that RecordEncoder makes of `pieces` under a salt of `saltSize`.
[[nodiscard]] std::size_t recordSize(std::size_t saltSize, std::span<const std::string_view> pieces);

// Returns the entry record (no LF), or nothing when a field or the salt is not ASCII,
// the record would be longer than maxRecordSize, or the cryptographic source or cipher fails.
[[nodiscard]] std::optional<std::string> encodeRecord(const VaultKey& key, std::string_view salt, std::string_view service,
                                         std::string_view login, std::string_view password);

// Seals records one after another with one cipher context, as RecordDecoder opens them.
class RecordEncoder {
public:
    explicit RecordEncoder(const VaultKey& key);
    ~RecordEncoder();
    RecordEncoder(const RecordEncoder&) = delete;
    RecordEncoder& operator=(const RecordEncoder&) = delete;

    // Appends the entry record (no LF) of `pieces`, joined by the inner separator
    // of `salt`, to `out`; as many pieces as an entry read back has, so that one of
    // more or fewer than three stays as it was. False, with `out` unchanged, where
    // encodeRecord gives nothing.
    [[nodiscard]] bool encode(std::string_view salt, std::span<const std::string_view> pieces, std::string& out);

private:
    // Nonces are drawn this many at a time: a draw of the random generator costs
    // far more than its bytes, and a large store is sealed a record at a time.
    static constexpr std::size_t noncesPerDraw = 64;

    EVP_CIPHER_CTX* context_;
    bool ready_;
    std::vector<unsigned char> nonces_;
    std::size_t noncesUsed_ = noncesPerDraw;
    SecureBytes plain_;
    std::vector<unsigned char> sealed_;
    std::string text_;
    std::string separator_;
};

// Why an entry record did not decode, layer by layer from the outside in.
enum class RecordFault {
    None,
    NotHex,                // the line is not hexadecimal digits of even count
    NotBase64,             // the hex does not hold strict Base64
    TextNotAscii,          // the record text holds a byte above 0x7F
    MissingSeparator,      // fewer than three pieces: salt, nonce, sealed entry
    BadNonce,              // the nonce is not 24 hexadecimal digits
    BadSealedEntry,        // the sealed entry is not hexadecimal or shorter than a tag
    AuthenticationFailed,  // damaged, or sealed under another vault key
    PlainNotAscii,         // the opened entry holds a byte above 0x7F
    TooLong,               // the line is longer than maxRecordSize
};

// A line of a store that does not decode.
struct DamagedLine {
    std::size_t number; // from 1
    RecordFault fault;
    bool empty;         // the line holds nothing at all
};

// As encodeRecord, for an entry of any number of pieces (one that a reader met,
// sealed anew): they are joined by the inner separator of `salt`, which none of
// them may hold if they are to come back as they went in.
[[nodiscard]] std::optional<std::string> encodePieces(const VaultKey& key, std::string_view salt,
                                                      std::span<const std::string_view> pieces);

// Decodes records one after another with reused buffers and one cipher context.
class RecordDecoder {
public:
    explicit RecordDecoder(const VaultKey& key);
    ~RecordDecoder();
    RecordDecoder(const RecordDecoder&) = delete;
    RecordDecoder& operator=(const RecordDecoder&) = delete;

    // Fills `pieces` from one entry record (a line without its LF), or says why not.
    [[nodiscard]] RecordFault decode(std::string_view record, Pieces& pieces);

private:
    [[nodiscard]] RecordFault decrypt(std::string_view nonceHex, std::string_view sealedHex);

    EVP_CIPHER_CTX* context_;
    bool ready_;
    std::vector<unsigned char> text_;
    std::vector<unsigned char> sealed_;
    SecureBytes plain_;
    std::string separator_;
};

[[nodiscard]] std::optional<Pieces> decodeRecord(const VaultKey& key, std::string_view record);

} // namespace vault
