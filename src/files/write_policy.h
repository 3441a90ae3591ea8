#pragma once
// The write policy, which every writer follows (the store's append and replace,
// the key file, the agreement file, and every command that writes several files).
// Each rule has its own header, included here for the writers:
// - Links are followed (file_location.h): a name that is a symbolic link leads to
//   the file that is written, in that file's own directory, and the link stays as
//   it is; a store kept in a synced folder and linked in is the one that changes.
//   Nothing is written through a dangling link, and no file is created through a link.
// - Owner and mode are kept (ownership.h): a replaced file keeps its owner, its
//   group and its permissions (narrowed to the file's kind, 0600 for secrets, never
//   widened); where the owner cannot be kept (another user runs the write) it is
//   refused. The owner's own file in a group the owner is not in keeps its owner,
//   and the new file takes the owner's group: the writer says so. A file its owner
//   may not write (0400) is refused by every write, whoever runs it.
// - A file with other names (hard links) is never replaced (file_replace.h): the
//   rename would split the names, the others keeping the old bytes. It is refused
//   (Error::HardLinked); appends, in place, reach every name.
// - A replace (file_replace.h) writes a temporary beside the file, syncs it, renames
//   it over the file and syncs the directory: a cut at any moment leaves the old
//   file or the new one whole. A failed replace leaves every byte, the mode and the
//   owner as they were, and no temporary; the temporary of one cut short is removed
//   by the next writer to take the directory lock (leftovers.h).
// - An append writes after the last LF under the file's lock and syncs; a failed
//   one puts back the old bytes and length (the store's append).
// - A backup (backups.h) is a copy: the old bytes in a new private file
//   "<name>.backup-YYYYMMDD-HHMMSS" beside the name, owned by the file's owner,
//   synced before anything replaces the file; never a hard link, which would share
//   the file's later changes of mode, and never over an earlier backup. A backup
//   cut short by a failure is removed. Nothing that holds entries or a key is
//   replaced without such a copy.
// Nothing here blocks on a FIFO (file_access.h).

#include "files/backups.h"
#include "files/file_access.h"
#include "files/file_location.h"
#include "files/file_replace.h"
#include "files/leftovers.h"
#include "files/ownership.h"
