#pragma once
// The command line read into options and arguments. An option is accepted only
// when it is one of every command's or listed in the command's own table row.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Every option's name, as typed.
namespace option {
inline constexpr std::string_view passwordStdin = "--password-stdin";
inline constexpr std::string_view directory = "--directory";
inline constexpr std::string_view help = "--help";
inline constexpr std::string_view shortHelp = "-h"; // stands for --help
inline constexpr std::string_view version = "--version";
inline constexpr std::string_view format = "--format";
inline constexpr std::string_view output = "-o";
inline constexpr std::string_view toTerminal = "--to-terminal";
inline constexpr std::string_view skipInvalid = "--skip-invalid";
inline constexpr std::string_view numbers = "--numbers";
inline constexpr std::string_view number = "--number";
inline constexpr std::string_view passwordOnly = "--password-only";
inline constexpr std::string_view generate = "--generate";
inline constexpr std::string_view service = "--service";
inline constexpr std::string_view login = "--login";
inline constexpr std::string_view newPassword = "--new-password";
inline constexpr std::string_view breaches = "--breaches";
inline constexpr std::string_view dryRun = "--dry-run";
inline constexpr std::string_view key = "--key";
inline constexpr std::string_view acceptAgreement = "--accept-agreement";
inline constexpr std::string_view keepRemoved = "--keep-removed";
inline constexpr std::string_view seconds = "--seconds";
inline constexpr std::string_view showLine = "--show";
inline constexpr std::string_view forget = "--forget";
inline constexpr std::string_view forgetAll = "--forget-all";
inline constexpr std::string_view yes = "--yes";
inline constexpr std::string_view endOfOptions = "--";
} // namespace option

struct CommandRow;

struct Options {
    std::string command;
    std::map<std::string, std::string, std::less<>> values; // given options with their value ("" for a flag)
    std::vector<std::string> arguments;                      // the words after the command

    [[nodiscard]] bool has(std::string_view name) const { return values.find(name) != values.end(); }
    [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
    [[nodiscard]] std::string directoryName() const { return value(option::directory).value_or("."); }
};

// Reads the command line against the command table; nothing when it is wrong,
// with the reason in `problem`. `row` is the command's row, when one is named.
[[nodiscard]] std::optional<Options> parseOptions(const std::vector<std::string>& arguments, const CommandRow*& row,
                                                  std::string& problem);

} // namespace cli
