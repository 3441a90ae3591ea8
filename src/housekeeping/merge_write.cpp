/*
 * Runs a merge in three steps: the list of removals is read, the copies are planned against it,
 * and the plan is written. The plan and the write both use the one reading of the list held in the
 * run. A failed step ends the run with its error in the result.
 */
#include "housekeeping/merge_write.h"

#include "vault/store.h"
#include "vault/store_replace.h"

namespace housekeeping {

MergeWrite carryOutMerge(const vault::Directory& directory, const MergePlan& plan, const vault::Removals& removals)
{
    MergeWrite result;
    if ((result.listError = vault::addRemovals(directory, removals.missing)))
        return result;
    // With no line to take out, an append is enough. The plan's mark is passed on only if it has
    // one, else null.
    if (plan.takenOut.empty()) {
        result.storeError = vault::appendRecords(directory, plan.records, plan.storeMark ? &*plan.storeMark : nullptr);
        return result;
    }
    std::vector<vault::LineChange> changes;
    // The two vectors run in parallel: takenOutFor[i] belongs to the line numbered takenOut[i].
    for (std::size_t i = 0; i < plan.takenOut.size(); ++i)
        changes.push_back({plan.takenOut[i], std::nullopt, plan.takenOutFor[i]});
    const vault::StoreReplace replaced = vault::replaceStoreLines(directory, changes, plan.records);
    result.storeError = replaced.error;
    result.backup = replaced.backup;
    result.groupLost = replaced.groupLost;
    return result;
}

MergeRun runMerge(const vault::Directory& directory, const vault::VaultKey& key, const vault::VaultKey* otherKey,
                  const std::vector<CopyFile>& copies, MergeStep step, bool keepRemoved)
{
    MergeRun run;
    if (!keepRemoved)
        run.removals = vault::readRemovals(directory);
    if (run.removals.error && step == MergeStep::Write)
        return run;
    // With keepRemoved the list was never read, so replacedBy points to an empty map.
    run.plan = planMerge(directory, key, otherKey, copies, keepRemoved ? nullptr : &run.removals.lines,
                         &run.removals.replacedBy);
    if (step == MergeStep::Write && !run.plan.refused())
        run.written = carryOutMerge(directory, run.plan, run.removals);
    return run;
}

} // namespace housekeeping
