#include "manual/roff.h"

#include <cstdio>

namespace board::manual {

namespace {

// The code point of the UTF-8 sequence at `text[at]`, stepping `at` past it;
// a byte that begins no sequence stands for itself.
unsigned next_code_point(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned first = byte(at);
    const std::size_t length = first >= 0xf0 ? 4 : first >= 0xe0 ? 3 : first >= 0xc0 ? 2 : 1;
    if (length == 1 || at + length > text.size()) return byte(at++);
    unsigned code = first & (0x3fu >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return byte(at++);
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    at += length;
    return code;
}

// One character of running text or of a macro's argument.
void escape(std::string_view text, std::size_t& at, bool in_argument, std::string& out) {
    const char c = text[at];
    if (static_cast<unsigned char>(c) >= 0x80) {
        char name[16];
        std::snprintf(name, sizeof name, "\\[u%04X]", next_code_point(text, at));
        out += name;
        return;
    }
    ++at;
    switch (c) {
    case '\\':
        out += "\\e";
        break;
    case '-':
        out += "\\-";
        break;
    case '"':
        out += in_argument ? "\\(dq" : "\"";
        break;
    case '`':
        out += "\\(ga";
        break;
    case '\t':
        out += ' ';
        break;
    default:
        out += c;
    }
}

std::string escaped(std::string_view text, bool in_argument) {
    std::string out;
    bool bold = false;
    for (std::size_t at = 0; at < text.size();) {
        // `words` in bold, when the backquote has its partner on the line.
        if (text[at] == '`' && (bold || text.find('`', at + 1) != std::string_view::npos)) {
            out += bold ? "\\fR" : "\\fB";
            bold = !bold;
            ++at;
            continue;
        }
        escape(text, at, in_argument, out);
    }
    if (bold) out += "\\fR";
    // A line that begins with '.' or '\'' would be a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string trimmed(std::string_view line) {
    const std::size_t begin = line.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    return std::string(line.substr(begin, line.find_last_not_of(' ') + 1 - begin));
}

template <class Each> void for_each_line(std::string_view text, Each each) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        each(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

}  // namespace

std::string roff_line(std::string_view text) {
    return escaped(trimmed(text), false);
}

std::string roff_text(std::string_view text) {
    std::string out;
    bool blank = false;
    for_each_line(text, [&](std::string_view line) {
        const std::string kept = trimmed(line);
        if (kept.empty()) {
            blank = !out.empty();
            return;
        }
        if (blank) out += ".PP\n";
        blank = false;
        out += escaped(kept, false) + "\n";
    });
    return out;
}

std::string roff_argument(std::string_view text) {
    return "\"" + escaped(trimmed(text), true) + "\"";
}

std::string roff_verbatim(std::string_view text) {
    std::string out = ".nf\n";
    for_each_line(text, [&](std::string_view line) {
        // Spaces kept as they are: a leading one would otherwise break the line.
        std::string kept = escaped(line, false);
        if (!kept.empty() && kept[0] == ' ') kept.insert(0, "\\&");
        out += kept + "\n";
    });
    return out + ".fi\n";
}

}  // namespace board::manual
