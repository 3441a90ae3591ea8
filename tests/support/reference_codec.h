#pragma once
// The record reader's first decoder, kept as the judge of the one-pass decoder
// in vault/codec: hexadecimal digits, then strict Base64 through OpenSSL, then
// an ASCII check, each a pass of its own. Plain C++ on OpenSSL, shared by the
// tests and the fuzz targets.

#include "files/hex.h"
#include "vault/codec.h"

#include <string>
#include <string_view>

namespace reference {

// Hexadecimal digits (either case, nothing else) into out[0 .. text.size()/2); fails on an odd length.
[[nodiscard]] bool decodeHex(std::string_view text, unsigned char* out);

// Strict Base64: length a multiple of 4, only the standard alphabet, at most two
// "=" and only at the end; `out` needs text.size() / 4 * 3 bytes.
[[nodiscard]] bool decodeBase64(std::string_view text, unsigned char* out, std::size_t& decodedSize);

// The three passes in order, with the verdict vault::decodeHexBase64 must give.
[[nodiscard]] vault::HexBase64Fault decodeHexBase64(std::string_view hex, std::string& text);

} // namespace reference
