#include "cli/keepass_xml.h"

#include "vault/codec.h"

#include <openssl/rand.h>

#include <algorithm>

namespace cli {

namespace {

bool allowedInXml(char c) { return static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r'; }

void appendEscaped(vault::SecureString& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // Kept as references so that no XML reader folds them into spaces or LFs.
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c;
        }
    }
}

// A random 16-byte identifier, as KeePass writes them: Base64.
void appendUuid(vault::SecureString& out)
{
    unsigned char bytes[16];
    // Only a label: a failing random source still gives a valid, if less unique, one.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        std::fill(std::begin(bytes), std::end(bytes), static_cast<unsigned char>(out.size()));
    out += "<UUID>";
    out += vault::Encode_Base64(bytes, sizeof bytes);
    out += "</UUID>";
}

void appendString(vault::SecureString& out, std::string_view key, std::string_view value, bool secret = false)
{
    out += "\t\t\t\t<String><Key>";
    out += key;
    out += secret ? "</Key><Value ProtectInMemory=\"True\">" : "</Key><Value>";
    appendEscaped(out, value);
    out += "</Value></String>\n";
}

} // namespace

void beginKeePassXml(vault::SecureString& out)
{
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<KeePassFile>\n"
           "\t<Meta>\n\t\t<Generator>password-manager-cli</Generator>\n\t</Meta>\n"
           "\t<Root>\n"
           "\t\t<Group>\n\t\t\t";
    appendUuid(out);
    out += "\n\t\t\t<Name>Root</Name>\n";
}

bool appendKeePassEntry(vault::SecureString& out, const ExportEntry& entry)
{
    for (std::string_view field : {entry.service, entry.login, entry.password, entry.notes})
        if (!std::all_of(field.begin(), field.end(), allowedInXml))
            return false;
    out += "\t\t\t<Entry>\n\t\t\t\t";
    appendUuid(out);
    out += '\n';
    appendString(out, "Title", entry.service);
    appendString(out, "UserName", entry.login);
    appendString(out, "Password", entry.password, true);
    appendString(out, "URL", {});
    appendString(out, "Notes", entry.notes);
    out += "\t\t\t</Entry>\n";
    return true;
}

void endKeePassXml(vault::SecureString& out) { out += "\t\t</Group>\n\t</Root>\n</KeePassFile>\n"; }

} // namespace cli
