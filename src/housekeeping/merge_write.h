#pragma once
// Carrying a merge plan out, the same for both front-ends: the list of removals
// first gains what its conflict copies hold, so that the store never lacks a line
// the list does not name; then the store gains the new lines by one append, or by
// one replace, with its backup, when lines on the list are taken out of it.

#include "files/directory.h"
#include "housekeeping/merge.h"
#include "vault/removals.h"

#include <string>
#include <system_error>
#include <vector>

namespace housekeeping {

struct MergeWrite {
    std::error_code listError;    // the list of removals could not gain its copies' lines: nothing was written
    std::error_code storeError;   // the store could not be written: it is as it was
    std::string backup;           // the earlier store, when lines were taken out
    bool groupLost = false;       // the store stayed the user's but left its group

    [[nodiscard]] bool failed() const { return listError || storeError; }
};

[[nodiscard]] MergeWrite carryOutMerge(const vault::Directory& directory, const MergePlan& plan,
                                       const vault::Removals& removals);

// A merge as both front-ends run it: the list of removals read, the copies
// planned against it, and the plan carried out when asked for and nothing refuses it.
struct MergeRun {
    vault::Removals removals;
    MergePlan plan;
    MergeWrite written; // of the write, when there was one
};

enum class MergeStep { Plan, Write };

// Reads the list of removals of `directory` (none when `keepRemoved`: every line
// may come back), plans the merge of `copies` into the store opened by `key` (and
// `otherKey`), and at MergeStep::Write carries the plan out unless it is refused.
// A list that cannot be read stops a write before planning; a plan alone counts
// without it.
[[nodiscard]] MergeRun runMerge(const vault::Directory& directory, const vault::VaultKey& key, const vault::VaultKey* otherKey,
                                const std::vector<CopyFile>& copies, MergeStep step, bool keepRemoved = false);

} // namespace housekeeping
