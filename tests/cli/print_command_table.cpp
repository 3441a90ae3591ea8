// Prints the companion's command table for the completion test: a line of the
// command names, a line of the options that belong without a command, then one
// line for each command with the options it takes. An option that may take a
// value after "=" is given both bare and with the "=".

#include "cli/command_table.h"

#include <iostream>

namespace {

void printOptions(const cli::CommandRow* row)
{
    for (const cli::OptionRow& option : cli::optionTable())
        if (cli::belongsTo(option, row)) {
            std::cout << ' ' << option.name;
            if (cli::kindOf(option, row) == cli::OptionKind::OptionalValue)
                std::cout << ' ' << option.name << '=';
        }
    std::cout << '\n';
}

} // namespace

int main()
{
    std::cout << ":commands";
    for (const cli::CommandRow& row : cli::commandTable())
        std::cout << ' ' << row.name;
    std::cout << "\n:none";
    printOptions(nullptr);
    for (const cli::CommandRow& row : cli::commandTable()) {
        std::cout << row.name;
        printOptions(&row);
    }
}
