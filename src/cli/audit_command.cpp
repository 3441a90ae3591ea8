// Invariant: the audit writes no file, and says nothing on stdout until every
// finding is known; a breach list that fails refuses the whole audit.
#include "housekeeping/audit.h"
#include "cli/audit_report.h"
#include "cli/handlers.h"
#include "cli/session.h"

namespace cli {

// The store's upkeep is shared with the windows; the companion tells its results.
using namespace housekeeping;

int audit(Session& session)
{
    const std::string format = session.options.value(option::format).value_or("text");
    if (format != "text" && format != "json")
        return session.fail(Usage, "Укажите --format text или --format json.");
    // The list is opened, and its ends checked, before the master password is asked.
    const std::optional<std::string> path = session.options.value(option::breaches);
    std::optional<breach_list::BreachList> breaches;
    if (path) {
        breach_list::Fault fault;
        if (!(breaches = breach_list::BreachList::open(vault::Directory("."), *path, fault)))
            return session.fail(FileFailure, breachListProblem(*path, fault));
    }
    vault::Entries entries;
    if (const int status = session.readEntries(entries); status != Done)
        return status;
    const Audit audit = auditEntries(entries, breaches ? &*breaches : nullptr);
    if (audit.listFault)
        return session.fail(FileFailure, breachListProblem(*path, audit.listFault));
    if (audit.hashFailed)
        return session.fail(FileFailure, "OpenSSL не вычислил SHA-1 пароля: утечки не проверены.");
    session.out << (format == "json" ? auditJson(audit) : auditText(audit));
    const bool found = std::any_of(audit.entries.begin(), audit.entries.end(),
                                   [](const EntryFindings& entry) { return entry.anyFinding(); });
    return found ? Refused : Done;
}

} // namespace cli
