#pragma once
// The companion's help: the general text and one per command, each beginning
// with its usage line.

#include <string_view>

namespace cli::help {

extern const std::string_view general;
// Two lines after a mistake on the command line, where the whole help would push it off the screen.
extern const std::string_view shortUsage;
extern const std::string_view init;
extern const std::string_view check;
extern const std::string_view list;
extern const std::string_view find;
extern const std::string_view show;
extern const std::string_view clip;
extern const std::string_view add;
extern const std::string_view edit;
extern const std::string_view remove;
extern const std::string_view generate;
extern const std::string_view exportEntries;
extern const std::string_view importEntries;
extern const std::string_view salvage;
extern const std::string_view audit;
extern const std::string_view removed;
extern const std::string_view restore;
extern const std::string_view merge;
extern const std::string_view changeMaster;
extern const std::string_view help;

} // namespace cli::help
