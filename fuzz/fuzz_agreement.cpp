// Feeds arbitrary bytes to the agreement file's verdict, in memory.
// Properties: the verdict is "accepted" exactly for valid UTF-8 whose last line
// (after the last LF or CR; after a leading byte-order mark when there is no
// line break) is the acceptance line; a file the program writes (the text, a
// line break, the acceptance line) is accepted exactly when the text is UTF-8;
// a refusal written after it is never accepted.

#include "fuzz_support.h"
#include "vault/agreement_file.h"
#include "vault/utf8.h"

#include <cstdint>
#include <string>

namespace {

bool acceptedForm(std::string_view content)
{
    const std::string_view acceptance = vault::acceptanceLine;
    if (content == acceptance || content == std::string("\xEF\xBB\xBF").append(acceptance))
        return true;
    return content.size() > acceptance.size() && content.ends_with(acceptance)
        && (content[content.size() - acceptance.size() - 1] == '\n'
            || content[content.size() - acceptance.size() - 1] == '\r');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool utf8 = vault::isUtf8(input);
    expect(vault::isAccepted(input) == (utf8 && acceptedForm(input)));

    // One of the three line breaks per input, so that a run costs a few passes over it.
    static constexpr const char* lineBreaks[] = {"\n", "\r", "\r\n"};
    std::string text = std::string(input) + lineBreaks[size % 3];
    const std::size_t verdictAt = text.size();
    text += vault::refusalLine;
    expect(!vault::isAccepted(text));
    text.replace(verdictAt, std::string::npos, vault::acceptanceLine);
    expect(vault::isAccepted(text) == utf8);
    // Anything after the verdict line, on it, undoes it.
    text += ' ';
    expect(!vault::isAccepted(text));
    return 0;
}
