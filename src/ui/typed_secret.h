#pragma once
// Typed secrets handed to the vault, copied into buffers that are wiped when freed.

#include "files/secure.h"

#include <QString>

namespace ui {

// The vault's ASCII rule applied to a typed text where it lies, copying nothing.
[[nodiscard]] bool isAscii(const QString& text);

// The Latin-1 bytes of an ASCII text (the master password, a saved field).
[[nodiscard]] vault::SecureString secureLatin1(const QString& text);
// The UTF-8 bytes of any text, for rules that judge what was typed. An unpaired
// surrogate becomes the three bytes of its own code unit (as in WTF-8), where
// QString::toUtf8() would make it "?": so no text outside ASCII turns into
// ASCII, and no two texts into the same bytes.
[[nodiscard]] vault::SecureString secureUtf8(const QString& text);

} // namespace ui
