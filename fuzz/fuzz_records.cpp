// Feeds arbitrary bytes to the record decoder and, as a whole store file, to the
// store reader, both under a fixed vault key.

#include "fuzz_key.h"
#include "vault/record.h"
#include "vault/store.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::filesystem::path& storeDirectory()
{
    static const std::filesystem::path directory = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-records-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    return directory;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const vault::VaultKey key = Fuzz_Key();
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (const auto pieces = vault::Decode_Record(key, input)) {
        if (pieces->empty())
            __builtin_trap(); // a decoded record always has at least one piece
    }

    {
        std::ofstream store(storeDirectory() / vault::Store_File_Name, std::ios::binary | std::ios::trunc);
        store.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    const vault::StoreRead read = vault::Read_Records(vault::Directory(storeDirectory()), key);
    if (read.outcome != vault::StoreRead::Outcome::Ok && !read.entries.empty())
        __builtin_trap(); // a failed read returns no entries
    return 0;
}
