#pragma once
// What the commands that replace the store say beside their result: of a group
// that could not be kept.

#include "cli/session.h"

#include <system_error>

namespace cli {

// Says, when `groupLost`, that the store stayed the user's but left its group.
void tellGroupLost(Session& session, bool groupLost);

} // namespace cli
