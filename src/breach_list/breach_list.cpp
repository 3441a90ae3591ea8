// Invariant: a lookup keeps a bracket [lo, hi) of the file, both ends line
// starts, such that the hash sought can only be on a line starting inside it;
// every read makes the bracket strictly smaller, and every line read must lie in
// order between the lines that bound the bracket.
#include "breach_list/breach_list.h"

#include "vault/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace breach_list {

namespace {

using Kind = Fault::Kind;

struct Line {
    std::string_view hash;
    std::string_view count;
    std::size_t size = 0; // with its line end
};

enum class Parse { Whole, Incomplete, Broken };

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

Fault faultOf(Kind kind, unsigned char byte = 0, std::size_t length = 0)
{
    Fault fault;
    fault.kind = kind;
    fault.byte = byte;
    fault.length = length;
    return fault;
}

// The line at the start of `text`; Incomplete when its end lies beyond `text`
// and `text` does not end where the file does.
Parse parseLine(std::string_view text, bool endsFile, Line& line, Fault& fault)
{
    const std::size_t limit = std::min(text.size(), maxLineSize);
    const auto* lineFeed = static_cast<const char*>(std::memchr(text.data(), '\n', limit));
    std::string_view body = text;
    if (lineFeed) {
        body = text.substr(0, static_cast<std::size_t>(lineFeed - text.data()));
        line.size = body.size() + 1;
    } else if (text.size() >= maxLineSize) {
        fault = faultOf(Kind::LineTooLong);
        return Parse::Broken;
    } else if (!endsFile) {
        return Parse::Incomplete;
    } else {
        line.size = text.size(); // the last line, without its line end
    }
    if (!body.empty() && body.back() == '\r')
        body.remove_suffix(1);
    if (body.empty()) {
        fault = faultOf(Kind::EmptyLine);
        return Parse::Broken;
    }
    std::size_t digits = 0;
    bool lowerCase = false;
    for (; digits < body.size() && isHexDigit(body[digits]); ++digits)
        lowerCase = lowerCase || body[digits] >= 'a';
    const auto byteAt = [&body](std::size_t i) { return static_cast<unsigned char>(body[i]); };
    if (digits != hashDigits) {
        const bool hashEnds = digits == body.size() || body[digits] == ':' || digits > hashDigits;
        fault = hashEnds ? faultOf(Kind::HashLength, 0, digits) : faultOf(Kind::NotHex, byteAt(digits));
        return Parse::Broken;
    }
    if (lowerCase)
        fault = faultOf(Kind::LowerCase);
    else if (body.size() > hashDigits && body[hashDigits] != ':')
        fault = faultOf(Kind::NoColon, byteAt(hashDigits));
    else if (body.size() <= hashDigits + 1)
        fault = faultOf(Kind::NoCount);
    if (fault)
        return Parse::Broken;
    std::string_view count = body.substr(hashDigits + 1);
    if (const auto notDigit = std::find_if_not(count.begin(), count.end(), isDigit); notDigit != count.end()) {
        fault = faultOf(Kind::NotCount, static_cast<unsigned char>(*notDigit));
        return Parse::Broken;
    }
    while (count.size() > 1 && count.front() == '0')
        count.remove_prefix(1);
    line.hash = body.substr(0, hashDigits);
    line.count = count;
    return Parse::Whole;
}

// Shows each complete line of `bytes`, read at `offset` of a file of `fileSize`
// bytes, to `visit` with its offset, until `visit` returns false. The first line
// starts at the first byte when `startsLine`, else after the first LF. Returns the
// fault of the first line not in the format, or the one `visit` gives its line;
// `lines` counts the lines shown.
template <class Visit>
Fault scanLines(std::string_view bytes, std::uint64_t offset, bool startsLine, std::uint64_t fileSize,
                std::size_t& lines, Visit visit)
{
    lines = 0;
    std::size_t at = 0;
    if (!startsLine) {
        const auto* lineFeed = static_cast<const char*>(std::memchr(bytes.data(), '\n', std::min(bytes.size(), maxLineSize)));
        if (!lineFeed) {
            Fault fault = faultOf(Kind::LineTooLong);
            fault.offset = offset;
            return fault;
        }
        at = static_cast<std::size_t>(lineFeed - bytes.data()) + 1;
    }
    const bool endsFile = offset + bytes.size() == fileSize;
    while (at < bytes.size()) {
        Line line;
        Fault fault;
        const Parse parse = parseLine(bytes.substr(at), endsFile, line, fault);
        if (parse == Parse::Incomplete)
            break;
        fault.offset = offset + at;
        if (parse == Parse::Broken)
            return fault;
        ++lines;
        if (!visit(line, offset + at, fault)) {
            fault.offset = offset + at;
            return fault;
        }
        at += line.size;
    }
    return {};
}

// The first 16 hexadecimal digits of a hash as a number, for guessing where it lies.
double leadingValue(std::string_view hash)
{
    std::uint64_t value = 0;
    for (const char c : hash.substr(0, 16))
        value = value << 4 | static_cast<std::uint64_t>(isDigit(c) ? c - '0' : c - 'A' + 10);
    return static_cast<double>(value);
}

// Where a hash with leading value `value` would lie in [lo, hi), where
// `loValue` and `hiValue` are the values of the lines that bound it.
std::uint64_t guessOffset(std::uint64_t lo, std::uint64_t hi, double loValue, double hiValue, double value)
{
    const double fraction = hiValue > loValue ? std::clamp((value - loValue) / (hiValue - loValue), 0.0, 1.0) : 0.5;
    return lo + static_cast<std::uint64_t>(fraction * static_cast<double>(hi - lo));
}

// A bound of the bracket: the line just before lo, or the line at hi.
struct Bound {
    std::array<char, hashDigits> hash{};
    bool known = false; // false at the file's ends
    double value = 0;

    void set(std::string_view line)
    {
        std::copy(line.begin(), line.end(), hash.begin());
        known = true;
        value = leadingValue(line);
    }
    [[nodiscard]] std::string_view view() const { return {hash.data(), hash.size()}; }
};

// Whether `line` may follow `previous` (the line before it, or an earlier one).
Fault orderAfter(std::string_view previous, std::string_view line)
{
    if (previous.empty() || previous < line)
        return {};
    return faultOf(previous == line ? Kind::Repeated : Kind::Unsorted);
}

constexpr double valueSpan = 18446744073709551616.0; // 2^64, past any leading value

} // namespace

std::optional<BreachList> BreachList::open(const vault::Directory& directory, const std::string& name, Fault& fault)
{
    BreachList list;
    list.file_ = std::make_unique<vault::Descriptor>();
    struct stat info {};
    fault = {};
    if (const std::error_code error = vault::openRegularFile(directory, name, O_RDONLY, *list.file_, info)) {
        fault.kind = Kind::Unreadable;
        fault.error = error;
        return std::nullopt;
    }
    // Lookups jump about the file: reading ahead would only fetch pages no lookup wants.
    static_cast<void>(::posix_fadvise(list.file_->get(), 0, 0, POSIX_FADV_RANDOM));
    list.size_ = static_cast<std::uint64_t>(info.st_size);
    if ((fault = list.checkEnds()))
        return std::nullopt;
    return list;
}

std::optional<BreachList> BreachList::inMemory(std::string_view content, Fault& fault)
{
    BreachList list;
    list.content_ = content;
    list.size_ = content.size();
    if ((fault = list.checkEnds()))
        return std::nullopt;
    return list;
}

std::string_view BreachList::read(std::uint64_t offset, std::size_t size, Fault& fault)
{
    ++reads_;
    if (!file_)
        return content_.substr(static_cast<std::size_t>(offset), size);
    window_.resize(size);
    if (const std::error_code error = vault::readAt(file_->get(), window_.data(), size, static_cast<off_t>(offset))) {
        fault.kind = Kind::Unreadable;
        fault.error = error;
        return {};
    }
    return window_;
}

// The lines of the first and the last window, so that a file of another kind is
// refused before any lookup, whatever it looks up.
Fault BreachList::checkEnds()
{
    if (size_ == 0)
        return faultOf(Kind::Empty);
    const auto checkWindow = [this](std::uint64_t offset) {
        Fault fault;
        const std::string_view bytes = read(offset, static_cast<std::size_t>(std::min<std::uint64_t>(windowSize, size_ - offset)), fault);
        if (fault)
            return fault;
        std::string previous;
        std::size_t lines = 0;
        return scanLines(bytes, offset, offset == 0, size_, lines, [&previous](const Line& line, std::uint64_t, Fault& order) {
            order = orderAfter(previous, line.hash);
            previous = line.hash;
            return !order;
        });
    };
    if (const Fault first = checkWindow(0); first || size_ <= windowSize)
        return first;
    return checkWindow(size_ - windowSize);
}

Lookup BreachList::lookup(std::string_view hash)
{
    Lookup result;
    std::uint64_t lo = 0;
    std::uint64_t hi = size_;
    Bound below;                  // the line just before lo
    Bound above;                  // the line at hi
    above.value = valueSpan;
    const double value = leadingValue(hash);
    // Each guess lands within a few hundred lines of the hash on a list of uniform
    // hashes; where two guesses have not cut the bracket to a quarter, the list is
    // not uniform there, and the next read takes the middle, so that a lookup
    // never needs more than a few times the reads of a binary search.
    std::uint64_t rangeTwoReadsAgo = size_;
    std::uint64_t rangeOneReadAgo = size_;
    for (int probe = 0; lo < hi; ++probe) {
        std::uint64_t start = lo;
        std::uint64_t end = hi;
        if (hi - lo > windowSize) {
            const bool halve = probe >= 2 && hi - lo > rangeTwoReadsAgo / 4;
            const std::uint64_t guess = halve ? lo + (hi - lo) / 2 : guessOffset(lo, hi, below.value, above.value, value);
            const std::uint64_t pageStart = guess > windowSize / 2 ? (guess - windowSize / 2) & ~std::uint64_t{4095} : 0;
            start = std::clamp(pageStart, lo, hi - windowSize);
            end = start + windowSize;
        }
        rangeTwoReadsAgo = rangeOneReadAgo;
        rangeOneReadAgo = hi - lo;
        const std::string_view bytes = read(start, static_cast<std::size_t>(end - start), result.fault);
        if (result.fault)
            return result;

        // The window's lines are consecutive: once one below the hash has been
        // read, a line above it ends the lookup.
        enum class Where { Below, Above, Listed, Absent } where = Where::Below;
        std::string_view last = below.known ? below.view() : std::string_view();
        std::uint64_t lastEnd = start;
        std::size_t lines = 0;
        result.fault = scanLines(bytes, start, start == lo, size_, lines, [&](const Line& line, std::uint64_t at, Fault& order) {
            order = orderAfter(last, line.hash);
            if (!order && above.known && line.hash >= above.view())
                order = faultOf(Kind::Unsorted);
            if (order)
                return false;
            if (line.hash == hash) {
                where = Where::Listed;
                result.count = line.count;
                return false;
            }
            if (hash < line.hash) {
                where = lastEnd > start ? Where::Absent : Where::Above;
                above.set(line.hash);
                hi = at;
                return false;
            }
            last = line.hash;
            lastEnd = at + line.size;
            return true;
        });
        if (result.fault || where == Where::Absent)
            return result;
        if (where == Where::Listed) {
            result.listed = true;
            return result;
        }
        if (where == Where::Below) {
            if (lines == 0) { // no whole line in a window of many lines' size
                result.fault = faultOf(Kind::LineTooLong);
                result.fault.offset = start;
                return result;
            }
            lo = lastEnd;
            below.set(last);
        }
    }
    return result;
}

} // namespace breach_list
