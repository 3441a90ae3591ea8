#include "vault/removals.h"

#include "files/hex.h"
#include "vault/bin_file.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>

namespace vault {

namespace {

constexpr std::size_t digestDigits = 64;

bool isRemoval(std::string_view line)
{
    return line.size() == digestDigits && line.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Fetched once: SHA256() looks the digest up at every call, under a lock a scan's threads share.
const EVP_MD* sha256()
{
    static EVP_MD* const digest = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return digest;
}

} // namespace

std::string removalOf(std::string_view line)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    if (!sha256() || EVP_Digest(line.data(), line.size(), digest, nullptr, sha256(), nullptr) != 1)
        SHA256(reinterpret_cast<const unsigned char*>(line.data()), line.size(), digest);
    std::string text;
    appendHex(text, digest, sizeof digest);
    return text;
}

RemovalFinder::RemovalFinder(const std::unordered_set<std::string>& removals) : context_(EVP_MD_CTX_new())
{
    static_assert(std::tuple_size_v<decltype(digests_)::value_type> == SHA256_DIGEST_LENGTH);
    digests_.reserve(removals.size());
    for (const std::string& removal : removals)
        if (isRemoval(removal) && !decodeHex(removal, digests_.emplace_back().data()))
            digests_.pop_back();
    std::sort(digests_.begin(), digests_.end());
}

RemovalFinder::~RemovalFinder() { EVP_MD_CTX_free(context_); }

std::optional<std::string> RemovalFinder::find(std::string_view line)
{
    if (digests_.empty())
        return std::nullopt;
    decltype(digests_)::value_type digest;
    unsigned int size = 0;
    if (!context_ || !sha256() || EVP_DigestInit_ex2(context_, sha256(), nullptr) != 1
        || EVP_DigestUpdate(context_, line.data(), line.size()) != 1 || EVP_DigestFinal_ex(context_, digest.data(), &size) != 1)
        SHA256(reinterpret_cast<const unsigned char*>(line.data()), line.size(), digest.data());
    if (!std::binary_search(digests_.begin(), digests_.end(), digest))
        return std::nullopt;
    std::string text;
    appendHex(text, digest.data(), digest.size());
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
