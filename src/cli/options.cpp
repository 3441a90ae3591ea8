// Invariant: an Options value holds only options of the table, each allowed for
// its command, with a value exactly when its kind takes one, and no more
// arguments than the command's row names.
#include "cli/options.h"

#include "cli/command_table.h"

#include <algorithm>

namespace cli {

// An option given without a value comes back as "", not as nothing, so a caller can tell "given
// bare" from "not given".
std::optional<std::string> Options::value(std::string_view name) const
{
    const auto found = values.find(name);
    return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
}

namespace {

// Checks what was given against the command's row.
bool fitsCommand(const Options& options, const CommandRow& row, std::string& problem)
{
    if (options.has(option::help))
        return true; // the help is shown whatever else was typed
    // findOption() finds a row for each of these names, because parseOptions() stores them under
    // the name taken from the table.
    for (const auto& [name, value] : options.values)
        if (!belongsTo(*findOption(name), &row)) {
            problem = "Параметр " + name + " не для команды " + options.command + ".";
            return false;
        }
    // The first word too many is the one named: with one argument in the row and the words "a b
    // c", that is arguments[1], "b". A row that repeats its last argument has no upper limit.
    if (options.arguments.size() > row.arguments.size() && !row.repeatsLastArgument) {
        problem = "Лишний аргумент " + options.arguments[row.arguments.size()] + ".";
        return false;
    }
    // The count of given words is also the index of the first missing one, which needs
    // minArguments to be no greater than the row's list of arguments.
    if (options.arguments.size() < row.minArguments) {
        problem = "Команде " + options.command + " нужен аргумент " + std::string(row.arguments[options.arguments.size()]) + ".";
        return false;
    }
    return true;
}

} // namespace

// One pass sorts the command line into options and words; the first word is the command. Whether
// the options suit that command is checked only after the pass, since they may stand before it.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments, const CommandRow*& row,
                                    std::string& problem)
{
    Options options;
    row = nullptr;
    bool optionsEnded = false;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty string count as words, and so does anything after "--", even a
        // second "--".
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            words.push_back(argument);
            continue;
        }
        if (argument == option::endOfOptions) {
            optionsEnded = true;
            continue;
        }
        // Only the first "=" divides: "--login=a=b" gives the value "a=b". Without one, `equals`
        // is npos and substr() takes the whole argument as the name.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const OptionRow* option = findOption(name);
        if (!option) {
            problem = "Неизвестный параметр " + name + ".";
            return std::nullopt;
        }
        // The command, when it was named before the option, may take it bare.
        const OptionKind kind = kindOf(*option, words.empty() ? nullptr : findCommand(words.front()));
        std::string value;
        if (equals != std::string::npos) {
            if (kind == OptionKind::Flag) {
                problem = "Параметр " + name + " не принимает значения.";
                return std::nullopt;
            }
            value = argument.substr(equals + 1);
        } else if (kind == OptionKind::Value) {
            // The next argument is taken as the value even when it begins with "-". An option
            // whose value may be left out does not come here: it stays "", and the next argument
            // is read on its own.
            if (i + 1 == arguments.size()) {
                problem = "После " + name + " нужно значение.";
                return std::nullopt;
            }
            value = arguments[++i];
        }
        // Stored under the table's name and not as typed, so that a short form is found by has()
        // under the long one. Given twice, the last value wins.
        options.values[std::string(option->name)] = value;
    }
    if (!words.empty()) {
        options.command = words.front();
        options.arguments.assign(words.begin() + 1, words.end());
    }
    // Help and version need no command; `row` is still null then, and the caller must allow for
    // that.
    if (options.command.empty()) {
        if (options.has(option::help) || options.has(option::version))
            return options;
        problem = "Укажите команду.";
        return std::nullopt;
    }
    row = findCommand(options.command);
    if (!row) {
        problem = unknownCommandText(options.command);
        return std::nullopt;
    }
    if (!fitsCommand(options, *row, problem))
        return std::nullopt;
    return options;
}

} // namespace cli
