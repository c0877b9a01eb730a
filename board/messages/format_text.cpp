/*
 * Expands printf-like texts with arguments that carry their own kinds. run() copies plain
 * stretches to an Output, has read_directive() parse what follows a '%', and gives the next
 * argument to put_argument(), whose number, text and character paths all end in put_padded().
 * Output bounds the result and remembers a cut, which becomes run()'s return value. conversions()
 * uses the same parser without arguments, so it finds the directives that formatting will act on.
 */
#include "messages/format_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace board::messages {

namespace {

// Output that stops at a size limit and remembers that it did.
class Output {
  public:
    // The limit counts the whole string, including what it held before. The string is kept by
    // reference and must outlive this object.
    Output(std::string& out, std::size_t limit) : out_(out), limit_(limit) {}

    void put(std::string_view bytes) {
        // With a limit of 10 and 8 bytes present, "abcde" adds "ab" and sets cut_. An empty piece
        // is never a cut, even when no room is left.
        std::size_t room = room_left();
        if (bytes.size() > room) {
            bytes = bytes.substr(0, room);
            cut_ = true;
        }
        out_.append(bytes);
    }
    void fill(char c, std::size_t n) {
        std::size_t room = room_left();
        if (n > room) {
            n = room;
            cut_ = true;
        }
        out_.append(n, c);
    }
    bool cut() const { return cut_; }

  private:
    // The comparison keeps the unsigned subtraction from wrapping when the string already exceeds
    // the limit.
    std::size_t room_left() const { return out_.size() < limit_ ? limit_ - out_.size() : 0; }

    std::string& out_;
    std::size_t limit_;
    bool cut_ = false;
};

// has_precision tells "%.0d" or "%.d", a precision of zero, from a directive that gives none.
struct Directive {
    bool left = false;   // '-'
    bool plus = false;   // '+'
    bool space = false;  // ' '
    bool zero = false;   // '0'
    std::size_t width = 0;
    bool has_precision = false;
    std::size_t precision = 0;
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads digits from format[pos], saturating at the cap.
std::size_t read_number(std::string_view format, std::size_t& pos) {
    std::size_t value = 0;
    while (pos < format.size() && is_digit(format[pos])) {
        // Capping at each digit keeps the product from overflowing: "99999" runs 9, 99, 999, 1000,
        // 1000. The digits beyond the cap are still consumed.
        value =
            std::min(value * 10 + static_cast<std::size_t>(format[pos] - '0'), MAX_FORMAT_WIDTH);
        ++pos;
    }
    return value;
}

// Pads `body` (after an optional sign) to the directive's width.
void put_padded(Output& out, const Directive& d, std::string_view sign, std::string_view body,
                bool zero_pad) {
    std::size_t size = sign.size() + body.size();
    std::size_t pad = d.width > size ? d.width - size : 0;
    // '-' wins over '0', so zeros are never added after a number.
    if (d.left) {
        out.put(sign);
        out.put(body);
        out.fill(' ', pad);
    } else if (zero_pad) {
        // The sign goes before the zeros: -42 with "%06d" gives "-00042".
        out.put(sign);
        out.fill('0', pad);
        out.put(body);
    } else {
        out.fill(' ', pad);
        out.put(sign);
        out.put(body);
    }
}

void put_number(Output& out, const Directive& d, uint64_t magnitude, bool negative,
                bool is_signed) {
    // A 64-bit magnitude has at most 20 digits.
    char digits[24];
    std::size_t n = 0;
    // The digits come out lowest first and are reversed below.
    for (uint64_t v = magnitude; v != 0; v /= 10)
        digits[n++] = static_cast<char>('0' + v % 10);
    // Zero leaves the loop without a digit and gets its '0' here, except with a precision of zero,
    // which prints no digits, as in C.
    if (n == 0 && !(d.has_precision && d.precision == 0)) digits[n++] = '0';
    std::reverse(digits, digits + n);
    std::string body;
    // For numbers the precision is the least count of digits: 7 with "%.3d" gives "007".
    if (d.has_precision && d.precision > n) body.assign(d.precision - n, '0');
    body.append(digits, n);
    std::string_view sign;
    if (negative) {
        sign = "-";
    } else if (is_signed && d.plus) {
        sign = "+";
    } else if (is_signed && d.space) {
        sign = " ";
    }
    // A precision switches zero padding off: 7 with "%08.3d" gives five blanks and "007".
    put_padded(out, d, sign, body, d.zero && !d.left && !d.has_precision);
}

// A text argument: at most n bytes, up to its terminator, then the precision.
void put_text(Output& out, const Directive& d, const char* s, std::size_t n) {
    // A null text prints nothing at all, not even the padding of its width.
    if (s == nullptr) return;
    std::size_t limit = d.has_precision ? std::min(n, d.precision) : n;
    std::size_t length = 0;
    // The bound is tested before the byte is read, so a text of n bytes needs no terminator.
    while (length < limit && s[length] != '\0')
        ++length;
    put_padded(out, d, {}, std::string_view(s, length), false);
}

void put_argument(Output& out, const Directive& d, const HostArg& arg) {
    switch (arg.kind) {
    case HostArg::Int: {
        bool negative = arg.i < 0;
        // Subtracting in unsigned arithmetic also gives the magnitude of the most negative value,
        // which a signed negation would overflow on.
        uint64_t magnitude =
            negative ? uint64_t{0} - static_cast<uint64_t>(arg.i) : static_cast<uint64_t>(arg.i);
        put_number(out, d, magnitude, negative, true);
        break;
    }
    case HostArg::Uint:
        put_number(out, d, arg.u, false, false);
        break;
    case HostArg::Text:
        put_text(out, d, arg.s, arg.n);
        break;
    case HostArg::Char: {
        // The view below has an explicit length of 1, so a zero byte is printed; put_text() would
        // stop at it.
        char c = static_cast<char>(static_cast<unsigned char>(arg.i & 0xff));
        put_padded(out, d, {}, std::string_view(&c, 1), false);
        break;
    }
    default:
        break;  // not a kind the host defines: print nothing
    }
}

// After an 'l' only the number letters count, so "%ls" and "%lc" are printed as they stand.
bool is_conversion(char c, bool long_size) {
    return c == 'd' || c == 'i' || c == 'u' || (!long_size && (c == 's' || c == 'c'));
}

// Reads the directive whose '%' is at `percent`, not a "%%". True with its
// conversion letter when it takes an argument; false when it is not one of
// ours. Either way `end` is where the text goes on.
bool read_directive(std::string_view format, std::size_t percent, Directive& d, char& conversion,
                    std::size_t& end) {
    std::size_t p = percent + 1;
    // Flags may come in any order and repeat. A leading '0' is taken here, so "%05d" means zero
    // padding and width 5.
    for (; p < format.size(); ++p) {
        char c = format[p];
        if (c == '-') {
            d.left = true;
        } else if (c == '+') {
            d.plus = true;
        } else if (c == ' ') {
            d.space = true;
        } else if (c == '0') {
            d.zero = true;
        } else if (c != '#') {
            break;
        }
    }
    d.width = read_number(format, p);
    if (p < format.size() && format[p] == '.') {
        ++p;
        d.has_precision = true;
        d.precision = read_number(format, p);
    }
    // Only one 'l' is taken: "%lld" stops at the second, "%l" is printed as it stands and "ld"
    // follows as plain text.
    bool long_size = p < format.size() && format[p] == 'l';
    if (long_size) ++p;
    if (p >= format.size() || !is_conversion(format[p], long_size)) {
        // What stopped it is read again as ordinary text.
        end = p;
        return false;
    }
    conversion = format[p];
    end = p + 1;
    return true;
}

bool run(Output& out, std::string_view format, const HostArg* args, std::size_t count) {
    if (args == nullptr) count = 0;
    std::size_t next_arg = 0;
    std::size_t pos = 0;
    while (pos < format.size()) {
        std::size_t percent = format.find('%', pos);
        // Without a further '%', the rest of the format counts as one last plain stretch.
        if (percent == std::string_view::npos) percent = format.size();
        out.put(format.substr(pos, percent - pos));
        if (percent == format.size()) break;

        std::size_t p = percent + 1;
        if (p < format.size() && format[p] == '%') {
            out.put("%");
            pos = p + 1;
            continue;
        }
        Directive d;
        char conversion = 0;
        // Even on false, pos ends up at least one past the '%', so the loop always advances.
        if (!read_directive(format, percent, d, conversion, pos)) {
            // Not a directive of ours: the text so far stands as written.
            out.put(format.substr(percent, pos - percent));
            continue;
        }
        if (next_arg < count) put_argument(out, d, args[next_arg]);
        ++next_arg;
    }
    return !out.cut();
}

}  // namespace

std::string format_text(std::string_view format, const HostArg* args, std::size_t count) {
    std::string result;
    // With no reachable limit the output cannot be cut, so the result of run() has no use here.
    Output out(result, std::numeric_limits<std::size_t>::max());
    run(out, format, args, count);
    return result;
}

bool format_append(std::string& out, std::size_t max_size, std::string_view format,
                   const HostArg* args, std::size_t count) {
    Output bounded(out, max_size);
    return run(bounded, format, args, count);
}

std::vector<Conversion> conversions(std::string_view format) {
    std::vector<Conversion> found;
    std::size_t pos = 0;
    while ((pos = format.find('%', pos)) != std::string_view::npos) {
        if (pos + 1 < format.size() && format[pos + 1] == '%') {
            pos += 2;
            continue;
        }
        Directive d;
        char conversion = 0;
        // read_directive() overwrites pos, so the place of the '%' is kept first.
        const std::size_t at = pos;
        if (read_directive(format, at, d, conversion, pos)) found.push_back({at, conversion});
    }
    return found;
}

std::size_t format_into(char* buffer, std::size_t capacity, std::string_view format,
                        const HostArg* args, std::size_t count) {
    // This must come before capacity - 1, which would wrap at zero.
    if (buffer == nullptr || capacity == 0) return 0;
    std::string text;
    // The reserve is only a guess at the final size; the limit below is what bounds the text.
    text.reserve(std::min(capacity - 1, format.size() + 64));
    // One byte is held back: with capacity 8 the text has at most 7 bytes, and the terminator
    // lands within the buffer.
    format_append(text, capacity - 1, format, args, count);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return text.size();
}

}  // namespace board::messages
