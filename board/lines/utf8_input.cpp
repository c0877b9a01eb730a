#include "lines/utf8_input.h"

#include "lines/cp437.h"

namespace board::lines {

std::string Utf8Input::to_cp437(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (missing_ > 0) {
            if ((c & 0xC0) == 0x80) {
                code_point_ = (code_point_ << 6) | (c & 0x3F);
                if (--missing_ == 0) {
                    // Overlong forms and surrogates are no characters.
                    const bool valid = code_point_ >= lowest_ && code_point_ <= 0x10FFFF &&
                                       (code_point_ < 0xD800 || code_point_ > 0xDFFF);
                    out += valid ? cp437_of(code_point_) : '?';
                }
                continue;
            }
            // A character cut short: it counts as one unknown, and this byte
            // starts afresh.
            missing_ = 0;
            out += '?';
        }
        lead(c, out);
    }
    return out;
}

void Utf8Input::lead(unsigned char c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if ((c & 0xE0) == 0xC0) {
        code_point_ = c & 0x1F;
        missing_ = 1;
        lowest_ = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        code_point_ = c & 0x0F;
        missing_ = 2;
        lowest_ = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        code_point_ = c & 0x07;
        missing_ = 3;
        lowest_ = 0x10000;
    } else {
        out += '?';  // a stray continuation byte, or no UTF-8 lead at all
    }
}

}  // namespace board::lines
