#pragma once
// The registration window's three fields handed to the master-password rules
// (vault/master_rules.h): what the rules say of a user name and a new master
// password typed twice.

#include "vault/master_rules.h"

#include <QString>

namespace registration {

using vault::MasterVerdict;

[[nodiscard]] MasterVerdict judgeRegistration(const QString& name, const QString& first, const QString& second);

} // namespace registration
