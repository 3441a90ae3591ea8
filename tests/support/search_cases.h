#pragma once
// The search's cases, shared by the library's suite and the companion's: a
// store's entries, and for each text the entries it finds, in the order shown.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// (service, login), in saved order.
inline const std::vector<std::pair<std::string, std::string>> searchedEntries = {
    {"Mail", "anna."},       // 0
    {"gmail", "bob"},        // 1
    {"bank", "mailer"},      // 2
    {"mail", "anna."},       // 3
    {"mail", "anna."},       // 4: the same service and login as 3
    {"shop[1]", "x;y'z"},    // 5
    {"Zeta", "me,you`~<>"},  // 6
    {"alpha", "M@il"},       // 7
};

struct SearchCase {
    const char* name;
    std::string text; // UTF-8, as typed
    std::vector<std::size_t> found;
};

inline const std::vector<SearchCase> searchCases = {
    // Services that begin with the text, then services that hold it, then logins;
    // each group by service without regard to case, then in saved order.
    {"order of the groups", "mail", {0, 3, 4, 1, 2}},
    {"any letter case", "MaIL", {0, 3, 4, 1, 2}},
    {"Russian layout", "ьфшд", {0, 3, 4, 1, 2}},
    {"Russian layout with Shift", "Ьфшд", {0, 3, 4, 1, 2}},
    {"layout switched midway", "ьail", {0, 3, 4, 1, 2}},
    {"services sorted without case", "a", {7, 2, 1, 0, 3, 4, 6}},
    {"empty text: every entry", "", {7, 2, 1, 0, 3, 4, 5, 6}},
    {"a login alone, any case", "M@IL", {7}},
    {"namesakes in saved order", "фттфю", {0, 3, 4}},
    {"ю is the full stop key", "ю", {0, 3, 4}},
    {"х and ъ are the bracket keys", "[1ъ", {5}},
    {"ж and э are the semicolon and quote keys", "жн", {5}},
    {"э", "эz", {5}},
    {"б is the comma key", "б", {6}},
    {"ё and Ё are the backquote and tilde keys", "ёЁ", {6}},
    {"Б and Ю are < and >", "БЮ", {6}},
    {"other non-ASCII text", "mailé", {}},
    {"a CJK character", "中", {}},
    {"a sign of the Russian layout, not a letter", "№", {}},
    {"not UTF-8", "mail\xff", {}},
    {"a half of a letter", "\xd1", {}},
    {"control characters", "ma\nil\t", {}},
    {"spaces only", "   ", {}},
    {"a pasted 10,000 characters", std::string(10000, 'a'), {}},
    {"10,000 Cyrillic letters", [] {
         std::string text;
         for (int i = 0; i < 10000; ++i)
             text += "ф";
         return text;
     }(), {}},
};
