#pragma once
// One file's new content put in place whole: a temporary beside the file, synced,
// renamed over it, the directory synced (write_policy.h).

#include "files/directory.h"
#include "files/file_location.h"

#include <string>
#include <string_view>
#include <system_error>

namespace vault {

// begin() makes the temporary beside the file, the content is written to fd(),
// finish() syncs it, commit() renames it over the file. One never committed
// leaves no temporary.
class PendingReplace {
public:
    PendingReplace() = default;
    PendingReplace(const PendingReplace&) = delete;
    PendingReplace& operator=(const PendingReplace&) = delete;
    ~PendingReplace();

    // A missing file is to be created with `mode`; an existing one keeps its owner
    // and its mode narrowed to `mode`'s permissions, or is refused.
    [[nodiscard]] std::error_code begin(const Directory& directory, const std::string& name, unsigned mode);
    [[nodiscard]] int fd() const { return file_.get(); }
    // Whether the name held a file when begin() looked.
    [[nodiscard]] bool replacesAFile() const { return replacesAFile_; }
    // Whether the file's group could not be kept (ownership.h).
    [[nodiscard]] bool groupLost() const { return groupLost_; }
    // Where the temporary and the file are (for a record of a change across files).
    [[nodiscard]] const FileLocation& location() const { return location_; }
    [[nodiscard]] const std::string& temporaryName() const { return temporary_; }
    [[nodiscard]] std::string_view temporarySuffix() const;

    // Syncs and closes the temporary; done once, by commit() at the latest.
    [[nodiscard]] std::error_code finish();
    // Renames the temporary over the file and syncs its directory.
    [[nodiscard]] std::error_code commit();
    // Leaves the temporary where it is, synced, for a recovery that will rename it
    // (a change across files whose record names it).
    void keepTemporary() { kept_ = true; }

private:
    FileLocation location_;
    Descriptor file_;
    std::string temporary_;
    bool replacesAFile_ = false;
    bool groupLost_ = false;
    bool finished_ = false;
    bool committed_ = false;
    bool kept_ = false;
};

// Replaces `name` by `content` (see PendingReplace).
[[nodiscard]] std::error_code replaceFile(const Directory& directory, const std::string& name,
                                          std::string_view content, unsigned mode);

// Creates `name` empty with `mode`, flushed; fails with EEXIST if anything bears the name.
[[nodiscard]] std::error_code createEmptyFile(const Directory& directory, const std::string& name, unsigned mode);

} // namespace vault
