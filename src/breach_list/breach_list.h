#pragma once
// A published breach list of SHA-1 hashes "ordered by hash": one line per hash,
// 40 upper-case hexadecimal digits, ':', a decimal count, CR LF (or LF alone),
// sorted by hash; the last line may lack its line end. A hash is looked up where
// it lies in the file, by positioned reads of two pages: the hashes are uniform,
// so a hash's value tells roughly where its line is, and each line read tells
// the next guess how far off it was. Nothing is indexed or read whole. Every
// line a lookup reads is checked against the format, and against the order with
// the lines it is compared to; so are the lines next to the answer.

#include "files/directory.h"
#include "files/secure.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace breach_list {

inline constexpr std::size_t hashDigits = 40;
// A longer line is not the format's (a count of more than two hundred digits).
inline constexpr std::size_t maxLineSize = 256;
// What one read takes: two pages, where the line sought lies nine times in ten
// once the first read has shown how far the guess was off.
inline constexpr std::size_t windowSize = 8192;

// Why a list cannot be used; kind None when it can.
struct Fault {
    enum class Kind {
        None,
        Unreadable,  // error says why
        Empty,       // no line at all
        LineTooLong, // no line end within maxLineSize bytes
        EmptyLine,   // a line with nothing before its line end
        HashLength,  // `length` hexadecimal digits before the colon or line end, not 40
        NotHex,      // `byte` where a digit of the hash belongs
        LowerCase,   // a hexadecimal digit in lower case
        NoColon,     // `byte` after the 40 digits, where the colon belongs
        NoCount,     // no digit after the colon
        NotCount,    // `byte` among the digits of the count (a CR not followed by LF, say)
        Unsorted,    // the hash is out of order with a line read before it
        Repeated,    // the hash is the line's before it again
    };
    Kind kind = Kind::None;
    std::error_code error;    // Unreadable: why
    std::uint64_t offset = 0; // the line's first byte, from 0 (for LineTooLong, where the search looked)
    std::size_t length = 0;   // HashLength
    unsigned char byte = 0;   // NotHex, NoColon, NotCount

    explicit operator bool() const { return kind != Kind::None; }
};

// One line as parsed: views into the bytes read.
struct Line {
    std::string_view hash;
    std::string_view count;
    std::size_t size = 0; // with its line end
};

struct Lookup {
    Fault fault;       // the list could not be read, or is not the format where the lookup met it
    bool listed = false;
    std::string count; // the count's digits when listed, without leading zeros
};

class BreachList {
public:
    // Opens the list `name` (relative to `directory`, or absolute) and checks its first and last lines.
    [[nodiscard]] static std::optional<BreachList> open(const vault::Directory& directory, const std::string& name,
                                                        Fault& fault);
    // A list held in memory (not copied: `content` must outlive it), read as the file is.
    [[nodiscard]] static std::optional<BreachList> inMemory(std::string_view content, Fault& fault);

    // Looks up one hash, given as 40 upper-case hexadecimal digits.
    [[nodiscard]] Lookup lookup(std::string_view hash);

    // Positioned reads made so far, checks of the first and last lines included.
    [[nodiscard]] std::uint64_t reads() const { return reads_; }
    [[nodiscard]] std::uint64_t size() const { return size_; }

private:
    BreachList() = default;
    [[nodiscard]] Fault checkEnds();
    // Reads [offset, offset + size) into the window.
    [[nodiscard]] bool read(std::uint64_t offset, std::size_t size, Fault& fault);
    // The bytes [from, to) from the window, read anew around them unless it holds them.
    [[nodiscard]] std::string_view bytes(std::uint64_t from, std::uint64_t to, Fault& fault);
    // The first line starting after `at - 1` inside [lo, hi), or else the line
    // holding `at`, parsed: its start and the fault of a line not in the format.
    [[nodiscard]] Fault lineNear(std::uint64_t at, std::uint64_t lo, std::uint64_t hi, std::uint64_t& start, Line& line);
    // The line that ends at `end`, parsed.
    [[nodiscard]] Fault lineBefore(std::uint64_t end, std::uint64_t& start, Line& line);

    std::unique_ptr<vault::Descriptor> file_; // none for a list in memory
    std::string_view content_;
    std::uint64_t size_ = 0;
    std::uint64_t reads_ = 0;
    // The last bytes read, from windowStart_: near the hash last sought, so they
    // tell roughly what that hash is.
    vault::SecureString window_;
    std::uint64_t windowStart_ = 0;
};

} // namespace breach_list
