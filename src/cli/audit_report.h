#pragma once
// An audit told to a person (one Russian line per finding, then a summary) or
// to a script (one JSON object); neither ever holds a password. And why a
// breach list cannot be used, in Russian.

#include "housekeeping/audit.h"

#include <string>

namespace cli {

[[nodiscard]] std::string auditText(const housekeeping::Audit& audit);
[[nodiscard]] std::string auditJson(const housekeeping::Audit& audit);
// Appends `text` to `json` as a JSON string, quoted and escaped.
void appendJsonString(std::string& json, std::string_view text);

// Why the list `path` cannot be used: what was found and at which byte (from 0).
[[nodiscard]] std::string breachListProblem(const std::string& path, const breach_list::Fault& fault);

} // namespace cli
