#pragma once
// Lower-case hexadecimal for the hashes, salts and tags the files hold.

#include <cstddef>
#include <string>
#include <string_view>

namespace vault {

// Appends the lower-case hexadecimal form of `size` bytes to `out`.
void appendHex(std::string& out, const unsigned char* data, std::size_t size);

// Decodes hexadecimal digits (either case, nothing else) into out[0 .. text.size()/2).
// Fails on an odd length or any other character.
[[nodiscard]] bool decodeHex(std::string_view text, unsigned char* out);

} // namespace vault
