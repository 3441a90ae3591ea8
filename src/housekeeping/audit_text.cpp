/*
 * Turns a finished audit into Russian sentences, a report order and counts, leaving the audit
 * itself unchanged. One test, listedInReport, decides both which entries the report shows and
 * which the summary counts as having findings, so the two agree. The order is made of pointers
 * into the audit's entries, so the audit must outlive it and its vector must stay unmodified
 * meanwhile.
 */
#include "housekeeping/audit_text.h"

#include "wording/wording.h"

#include <algorithm>
#include <cmath>

namespace housekeeping {

namespace {

// The estimate in tenths of a bit, rounded down, so that a weak password never shows 65 bits.
long long bitsInTenths(const EntryFindings& entry)
{
    auto tenths = static_cast<long long>(std::floor(entry.bits * 10));
    // Just below the limit the multiplication itself can round up to 650, which the floor would
    // keep; the cap makes it 649.
    if (entry.weak)
        tenths = std::min<long long>(tenths, static_cast<long long>(strongBits * 10) - 1);
    return tenths;
}

} // namespace

std::vector<std::string> findingSentences(const EntryFindings& entry)
{
    std::vector<std::string> sentences;
    if (entry.isBreached())
        sentences.push_back("пароль есть в списке утечек, встречается " + *entry.breached + " "
                            + std::string(wording::formAfter(*entry.breached, wording::timeForms)) + ".");
    if (!entry.reusedWith.empty())
        sentences.push_back("тот же пароль, что у " + wording::ofEntries(entry.reusedWith) + ".");
    if (entry.weak)
        sentences.push_back("слабый пароль: " + wording::countedTenths(bitsInTenths(entry), wording::bitForms)
                            + " по оценке zxcvbn, нужно не меньше " + std::to_string(static_cast<int>(strongBits)) + ".");
    if (!entry.namesakes.empty())
        sentences.push_back("тот же сервис и логин, что у " + wording::ofEntries(entry.namesakes) + ".");
    return sentences;
}

bool listedInReport(const EntryFindings& entry) { return entry.anyFinding() || !entry.namesakes.empty(); }

std::vector<const EntryFindings*> reportOrder(const Audit& audit)
{
    std::vector<const EntryFindings*> order;
    for (const EntryFindings& entry : audit.entries)
        if (listedInReport(entry))
            order.push_back(&entry);
    // Stable, so that saved order survives in both groups: with only entry 3 breached, 1, 2, 3, 4
    // becomes 3, 1, 2, 4.
    std::stable_partition(order.begin(), order.end(), [](const EntryFindings* entry) { return entry->isBreached(); });
    return order;
}

FindingCounts countFindings(const Audit& audit)
{
    FindingCounts counts;
    for (const EntryFindings& entry : audit.entries) {
        // Each bool adds 0 or 1. An entry can fall under several kinds but is listed once, so the
        // kinds may add up to more than the listed total.
        counts.breached += entry.isBreached();
        counts.reused += !entry.reusedWith.empty();
        counts.weak += entry.weak;
        counts.namesakes += !entry.namesakes.empty();
        counts.listed += listedInReport(entry);
    }
    return counts;
}

std::string summaryText(const Audit& audit)
{
    const FindingCounts counts = countFindings(audit);
    std::string text = "Записей: " + std::to_string(audit.entries.size()) + ", с находками: " + std::to_string(counts.listed) + " (";
    if (audit.breachesChecked)
        text += "в утечках: " + std::to_string(counts.breached) + ", ";
    return text + "повторов: " + std::to_string(counts.reused) + ", слабых: " + std::to_string(counts.weak)
        + ", одноименных: " + std::to_string(counts.namesakes) + ").";
}

} // namespace housekeeping
