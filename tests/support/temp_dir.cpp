/*
 * Reads, writes and describes files in a temporary directory that lives as long as the TempDir
 * object. Names are taken relative to that directory.
 */
#include "support/temp_dir.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

// path_ can be built from dir_ because dir_ is declared first.
TempDir::TempDir() : path_(dir_.path().toStdString()) {}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

std::string TempDir::read(const std::string& name) const
{
    // A file that cannot be opened reads as an empty string, so use exists() to tell the two
    // apart.
    std::ifstream in(file(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void TempDir::write(const std::string& name, const std::string& content) const
{
    // The unnamed stream closes at the end of the statement, so the content is written out before
    // the caller goes on.
    std::ofstream(file(name), std::ios::binary | std::ios::trunc) << content;
}

unsigned TempDir::mode(const std::string& name) const
{
    // Zeroed, so a failed stat gives mode 0.
    struct stat info {};
    ::stat(file(name).c_str(), &info);
    return info.st_mode & 0777;
}

QStringList TempDir::snapshot() const
{
    QStringList entries;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        // The mode is four octal digits, such as 0644, with the set-id and sticky bits. Links are
        // tested first because is_regular_file() follows them.
        QString line = QString::fromStdString(name) + QString(" [%1 %2:%3]").arg(info.st_mode & 07777, 4, 8, QChar('0')).arg(info.st_uid).arg(info.st_gid);
        if (entry.is_symlink())
            line += " -> " + QString::fromStdString(std::filesystem::read_symlink(entry.path()).string());
        else if (entry.is_regular_file())
            line += " = " + QString::fromStdString(read(name));
        else
            line += entry.is_directory() ? " (directory)" : " (other)";
        entries << line;
    }
    entries.sort();
    return entries;
}
