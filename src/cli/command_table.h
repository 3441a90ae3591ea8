#pragma once
// The one table of the companion's commands: each row gives a command's name,
// its own options and arguments, its handler and its help. Nothing else names a command.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

class Session;

enum class OptionKind {
    Flag,          // --name
    Value,         // --name VALUE or --name=VALUE
    OptionalValue, // --name or --name=VALUE
};

// Which command lines an option belongs on, beside those of the commands that list it.
enum class OptionScope {
    Command,      // only the commands whose row lists it
    EveryCommand, // every command, and the line without one
    NoCommand,    // only the line without a command
};

struct OptionRow {
    std::string_view name;
    OptionKind kind;
    OptionScope scope = OptionScope::Command;
};

struct CommandRow {
    std::string_view name;
    std::vector<std::string_view> options;   // its own, beside those of every command
    std::size_t minArguments;                // words after the command
    std::vector<std::string_view> arguments; // their names, for messages; as many as may be given
    int (*handler)(Session&);
    std::string_view help;
    bool repeatsLastArgument = false; // the last argument may be given any number of times
    // Its own options that it takes bare, though the option table gives them a value.
    std::vector<std::string_view> flags = {};
};

// Every command, in the order the general help lists them.
[[nodiscard]] std::span<const CommandRow> commandTable();
[[nodiscard]] const CommandRow* findCommand(std::string_view name);
// "Неизвестная команда NAME.", and the command meant when one is near it (a letter
// or two away): "Возможно, имелась в виду команда list."
[[nodiscard]] std::string unknownCommandText(std::string_view name);

// Every option, with the commands it belongs to.
[[nodiscard]] std::span<const OptionRow> optionTable();
[[nodiscard]] const OptionRow* findOption(std::string_view name);
// How `option` is given on the command line of `row` (of no command when null).
[[nodiscard]] OptionKind kindOf(const OptionRow& option, const CommandRow* row);
// Whether an option belongs on the command line of `row` (of no command when null).
[[nodiscard]] bool belongsTo(const OptionRow& option, const CommandRow* row);

} // namespace cli
