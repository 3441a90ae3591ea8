#pragma once
// What an audit finds in the entries: passwords that entries share, passwords
// zxcvbn estimates weak, and passwords a breach list holds. The passwords are
// read where the entries keep them; the findings name entries only.

#include "breach_list/breach_list.h"
#include "housekeeping/password_strength.h"
#include "vault/store.h"

#include <optional>
#include <string>
#include <vector>

namespace housekeeping {

struct EntryFindings {
    std::size_t number = 0; // from 1, in saved order
    std::string service;
    std::string login;
    std::vector<std::size_t> reusedWith; // the numbers of the other entries with the same password
    std::vector<std::size_t> namesakes;  // the numbers of the other entries with the same service and login
    double bits = 0;                     // zxcvbn's estimate
    bool weak = false;                   // bits below strongBits
    std::optional<std::string> breached; // the list's count (decimal digits), when a list was given

    [[nodiscard]] bool isBreached() const { return breached && *breached != "0"; }
    [[nodiscard]] bool anyFinding() const { return !reusedWith.empty() || weak || isBreached(); }
};

struct Audit {
    std::vector<EntryFindings> entries;
    bool breachesChecked = false;
    breach_list::Fault listFault; // the list could not be read, or is not the format
    bool hashFailed = false;      // OpenSSL computed no SHA-1
    bool stopped = false;         // stopped by its progress's stop: the findings are incomplete
};

// Audits `entries`, looking each distinct password up in `breaches` when there
// is a list. A fault of the list, or of SHA-1, stops the audit. With `progress`,
// its total is the distinct passwords, each done once estimated.
[[nodiscard]] Audit auditEntries(const vault::Entries& entries, breach_list::BreachList* breaches,
                                 Progress* progress = nullptr);

} // namespace housekeeping
