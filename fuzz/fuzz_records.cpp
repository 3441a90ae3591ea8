// Feeds arbitrary bytes to the record decoder and, as the content of a whole
// store, to the store reader, both under a fixed vault key and all in memory.
// Properties: a decoded record has at least one piece and reads back identical
// through the store reader; the reader sees one line per LF, and the rest as
// the tail.

#include "fuzz_key.h"
#include "vault/record.h"
#include "vault/store.h"

#include <algorithm>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const vault::VaultKey key = fuzzKey();
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const auto pieces = vault::decodeRecord(key, input);
    if (pieces && pieces->empty())
        __builtin_trap(); // a decoded record always has at least one piece
    if (pieces) {
        bool identical = false;
        const vault::StoreScan scan =
            vault::scanRecordBytes(std::string(input) + '\n', key, [&](const vault::StoreLine& line) {
                identical = line.fault == vault::RecordFault::None && line.pieces == *pieces;
                return true;
            });
        if (!identical || scan.lines != 1 || scan.tailSize != 0)
            __builtin_trap(); // what the decoder accepts, the store reader returns unchanged
    }

    const vault::StoreScan scan = vault::scanRecordBytes(input, key, [](const vault::StoreLine&) { return true; });
    const auto lastLf = input.rfind('\n');
    const std::size_t tail = lastLf == std::string_view::npos ? input.size() : input.size() - lastLf - 1;
    if (scan.error || scan.lines != static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n'))
        || scan.tailSize != tail)
        __builtin_trap(); // one line per LF, and what follows the last one is the tail
    return 0;
}
