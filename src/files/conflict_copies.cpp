// Invariant: a name counts only when it is exactly one of the tools' forms, digits
// where the tools write digits; only a regular file (or a link to one) is a copy.
#include "files/conflict_copies.h"

#include "files/errors.h"
#include "files/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace vault {

namespace {

// Whether `text` is `pattern`, where '#' stands for a digit and '@' for a capital
// Latin letter or a digit, and every other character for itself.
bool matchesPattern(std::string_view text, std::string_view pattern)
{
    if (text.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool fits = pattern[i] == '#' ? std::isdigit(c) != 0
            : pattern[i] == '@'             ? (std::isdigit(c) != 0 || (c >= 'A' && c <= 'Z'))
                                            : text[i] == pattern[i];
        if (!fits)
            return false;
    }
    return true;
}

// Takes `pattern` (see matchesPattern) off the end of `text`, if it ends so.
bool takeSuffix(std::string_view& text, std::string_view pattern)
{
    if (text.size() < pattern.size() || !matchesPattern(text.substr(text.size() - pattern.size()), pattern))
        return false;
    text.remove_suffix(pattern.size());
    return true;
}

bool takePrefix(std::string_view& text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

bool isSyncthingSuffix(std::string_view rest)
{
    return matchesPattern(rest, ".sync-conflict-########-######-@@@@@@@");
}

bool isNextcloudSuffix(std::string_view rest)
{
    if (!takePrefix(rest, " (conflicted copy ") || !takeSuffix(rest, "####-##-## ######)"))
        return false;
    // What is left is empty or a user's name and a space; the client takes brackets out of the name.
    return rest.empty()
        || (rest.size() > 1 && rest.back() == ' ' && rest.find_first_of("()") == std::string_view::npos);
}

bool isDropboxSuffix(std::string_view rest)
{
    // The number of a second copy of the same day: " (N)".
    if (rest.ends_with(")")) {
        const std::size_t open = rest.rfind(" (");
        std::string_view number = open == std::string_view::npos ? std::string_view() : rest.substr(open + 2);
        number.remove_suffix(std::min<std::size_t>(number.size(), 1));
        if (!number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            rest = rest.substr(0, open);
    }
    // The device's name is any text, brackets included: the form is read from both ends.
    return takePrefix(rest, " (") && takeSuffix(rest, "'s conflicted copy ####-##-##)") && !rest.empty();
}

} // namespace

bool isConflictCopyName(std::string_view name, std::string_view original)
{
    // The extension: from the last dot on, unless the name starts there (a hidden file).
    const std::size_t dot = original.rfind('.');
    const std::string_view extension = dot == std::string_view::npos || dot == 0 ? std::string_view() : original.substr(dot);
    if (!takePrefix(name, original.substr(0, original.size() - extension.size())) || !name.ends_with(extension))
        return false;
    name.remove_suffix(extension.size());
    return isSyncthingSuffix(name) || isNextcloudSuffix(name) || isDropboxSuffix(name);
}

ConflictCopies findConflictCopies(const Directory& directory, std::string_view original)
{
    ConflictCopies found;
    DIR* listing = ::fdopendir(::openat(directory.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing) {
        found.error = lastError();
        return found;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (isConflictCopyName(entry->d_name, original))
            names.emplace_back(entry->d_name);
    ::closedir(listing);
    std::sort(names.begin(), names.end());

    for (std::string& name : names) {
        struct stat info {};
        std::error_code why;
        if (::fstatat(directory.fd(), name.c_str(), &info, 0) != 0)
            why = errno == ENOENT && ::fstatat(directory.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
                ? make_error_code(Error::DanglingLink)
                : lastError();
        else if (!S_ISREG(info.st_mode))
            why = Error::NotRegularFile;
        else if (info.st_size > maxStoreCopySize)
            why = Error::CopyTooLarge;
        if (why)
            found.skipped.emplace_back(std::move(name), why);
        else
            found.files.push_back(std::move(name));
    }
    return found;
}

} // namespace vault
