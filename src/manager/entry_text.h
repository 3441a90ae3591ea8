#pragma once
// An entry's pieces, which are Latin-1 (ASCII) bytes, as texts of the windows.

#include "vault/record.h"

#include <QString>

namespace manager {

// Piece `index` of an entry; empty when the entry has fewer pieces.
[[nodiscard]] inline QString pieceText(const vault::Pieces& pieces, std::size_t index)
{
    return index < pieces.size()
        ? QString::fromLatin1(pieces[index].data(), static_cast<qsizetype>(pieces[index].size()))
        : QString();
}

} // namespace manager
