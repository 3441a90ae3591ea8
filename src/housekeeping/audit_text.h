#pragma once
// An audit's findings in Russian, as both front-ends tell them: each finding a
// sentence that names entries by their numbers, the order of a report (breached
// entries first) and the counts of each kind. Nothing here holds a password.

#include "housekeeping/audit.h"

#include <string>
#include <vector>

namespace housekeeping {

// The findings of `entry`, breach first, each a sentence from a small letter:
// "тот же пароль, что у записи 3.".
[[nodiscard]] std::vector<std::string> findingSentences(const EntryFindings& entry);

// Whether `entry` has anything a report lists (namesakes too).
[[nodiscard]] bool listedInReport(const EntryFindings& entry);

// The entries that a report lists, breached ones first, each group in saved order.
[[nodiscard]] std::vector<const EntryFindings*> reportOrder(const Audit& audit);

struct FindingCounts {
    std::size_t breached = 0, reused = 0, weak = 0, namesakes = 0, listed = 0;
};
[[nodiscard]] FindingCounts countFindings(const Audit& audit);

// "Записей: 10, с находками: 6 (в утечках: 2, повторов: 3, слабых: 5, одноименных: 0)."
// The breaches are counted only when a list was searched.
[[nodiscard]] std::string summaryText(const Audit& audit);

} // namespace housekeeping
