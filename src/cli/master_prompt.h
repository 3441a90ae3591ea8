#pragma once
// Reading the master password: from the terminal with echo off, or from the
// first line of standard input. Never from the command line or the environment,
// where other processes and shell histories see it.

#include "vault/secure.h"

#include <optional>
#include <string>

namespace cli {

// The typed password without its line break, or nothing with `problem` set.
[[nodiscard]] std::optional<vault::SecureString> readMasterPassword(bool fromStandardInput, std::string& problem);

} // namespace cli
