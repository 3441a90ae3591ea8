/*
 * Collects export text in one buffer and passes it on in pieces to a new file, or all at once to
 * standard output. The caller runs open() first, then appends to text() and calls written() after
 * each append, and ends with finish(). A set path_ means that this object created the file and
 * must remove it unless finish() succeeds.
 */
#include "cli/export_output.h"

#include "files/file_access.h"

#include <openssl/crypto.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <ostream>

namespace cli {

namespace {

// Written in pieces of about this size: the whole export need not fit in memory.
constexpr std::size_t pieceSize = 1 << 20;

} // namespace

ExportOutput::~ExportOutput()
{
    OPENSSL_cleanse(text_.data(), text_.size());
    if (path_ && !finished_)
        ::unlink(path_->c_str());
}

std::error_code ExportOutput::open(const std::optional<std::string>& path)
{
    // An append that starts below 1048576 bytes and adds up to 262144 stays within these 1310720,
    // so the buffer need not move.
    text_.reserve(pieceSize + pieceSize / 4);
    if (!path)
        return {};
    file_.reset(::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, vault::privateFileMode));
    if (file_.get() < 0)
        return {errno, std::generic_category()};
    // Set only after creation, so the destructor cannot remove a file that was already there.
    path_ = path;
    return {};
}

std::error_code ExportOutput::flush()
{
    const std::error_code error = vault::writeAll(file_.get(), text_);
    // Starts writing this piece to disk now, so that the closing fsync has little left to wait for.
    if (!error)
        static_cast<void>(::sync_file_range(file_.get(), writtenSize_, static_cast<off_t>(text_.size()), SYNC_FILE_RANGE_WRITE));
    writtenSize_ += static_cast<off_t>(text_.size());
    // Wiped before clear(), which would set the size to 0 and leave the bytes in place.
    OPENSSL_cleanse(text_.data(), text_.size());
    text_.clear();
    return error;
}

std::error_code ExportOutput::written() { return path_ && text_.size() >= pieceSize ? flush() : std::error_code{}; }

std::error_code ExportOutput::finish(std::ostream& standardOutput)
{
    if (!path_) {
        standardOutput << text_;
        standardOutput.flush();
        finished_ = true;
        return standardOutput ? std::error_code{} : std::make_error_code(std::errc::io_error);
    }
    std::error_code error = flush();
    if (!error && ::fsync(file_.get()) != 0)
        error = {errno, std::generic_category()};
    // Closes even after a failure, but the earliest error is the one reported.
    if (const std::error_code closed = file_.close(); !error)
        error = closed;
    if (!error) {
        vault::Directory(std::filesystem::path(*path_).parent_path()).sync();
        finished_ = true;
    }
    return error;
}

} // namespace cli
