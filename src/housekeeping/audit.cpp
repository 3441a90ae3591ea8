// Invariant: every distinct password is estimated and looked up once, and its
// SHA-1 (what the list is searched with) is wiped after its lookup.
#include "housekeeping/audit.h"

#include "housekeeping/password_strength.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <functional>
#include <future>
#include <numeric>
#include <span>
#include <system_error>

namespace housekeeping {

namespace {

// The SHA-1 of `password` as the list writes it, 40 upper-case hexadecimal digits.
bool sha1Hex(std::string_view password, std::array<char, breach_list::hashDigits>& hex)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    const bool hashed = EVP_Digest(password.data(), password.size(), digest.data(), &size, EVP_sha1(), nullptr) == 1
        && size * 2 == hex.size();
    for (std::size_t i = 0; hashed && i < size; ++i) {
        hex[2 * i] = "0123456789ABCDEF"[digest[i] >> 4];
        hex[2 * i + 1] = "0123456789ABCDEF"[digest[i] & 15];
    }
    OPENSSL_cleanse(digest.data(), digest.size());
    return hashed;
}

// Calls `visit` with each group of the entries 0 to count-1 that have equal `key`,
// groups in the order of their keys, each group's indexes in saved order (the
// sort is stable).
template <class Key, class Visit>
void forEachGroup(std::size_t count, const Key& key, const Visit& visit)
{
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    for (std::size_t at = 0; at < order.size();) {
        std::size_t end = at + 1;
        while (end < order.size() && key(order[end]) == key(order[at]))
            ++end;
        visit(std::span<const std::size_t>(order).subspan(at, end - at));
        at = end;
    }
}

// Adds to each member's `numbers` in `audit` the numbers of the others of `group`, in saved order.
void tellOthers(std::span<const std::size_t> group, Audit& audit, std::vector<std::size_t> EntryFindings::*numbers)
{
    for (const std::size_t member : group)
        for (const std::size_t other : group)
            if (other != member)
                (audit.entries[member].*numbers).push_back(other + 1);
}

} // namespace

Audit auditEntries(const vault::Entries& entries, breach_list::BreachList* breaches, Progress* progress)
{
    Audit audit;
    audit.breachesChecked = breaches != nullptr;
    audit.entries.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EntryFindings& entry = audit.entries[i];
        entry.number = i + 1;
        entry.service = piece(entries[i], 0);
        entry.login = piece(entries[i], 1);
    }
    std::vector<std::size_t> groupOf(entries.size());
    std::vector<std::size_t> first;    // the first entry of each distinct password
    std::vector<const char*> distinct; // each distinct password once, NUL-terminated as the entries keep it
    const auto password = [&entries](std::size_t i) { return piece(entries[i], 2); };
    forEachGroup(entries.size(), password, [&](std::span<const std::size_t> group) {
        first.push_back(group.front());
        distinct.push_back(entries[group.front()].size() > 2 ? entries[group.front()][2].c_str() : "");
        for (const std::size_t member : group)
            groupOf[member] = first.size() - 1;
        tellOthers(group, audit, &EntryFindings::reusedWith);
    });
    // Namesakes: the same service and login.
    const auto name = [&entries](std::size_t i) { return std::pair(piece(entries[i], 0), piece(entries[i], 1)); };
    forEachGroup(entries.size(), name, [&](std::span<const std::size_t> group) {
        tellOthers(group, audit, &EntryFindings::namesakes);
    });
    if (progress)
        progress->total = distinct.size();

    // zxcvbn keeps the processors busy while the lookups wait for the list's reads.
    std::future<std::vector<double>> estimating;
    try {
        estimating = std::async(std::launch::async, estimateBits, std::cref(distinct), progress);
    } catch (const std::system_error&) {
        estimating = std::async(std::launch::deferred, estimateBits, std::cref(distinct), progress); // no thread to be had
    }
    std::vector<std::string> counts(distinct.size());
    if (breaches) {
        std::array<char, breach_list::hashDigits> hash{};
        for (std::size_t group = 0; group < first.size() && !(progress && progress->stop); ++group) {
            if (!sha1Hex(password(first[group]), hash)) {
                audit.hashFailed = true;
                break;
            }
            breach_list::Lookup lookup = breaches->lookup({hash.data(), hash.size()});
            if ((audit.listFault = lookup.fault))
                break;
            counts[group] = lookup.listed ? std::move(lookup.count) : "0";
        }
        OPENSSL_cleanse(hash.data(), hash.size());
    }
    const std::vector<double> bits = estimating.get();
    audit.stopped = progress && progress->stop;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EntryFindings& entry = audit.entries[i];
        entry.bits = bits[groupOf[i]];
        entry.weak = entry.bits < strongBits;
        if (breaches)
            entry.breached = counts[groupOf[i]];
    }
    return audit;
}

} // namespace housekeeping
