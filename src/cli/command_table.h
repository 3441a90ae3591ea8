#pragma once
// The one table of the companion's commands: each row gives a command's name,
// its own options and arguments, its handler and its help. Nothing else names a command.

#include <span>
#include <string_view>
#include <vector>

namespace cli {

class Session;

enum class OptionKind {
    Flag,          // --name
    Value,         // --name VALUE or --name=VALUE
    OptionalValue, // --name or --name=VALUE
};

struct OptionSpec {
    std::string_view name;
    OptionKind kind;
};

struct CommandSpec {
    std::string_view name;
    std::vector<std::string_view> options;   // beside --password-stdin, --directory and --help
    std::size_t minArguments;                // words after the command
    std::vector<std::string_view> arguments; // their names, for messages; as many as may be given
    int (*handler)(Session&);
    std::string_view help;
};

// Every command, in the order the general help lists them.
[[nodiscard]] std::span<const CommandSpec> commandTable();
[[nodiscard]] const CommandSpec* findCommand(std::string_view name);

// Every option any command takes; the first three are every command's.
[[nodiscard]] std::span<const OptionSpec> optionTable();
[[nodiscard]] bool isCommonOption(std::string_view name);

} // namespace cli
