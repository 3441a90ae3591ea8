#pragma once
// Standard Base64 and its hexadecimal form for writing records; for reading
// them, hexadecimal digits and the strict Base64 they hold, undone in one pass,
// writing into caller buffers so that a reader can reuse them from record to record.

#include <cstddef>
#include <string>
#include <string_view>

namespace vault {

// Standard Base64 with "=" padding, one unbroken text.
[[nodiscard]] std::string encodeBase64(const unsigned char* data, std::size_t size);

// Appends the lower-case hexadecimal form of the standard Base64 (with "=" padding)
// of `size` bytes to `out`, in one pass: the two outer layers of an entry record.
void appendHexBase64(std::string& out, const unsigned char* data, std::size_t size);

// Why hexadecimal text did not hold strict Base64 of ASCII text, the outer layer first.
enum class HexBase64Fault {
    None,
    NotHex,    // an odd count or a character other than a hexadecimal digit
    NotBase64, // the bytes are not strict Base64: a length not a multiple of 4, a
               // character outside the standard alphabet, "=" anywhere but as the last one or two
    NotAscii,  // the decoded text holds a byte above 0x7F
};

// Room the decoded text needs: at most 3 bytes for every 8 hexadecimal digits.
[[nodiscard]] constexpr std::size_t hexBase64Capacity(std::size_t hexSize) { return hexSize / 8 * 3; }

// Undoes hexadecimal digits (either case) holding strict Base64 holding ASCII
// text, in one pass. Writes the text to `out` (hexBase64Capacity bytes of room)
// and its size to `textSize`; on a fault `out` is unspecified.
[[nodiscard]] HexBase64Fault decodeHexBase64(std::string_view hex, unsigned char* out, std::size_t& textSize);

} // namespace vault
