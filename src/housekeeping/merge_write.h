#pragma once
// Carrying a merge plan out, the same for both front-ends: the list of removals
// first gains what its conflict copies hold, so that the store never lacks a line
// the list does not name; then the store gains the new lines by one append, or by
// one replace, with its backup, when lines on the list are taken out of it.

#include "housekeeping/merge.h"
#include "vault/directory.h"
#include "vault/removals.h"

#include <string>
#include <system_error>

namespace housekeeping {

struct MergeWrite {
    std::error_code listError;    // the list of removals could not gain its copies' lines: nothing was written
    std::error_code storeError;   // the store could not be written: it is as it was
    std::string backup;           // the earlier store, when lines were taken out
    bool groupLost = false;       // the store stayed the user's but left its group
    std::error_code removalError; // lines taken out but not added to the list: a merge may bring them back

    [[nodiscard]] bool failed() const { return listError || storeError; }
};

[[nodiscard]] MergeWrite carryOutMerge(const vault::Directory& directory, const MergePlan& plan,
                                       const vault::Removals& removals);

} // namespace housekeeping
