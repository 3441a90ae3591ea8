#pragma once
// What the commands that replace the store say beside their result: of the list
// of removals (vault/removals.h), and of a group that could not be kept.

#include "cli/session.h"

#include <system_error>

namespace cli {

// Warns, when `error` is set, that the old lines are out of the store but not on
// the list, so that a merge may bring them back.
void tellRemovalError(Session& session, std::error_code error);

// Says, when `groupLost`, that the store stayed the user's but left its group.
void tellGroupLost(Session& session, bool groupLost);

} // namespace cli
