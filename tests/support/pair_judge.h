#pragma once
// Judging a directory's Key and Passwords from outside, with OpenSSL alone (the
// raw sealer's reader): which password opens which entries.

#include "support/raw_sealer.h"

#include <optional>
#include <string>
#include <vector>

namespace judge {

using Pieces = std::vector<std::string>;

// Each line of `store` opened with `key`, in order; nothing for a line that does not open.
[[nodiscard]] std::vector<std::optional<Pieces>> openLines(const raw::Key& key, const std::string& store);

// Whether `password` opens `keyFile` and every line of `store`, to exactly `entries`, in order.
[[nodiscard]] bool opensAll(const std::string& keyFile, const std::string& store, const std::string& password,
                            const std::vector<Pieces>& entries);

// Whether `password` opens `keyFile`, or any line of `store` under the key it
// derives with the salt of `keyFile`.
[[nodiscard]] bool opensAny(const std::string& keyFile, const std::string& store, const std::string& password);

} // namespace judge
