#pragma once
// Reading passwords: from the terminal with echo off, or from lines of standard
// input. Never from the command line or the environment, where other processes
// and shell histories see them. A signal that ends the program while echo is off
// turns echo back on first.

#include "files/secure.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// The master password without its line break (the first line of standard input
// with `fromStandardInput`), or nothing with `problem` set.
[[nodiscard]] std::optional<vault::SecureString> readMasterPassword(bool fromStandardInput, std::string& problem);

// The master password of another key file `keyName`, asked after this
// directory's: the next line of standard input with `fromStandardInput`.
[[nodiscard]] std::optional<vault::SecureString> readOtherMasterPassword(bool fromStandardInput, const std::string& keyName,
                                                                         std::string& problem);

// A new entry password: the next line of standard input with `fromStandardInput`,
// else typed twice on the terminal; nothing with `problem` set.
[[nodiscard]] std::optional<vault::SecureString> readEntryPassword(bool fromStandardInput, std::string& problem);

// A new master password and its repetition, as typed: the next two lines of
// standard input with `fromStandardInput` (`missing` says where they should be
// when they are not there), else asked on the terminal; the caller judges them.
// Nothing with `problem` set.
[[nodiscard]] std::optional<std::array<vault::SecureString, 2>> readNewMasterPassword(bool fromStandardInput,
                                                                                    const std::string& missing,
                                                                                    std::string& problem);

// A line typed on standard input after `prompt` on standard error, with echo: an
// answer to a question, never a password. Nothing at the end of the input.
[[nodiscard]] std::optional<std::string> readAnswer(std::string_view prompt);

} // namespace cli
