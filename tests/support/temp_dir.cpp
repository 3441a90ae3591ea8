#include "support/temp_dir.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

TempDir::TempDir() : path_(dir_.path().toStdString()) {}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

std::string TempDir::read(const std::string& name) const
{
    std::ifstream in(file(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void TempDir::write(const std::string& name, const std::string& content) const
{
    std::ofstream(file(name), std::ios::binary | std::ios::trunc) << content;
}

unsigned TempDir::mode(const std::string& name) const
{
    struct stat info {};
    ::stat(file(name).c_str(), &info);
    return info.st_mode & 0777;
}
