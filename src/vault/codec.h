#pragma once
// Lower-case hexadecimal and strict standard Base64, writing into caller buffers
// so that a reader can reuse them from record to record.

#include <cstddef>
#include <string>
#include <string_view>

namespace vault {

// Appends the lower-case hexadecimal form of `size` bytes to `out`.
void appendHex(std::string& out, const unsigned char* data, std::size_t size);

// Decodes hexadecimal digits (either case, nothing else) into out[0 .. text.size()/2).
// Fails on an odd length or any other character.
[[nodiscard]] bool decodeHex(std::string_view text, unsigned char* out);

// Standard Base64 with "=" padding, one unbroken text.
[[nodiscard]] std::string encodeBase64(const unsigned char* data, std::size_t size);

// Upper bound of the decoded size, for sizing the output buffer.
[[nodiscard]] constexpr std::size_t base64DecodedCapacity(std::size_t textSize) { return textSize / 4 * 3; }

// Strict Base64 decoding: length a multiple of 4, only the standard alphabet, at most
// two "=" and only at the end. Writes the bytes to `out` and their count to
// `decodedSize`; false, with `out` unspecified, on any other text.
[[nodiscard]] bool decodeBase64(std::string_view text, unsigned char* out, std::size_t& decodedSize);

} // namespace vault
