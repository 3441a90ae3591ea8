#pragma once
// A fresh working directory for one test, removed afterwards, with helpers to
// read and write its files.

#include "files/directory.h"

#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir();
    const std::filesystem::path& path() const { return path_; }
    // The directory opened as the program opens its own.
    vault::Directory directory() const { return vault::Directory(path_); }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }
    bool exists(const std::string& name) const;
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& content) const;
    unsigned mode(const std::string& name) const;
    // Every name in the directory with its mode, owner, kind and content (a link's
    // target), sorted: equal snapshots show that nothing was created, removed or
    // changed, not even a mode or an owner.
    QStringList snapshot() const;

private:
    QTemporaryDir dir_;
    std::filesystem::path path_;
};
