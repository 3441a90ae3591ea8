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

struct CommandSpec;

struct Options {
    std::string command;
    std::map<std::string, std::string, std::less<>> values; // given options with their value ("" for a flag)
    std::vector<std::string> arguments;                      // the words after the command

    [[nodiscard]] bool has(std::string_view name) const { return values.find(name) != values.end(); }
    [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
    [[nodiscard]] std::string directoryName() const { return value("--directory").value_or("."); }
};

// Reads the command line against the command table; nothing when it is wrong,
// with the reason in `problem`. `spec` is the command's row, when one is named.
[[nodiscard]] std::optional<Options> parseOptions(const std::vector<std::string>& arguments, const CommandSpec*& spec,
                                                  std::string& problem);

} // namespace cli
