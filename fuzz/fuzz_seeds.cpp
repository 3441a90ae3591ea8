// Writes the seed corpus for fuzz-records into the directory given as argument.

#include "fuzz_key.h"
#include "vault/charset.h"
#include "vault/record.h"

#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    const vault::VaultKey key = fuzzKey();
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(out / name, std::ios::binary) << content;
    };
    const std::string one = *vault::encodeRecord(key, vault::makeSalt(), "mail", "me|", "||p||");
    const std::string two = *vault::encodeRecord(key, "|salt-with-pipes|", "bank", "login", "secret");
    write("record", one);
    write("store", one + '\n' + two + '\n');
    // What follows the last LF is a tail to the store reader, not a line, so the second record
    // here is not counted as one.
    write("store-no-final-lf", one + '\n' + two);
    std::string flipped = one;
    // A '0' becomes '1' and anything else '0', so the character is sure to change and still be a
    // hexadecimal digit.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == '0' ? '1' : '0';
    write("damaged-digit", flipped + '\n');
    write("odd-length", one.substr(1) + '\n');
    // The second LF ends an empty line after the record.
    write("blank-line", one + "\n\n");
    return 0;
}
