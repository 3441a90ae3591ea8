// Feeds arbitrary bytes to the key file parser and the master-password check, in memory.
// Properties: content without an LF is refused as no key file; content that
// parses, written back, gives the same bytes up to the end of the salt line and
// parses to the same verifier and salt; a key file written for a password and
// the salt read here matches that password, and only it, with the key derived
// from both; the content itself matches no password unless it holds that verifier.

#include "files/errors.h"
#include "fuzz_support.h"
#include "vault/key_file.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view password = "MasterPass#1";

    const auto lines = vault::parseKeyFile(input);
    const vault::MasterCheck check = vault::checkKeyFileContent(input, password);
    if (!lines) {
        expect(input.find('\n') == std::string_view::npos);
        expect(check.outcome == vault::MasterCheck::Outcome::KeyFileUnreadable && !check.key
               && check.error == vault::Error::NotKeyFile);
        return 0;
    }

    const std::string written = vault::keyFileContent(lines->verifier, lines->salt);
    expect(input.starts_with(written) && (input.size() == written.size() || input[written.size()] == '\n'));
    const auto reread = vault::parseKeyFile(written);
    expect(reread && reread->verifier == lines->verifier && reread->salt == lines->salt);

    const std::string verifier = vault::makeVerifier(vault::deriveKey(password, lines->salt));
    const bool holdsVerifier = lines->verifier == verifier;
    expect(check.outcome == (holdsVerifier ? vault::MasterCheck::Outcome::Match : vault::MasterCheck::Outcome::Mismatch)
           && check.key.has_value() == holdsVerifier && !check.error);

    const std::string made = vault::keyFileContent(verifier, lines->salt);
    const vault::MasterCheck right = vault::checkKeyFileContent(made, password);
    expect(right.outcome == vault::MasterCheck::Outcome::Match && right.key
           && right.key->bytes == vault::deriveKey(password, lines->salt).bytes);
    // Another password does not open it: here the salt, unless it is the password.
    const vault::MasterCheck wrong = vault::checkKeyFileContent(made, lines->salt);
    expect((wrong.outcome == vault::MasterCheck::Outcome::Match) == (lines->salt == password));
    return 0;
}
