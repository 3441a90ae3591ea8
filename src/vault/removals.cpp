/*
 * Tells which store lines are gone, from the state that the bin files fold into. A line is known
 * by the SHA-256 of its bytes, so lookups in the result go through removalOf. What readRemovals
 * returns in missing can be handed to addRemovals, which folds it into the bin.
 */
#include "vault/removals.h"

#include "files/hex.h"
#include "vault/bin_file.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace vault {

std::string removalOf(std::string_view line)
{
    // Fetched once: SHA256() looks the digest up at every call, under a lock a scan's threads share.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // If the fetch or the digest fails, the one-shot call fills the same 32 bytes, so the text is
    // 64 hex digits either way.
    if (!sha256 || EVP_Digest(line.data(), line.size(), digest, nullptr, sha256, nullptr) != 1)
        SHA256(reinterpret_cast<const unsigned char*>(line.data()), line.size(), digest);
    std::string text;
    appendHex(text, digest, sizeof digest);
    return text;
}

std::string removalsListName(const Directory& directory) { return binLocation(directory).name; }

Removals readRemovals(const Directory& directory)
{
    BinState state;
    BinFiles files = readBinFiles(directory, state);
    Removals result{files.error, {}, {}, std::move(files.name), std::move(files.copies), std::move(files.missing)};
    if (result.error)
        return result;
    for (const auto& [hash, held] : state.hashes())
        if (state.listed(held)) {
            result.lines.insert(hash);
            // A listed line whose latest event is not Changed gets no successor.
            if (const BinEvent* last = state.latest(held); last && last->kind == BinKind::Changed)
                result.replacedBy.emplace(hash, last->next);
        }
    return result;
}

std::error_code addRemovals(const Directory& directory, const std::vector<std::string>& lines)
{
    if (lines.empty())
        return {};
    return updateBin(directory, [&](BinState& state) {
        for (const std::string& line : lines)
            state.fold(line + '\n');
    });
}

} // namespace vault
