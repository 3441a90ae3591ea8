// Invariant: a lookup keeps a bracket [lo, hi) of the file, both ends line
// starts, such that the hash sought can only be on a line starting inside it;
// every line read makes the bracket strictly smaller and must lie in order
// between the lines that bound it.
#include "breach_list/breach_list.h"

#include "files/file_access.h"

#include <openssl/crypto.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace breach_list {

namespace {

using Kind = Fault::Kind;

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

// Whether `line` may follow `previous` (the line before it, or an earlier one).
Fault orderAfter(std::string_view previous, std::string_view line)
{
    if (previous.empty() || previous < line)
        return {};
    return faultOf(previous == line ? Kind::Repeated : Kind::Unsorted);
}

// Checks each complete line of `bytes`, read at `offset` of a file of
// `fileSize` bytes, against the format and the order. The first line starts at
// the first byte when `startsLine`, else after the first LF.
Fault checkLines(std::string_view bytes, std::uint64_t offset, bool startsLine, std::uint64_t fileSize)
{
    std::size_t at = 0;
    if (!startsLine) {
        at = bytes.substr(0, maxLineSize).find('\n') + 1;
        if (at == 0) {
            Fault fault = faultOf(Kind::LineTooLong);
            fault.offset = offset;
            return fault;
        }
    }
    const bool endsFile = offset + bytes.size() == fileSize;
    for (std::string_view previous; at < bytes.size();) {
        Line line;
        Fault fault;
        const Parse parse = parseLine(bytes.substr(at), endsFile, line, fault);
        if (parse == Parse::Incomplete)
            break;
        if (parse == Parse::Whole)
            fault = orderAfter(previous, line.hash);
        if (fault) {
            fault.offset = offset + at;
            return fault;
        }
        previous = line.hash;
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
    std::uint64_t start = 0, end = 0;

    Bound() = default;
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;
    // A line next to the hash sought tells roughly what that hash is.
    ~Bound() { OPENSSL_cleanse(hash.data(), hash.size()); }

    void set(std::string_view line, std::uint64_t lineStart, std::uint64_t lineEnd)
    {
        std::copy(line.begin(), line.end(), hash.begin());
        known = true;
        value = leadingValue(line);
        start = lineStart;
        end = lineEnd;
    }
    [[nodiscard]] std::string_view view() const { return {hash.data(), hash.size()}; }
};

constexpr std::uint64_t pageSize = 4096;
constexpr int guessedProbes = 12;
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

bool BreachList::read(std::uint64_t offset, std::size_t size, Fault& fault)
{
    ++reads_;
    window_.resize(size);
    windowStart_ = offset;
    if (!file_) {
        content_.copy(window_.data(), size, static_cast<std::size_t>(offset));
        return true;
    }
    if (const std::error_code error = vault::readAt(file_->get(), window_.data(), size, static_cast<off_t>(offset))) {
        window_.clear();
        fault.kind = Kind::Unreadable;
        fault.error = error;
        return false;
    }
    return true;
}

std::string_view BreachList::bytes(std::uint64_t from, std::uint64_t to, Fault& fault)
{
    if (from < windowStart_ || to > windowStart_ + window_.size()) {
        // A new window whose two pages meet at the page boundary nearest the middle of what is asked.
        const std::uint64_t size = std::min<std::uint64_t>(windowSize, size_);
        const std::uint64_t middle = ((from + to) / 2 + pageSize / 2) & ~(pageSize - 1);
        if (!read(std::min(middle > size / 2 ? middle - size / 2 : 0, size_ - size), static_cast<std::size_t>(size), fault))
            return {};
    }
    return std::string_view(window_).substr(static_cast<std::size_t>(from - windowStart_), static_cast<std::size_t>(to - from));
}

// The lines of the first and the last window, so that a file of another kind is
// refused before any lookup, whatever it looks up.
Fault BreachList::checkEnds()
{
    if (size_ == 0)
        return faultOf(Kind::Empty);
    const auto checkWindow = [this](std::uint64_t offset) {
        Fault fault;
        if (!read(offset, static_cast<std::size_t>(std::min<std::uint64_t>(windowSize, size_ - offset)), fault))
            return fault;
        return checkLines(window_, offset, offset == 0, size_);
    };
    if (const Fault first = checkWindow(0); first || size_ <= windowSize)
        return first;
    return checkWindow(size_ - windowSize);
}

Fault BreachList::lineNear(std::uint64_t at, std::uint64_t lo, std::uint64_t hi, std::uint64_t& start, Line& line)
{
    Fault fault;
    const std::uint64_t from = std::max(lo, at > maxLineSize ? at - maxLineSize : 0);
    const std::uint64_t to = std::min(size_, at + 2 * maxLineSize);
    const std::string_view near = bytes(from, to, fault);
    if (fault)
        return fault;
    const auto tooLong = [&fault](std::uint64_t offset) {
        fault = faultOf(Kind::LineTooLong);
        fault.offset = offset;
        return fault;
    };
    start = lo;
    if (at > lo) { // the first line after `at - 1`, else the line that holds `at`
        const std::string_view after = near.substr(static_cast<std::size_t>(at - 1 - from), maxLineSize);
        const std::size_t lineFeed = after.find('\n');
        if (lineFeed == std::string_view::npos && at - 1 + after.size() < size_)
            return tooLong(at);
        start = lineFeed == std::string_view::npos ? hi : at + lineFeed;
        if (start >= hi) {
            const std::size_t before = near.substr(0, static_cast<std::size_t>(at - 1 - from)).rfind('\n');
            if (before == std::string_view::npos && from > lo)
                return tooLong(from);
            start = before == std::string_view::npos ? lo : from + before + 1;
        }
    }
    const Parse parse = parseLine(near.substr(static_cast<std::size_t>(start - from)), to == size_, line, fault);
    if (parse == Parse::Incomplete)
        return tooLong(start);
    fault.offset = start;
    return fault;
}

Fault BreachList::lineBefore(std::uint64_t end, std::uint64_t& start, Line& line)
{
    Fault fault;
    const std::uint64_t from = end > maxLineSize + 1 ? end - maxLineSize - 1 : 0;
    const std::string_view near = bytes(from, end, fault);
    if (fault)
        return fault;
    const std::size_t lineFeed = near.substr(0, near.size() - 1).rfind('\n');
    if (lineFeed == std::string_view::npos && from > 0) {
        fault = faultOf(Kind::LineTooLong);
        fault.offset = from;
        return fault;
    }
    start = lineFeed == std::string_view::npos ? 0 : from + lineFeed + 1;
    static_cast<void>(parseLine(near.substr(static_cast<std::size_t>(start - from)), end == size_, line, fault));
    fault.offset = start;
    return fault;
}

Lookup BreachList::lookup(std::string_view hash)
{
    Lookup result;
    std::uint64_t lo = 0;     // every line before lo is below the hash
    std::uint64_t hi = size_; // every line from hi on is above it
    Bound below;              // the line that ends at lo
    Bound above;              // the line at hi
    above.value = valueSpan;
    const double value = leadingValue(hash);
    // The line at `start`, checked against the bounds, cuts the bracket; true
    // when it answers the lookup (or breaks the order).
    const auto take = [&](std::uint64_t start, const Line& line) {
        const std::uint64_t end = start + line.size;
        if (below.known)
            result.fault = orderAfter(below.view(), line.hash);
        if (!result.fault && above.known && line.hash >= above.view())
            result.fault = faultOf(Kind::Unsorted);
        if (result.fault) {
            result.fault.offset = start;
            return true;
        }
        if (line.hash == hash) {
            result.listed = true;
            result.count = line.count;
            below.set(line.hash, start, end); // so that its neighbours are checked below
            above.set(line.hash, start, end);
            return true;
        }
        if (hash < line.hash) {
            hi = start;
            above.set(line.hash, start, end);
        } else {
            lo = end;
            below.set(line.hash, start, end);
        }
        return false;
    };
    bool answered = false;
    for (int probe = 0; lo < hi && !answered; ++probe) {
        // On uniform hashes each guess lands nearer by about the square root of
        // the distance: a dozen is far more than any lookup takes. Past them the
        // hashes are not uniform here, and halving bounds the search.
        const std::uint64_t guess = probe < guessedProbes ? guessOffset(lo, hi, below.value, above.value, value) : lo + (hi - lo) / 2;
        std::uint64_t start = 0;
        Line line;
        if ((result.fault = lineNear(std::min(guess, hi - 1), lo, hi, start, line)))
            return result;
        answered = take(start, line);
        // The line after one below the hash is in the bytes just read, and may end the lookup.
        if (!answered && lo == start + line.size && lo < hi) {
            if ((result.fault = lineNear(lo, lo, hi, start, line)))
                return result;
            answered = take(start, line);
        }
    }
    if (result.fault)
        return result;
    // The lines next to the answer are checked against the order too: the one
    // before the lower bound and the one after the upper bound.
    std::uint64_t start = 0;
    Line line;
    if (below.known && below.start > 0) {
        if (!(result.fault = lineBefore(below.start, start, line)) && (result.fault = orderAfter(line.hash, below.view())))
            result.fault.offset = below.start;
    }
    if (!result.fault && above.known && above.end < size_) {
        if (!(result.fault = lineNear(above.end, above.end, size_, start, line)) && (result.fault = orderAfter(above.view(), line.hash)))
            result.fault.offset = start;
    }
    if (result.fault)
        result.listed = false;
    return result;
}

} // namespace breach_list
