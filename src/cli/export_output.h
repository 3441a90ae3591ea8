#pragma once
// Where an export goes: a new private file, written as the export goes on, or
// standard output, written once the export is complete. A file of an export
// that fails is removed, so that no part of one is left behind.

#include "files/directory.h"
#include "files/secure.h"

#include <sys/types.h>

#include <iosfwd>
#include <optional>
#include <string>
#include <system_error>

namespace cli {

class ExportOutput {
public:
    ExportOutput() = default;
    ExportOutput(const ExportOutput&) = delete;
    ExportOutput& operator=(const ExportOutput&) = delete;
    // Removes the file unless finish() succeeded; wipes the text.
    ~ExportOutput();

    // Creates `path` (never replacing anything), or chooses standard output when there is none.
    [[nodiscard]] std::error_code open(const std::optional<std::string>& path);

    // The text still to be written; append to it, then call written().
    vault::SecureString& text() { return text_; }
    // Passes a large enough text on to the file.
    [[nodiscard]] std::error_code written();
    // Writes what is left and makes the file durable.
    [[nodiscard]] std::error_code finish(std::ostream& standardOutput);

private:
    std::error_code flush();

    std::optional<std::string> path_;
    vault::Descriptor file_;
    vault::SecureString text_;
    off_t writtenSize_ = 0;
    bool finished_ = false;
};

} // namespace cli
