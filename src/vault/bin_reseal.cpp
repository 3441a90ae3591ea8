// Invariant: the temporary holds every line the bin and its copies held, each that
// opened under the old key sealed under the new one and read back equal; no line
// it writes opens under the old key.
#include "vault/bin_reseal.h"

#include "files/errors.h"
#include "files/file_access.h"
#include "files/write_policy.h"
#include "vault/bin.h"
#include "vault/charset.h"
#include "vault/record.h"
#include "vault/removals.h"

#include <unistd.h>

#include <unordered_map>
#include <unordered_set>

namespace vault {

namespace {

constexpr std::size_t hashSize = 64; // removalOf's hex digits

// The sealed line a HASH keeps, if any: each of its lines is the same one.
const std::string* sealedLine(const BinHash& held)
{
    for (const BinEvent& event : held.events)
        if (!event.line.empty())
            return &event.line;
    return nullptr;
}

// A HASH of the bin, its line sealed anew, and the HASH it goes to.
struct Move {
    std::string from;
    std::string to;
    std::string line;
};

} // namespace

BinResealing::~BinResealing()
{
    if (!done_ && lock_.made() && lock_.fd() >= 0)
        ::unlinkat(location().directory.fd(), location().name.c_str(), 0);
}

std::error_code BinResealing::begin(const Directory& directory, const VaultKey& oldKey, const VaultKey& newKey,
                                    std::initializer_list<std::span<const ResealedLine>> store)
{
    if (std::error_code error = lock_.take(directory))
        return error;
    BinState state;
    BinFiles files = readBinFiles(directory, state);
    const std::int64_t now = binNow();
    if (files.error)
        return files.error;
    if (!state.tidy(now)) // expired lines are not sealed anew
        return Error::BinTooLarge;

    RecordDecoder oldDecoder(oldKey);
    RecordDecoder newDecoder(newKey);
    RecordEncoder encoder(newKey);
    Pieces pieces;
    Pieces back;
    std::vector<std::string_view> views;
    std::vector<Move> moves;
    std::unordered_map<std::string_view, std::size_t> moveOf;
    for (const std::string& hash : state.order()) {
        const std::string* line = sealedLine(state.hashes().at(hash));
        if (!line || oldDecoder.decode(*line, pieces) != RecordFault::None)
            continue; // under another key, or not a record: left as it is
        views.assign(pieces.begin(), pieces.end());
        Move move{hash, {}, {}};
        if (!encoder.encode(makeSalt(), views, move.line))
            return Error::SealingFailed;
        if (newDecoder.decode(move.line, back) != RecordFault::None || back != pieces)
            return Error::ChangeNotVerified;
        move.to = removalOf(move.line);
        moves.push_back(std::move(move));
    }
    for (std::size_t i = 0; i < moves.size(); ++i)
        moveOf.emplace(moves[i].from, i);
    // Only the pairs of the bin's own HASHes and NEXTs go through the state; the
    // store's other pairs are written as they are, up to the size tidy keeps.
    std::unordered_set<std::string_view> named;
    for (const auto& [hash, held] : state.hashes()) {
        named.insert(hash);
        for (const BinEvent& event : held.events)
            if (!event.next.empty())
                named.insert(event.next);
    }
    std::string pairs;
    std::size_t count = 0;
    for (const std::span<const ResealedLine> lines : store)
        count += lines.size();
    const std::size_t lineSize = 2 * hashSize + std::to_string(now).size() + 8; // "OLD anew TIME NEXT" and its LF
    pairs.reserve(std::min(count, static_cast<std::size_t>(maxBinSize / 4) / lineSize + 1) * lineSize);
    for (const std::span<const ResealedLine> lines : store)
        for (const ResealedLine& line : lines) {
            // A HASH whose line is still in the store follows the store's new line.
            if (const auto found = moveOf.find(line.old); found != moveOf.end())
                moves[found->second].to = line.next;
            if (named.contains(line.old))
                state.addAnew({line.old, now, line.next});
            else if (pairs.size() < static_cast<std::size_t>(maxBinSize / 4))
                appendAnewLine(pairs, line.old, now, line.next);
        }
    for (const Move& move : moves) {
        state.moveHash(move.from, move.to, move.line);
        state.addAnew({move.from, now, move.to});
    }
    state.followAnew(); // each NEXT to its new HASH
    if (!state.tidy(now, pairs.size()))
        return Error::BinTooLarge;

    const std::string text = state.text(); // the pairs follow it
    std::string written;
    if (std::error_code error = file_.begin(location().directory, location().name, privateFileMode); error
        || (error = writeAll(file_.fd(), text)) || (error = writeAll(file_.fd(), pairs)) || (error = file_.finish())
        || (error = readRegularFile(location().directory, file_.temporaryName(), text.size() + pairs.size() + 1,
                                    written)))
        return error;
    if (written.size() != text.size() + pairs.size() || written.compare(0, text.size(), text) != 0
        || written.compare(text.size(), pairs.size(), pairs) != 0)
        return Error::ChangeNotVerified;
    copies_ = std::move(files.copies);
    return {};
}

std::error_code BinResealing::commit()
{
    if (std::error_code error = file_.commit())
        return error;
    done_ = true;
    // Taken in whole, sealed anew: their lines under the old key go too.
    for (const std::string& copy : copies_)
        ::unlinkat(location().directory.fd(), copy.c_str(), 0);
    if (!copies_.empty())
        location().directory.sync();
    return {};
}

void BinResealing::keepTemporary()
{
    file_.keepTemporary();
    done_ = true;
}

} // namespace vault
