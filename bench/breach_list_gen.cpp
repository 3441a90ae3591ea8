// breach-list-gen OUT LINES [HASHES]
// Writes a breach list "ordered by hash" of LINES random SHA-1-sized hashes,
// uniform like real ones, plus the hashes of the file HASHES (40 hexadecimal
// digits a line, any case), each as "HASH:COUNT" and CR LF, sorted. The hashes
// are drawn bucket by bucket of their leading 20 bits, each bucket's share drawn
// from the binomial law and sorted on its own, so no pass over the whole list is
// needed; the seed is fixed, so the same arguments give the same file.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Hash = std::array<std::uint64_t, 3>; // 160 bits: 64, 64 and the top 32 of the last

constexpr int bucketBits = 20;
constexpr std::uint64_t buckets = std::uint64_t{1} << bucketBits;

std::uint64_t bucketOf(const Hash& hash) { return hash[0] >> (64 - bucketBits); }

bool parseHash(const std::string& text, Hash& hash)
{
    if (text.size() < 40)
        return false;
    hash = {};
    for (std::size_t i = 0; i < 40; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        hash[i / 16] |= static_cast<std::uint64_t>(digit) << (i < 32 ? 60 - 4 * (i % 16) : 60 - 4 * (i - 32));
    }
    return true;
}

void appendLine(std::string& out, const Hash& hash, std::uint64_t count)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < 40; ++i)
        out += digits[(hash[i / 16] >> (i < 32 ? 60 - 4 * (i % 16) : 60 - 4 * (i - 32))) & 15];
    out += ':';
    out += std::to_string(count);
    out += "\r\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: breach-list-gen OUT LINES [HASHES]\n");
        return 2;
    }
    const std::uint64_t lines = std::stoull(argv[2]);
    std::vector<Hash> included;
    if (argc == 4) {
        std::ifstream hashes(argv[3]);
        Hash hash;
        for (std::string line; std::getline(hashes, line);)
            if (parseHash(line, hash))
                included.push_back(hash);
        std::sort(included.begin(), included.end());
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::mt19937_64 engine(20240601);
    std::string text;
    std::vector<Hash> bucket;
    std::uint64_t left = lines;
    std::uint64_t written = 0;
    auto next = included.begin();
    for (std::uint64_t b = 0; b < buckets; ++b) {
        std::binomial_distribution<std::uint64_t> share(left, 1.0 / static_cast<double>(buckets - b));
        const std::uint64_t count = b + 1 == buckets ? left : share(engine);
        left -= count;
        bucket.clear();
        for (std::uint64_t i = 0; i < count; ++i)
            bucket.push_back({(engine() >> bucketBits) | b << (64 - bucketBits), engine(), engine() & 0xFFFFFFFF00000000});
        for (; next != included.end() && bucketOf(*next) == b; ++next)
            bucket.push_back(*next);
        std::sort(bucket.begin(), bucket.end());
        bucket.erase(std::unique(bucket.begin(), bucket.end()), bucket.end());
        for (const Hash& hash : bucket) // most hashes a few times, some many
            appendLine(text, hash, 1 + (engine() % 16 == 0 ? engine() % 100000 : engine() % 20));
        written += bucket.size();
        if (text.size() > (1 << 22) || b + 1 == buckets) {
            if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
                std::perror(argv[1]);
                return 1;
            }
            text.clear();
        }
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::printf("lines=%llu\n", static_cast<unsigned long long>(written));
    return 0;
}
