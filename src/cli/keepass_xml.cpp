#include "cli/keepass_xml.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>

namespace cli {

namespace {

bool allowedInXml(char c) { return static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r'; }

void appendEscaped(vault::SecureString& out, std::string_view text)
{
    // Plain runs are copied whole; only the five special characters are replaced.
    while (!text.empty()) {
        const std::size_t special = text.find_first_of("&<>\"\r\t");
        out.append(text.substr(0, special));
        if (special == std::string_view::npos)
            return;
        switch (text[special]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // Kept as references so that no XML reader folds them into spaces or LFs.
        case '\r': out += "&#13;"; break;
        default: out += "&#9;"; break;
        }
        text.remove_prefix(special + 1);
    }
}

// A 16-byte identifier, as KeePass writes them: Base64. One random start per
// export, counted up from there: unique within the file, and one draw from the
// random source instead of one per entry.
void appendUuid(vault::SecureString& out)
{
    static std::array<unsigned char, 16> next = [] {
        std::array<unsigned char, 16> start{};
        // Only a label: a failing random source still leaves distinct, if predictable, ones.
        static_cast<void>(RAND_bytes(start.data(), static_cast<int>(start.size())));
        return start;
    }();
    char base64[25];
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64), next.data(), static_cast<int>(next.size()));
    out += "<UUID>";
    out.append(base64, 24);
    out += "</UUID>";
    for (auto byte = next.rbegin(); byte != next.rend() && ++*byte == 0; ++byte) {
    }
}

void appendString(vault::SecureString& out, std::string_view key, std::string_view value, bool secret = false)
{
    out += "<String><Key>";
    out += key;
    out += secret ? "</Key><Value ProtectInMemory=\"True\">" : "</Key><Value>";
    appendEscaped(out, value);
    out += "</Value></String>";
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
    // One line an entry, and no empty fields: exports of large stores stay small.
    out += "<Entry>";
    appendUuid(out);
    appendString(out, "Title", entry.service);
    appendString(out, "UserName", entry.login);
    appendString(out, "Password", entry.password, true);
    if (!entry.notes.empty())
        appendString(out, "Notes", entry.notes);
    out += "</Entry>\n";
    return true;
}

void endKeePassXml(vault::SecureString& out) { out += "\t\t</Group>\n\t</Root>\n</KeePassFile>\n"; }

} // namespace cli
