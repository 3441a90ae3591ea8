#pragma once
// What a write killed partway leaves in the directory once its record (if any)
// has been acted on: temporaries that hold a file's next content and will never
// be renamed.

#include "files/directory.h"

namespace vault {

// Removes the temporaries of Key, Passwords, user_agreement and of the step
// records (beside the files those names lead to, too). A temporary of the store
// holds its entries, removed ones included, so none may outlive its write. Only
// under the directory lock, after finishMasterChange and undoCutAppend, since a
// writer's own temporaries look the same while it runs.
void removeLeftoverTemporaries(const Directory& directory);

} // namespace vault
