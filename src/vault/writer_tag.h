#pragma once
// Which directory on which machine wrote a temporary or a record of a write of
// several steps. With a whole directory synced, another machine's records and
// temporaries arrive beside this one's; with a link target shared, another
// directory's too, beyond the reach of this directory's lock. Each side acts on
// its own only.

#include "vault/directory.h"

#include <string>
#include <string_view>

namespace vault {

// Eight hex digits of the SHA-256 of the machine's ID (/etc/machine-id, else its
// host name) and the inode and birth time of `directory`, the directory whose lock
// the writer holds. No device number: a disk gets another at each mount.
[[nodiscard]] std::string writerTag(const Directory& directory);

[[nodiscard]] bool isWriterTag(std::string_view text);

} // namespace vault
