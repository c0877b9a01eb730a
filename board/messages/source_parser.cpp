/*
 * Splits a message source into entries in a single forward pass. run() looks at the first
 * non-blank character of a line to tell blank lines, comments and entries apart; parse_entry then
 * takes the number, name, text, type and description in that order, leaving the text to
 * parse_text. The methods share the cursor pos_ and the line counter line_, which must move
 * together past a line break or the line numbers in faults go wrong. The first fault stops the
 * pass and discards the entries read so far.
 */
#include "messages/source_parser.h"

#include <map>
#include <optional>

#include "messages/entry_rules.h"

namespace board::messages {

namespace {

// Numbers longer than this are out of range anyway; stop accumulating.
constexpr int NUMBER_SATURATION = 1'000'000;

class Parser {
  public:
    Parser(std::string_view source, std::string_view file_name) : src_(source), file_(file_name) {}

    Result<std::vector<SourceEntry>> run() {
        std::vector<SourceEntry> entries;
        std::string error;
        std::map<int, int> first_line;  // number -> line of its entry
        while (pos_ < src_.size() && error.empty()) {
            // Taken before the blanks are skipped, so that an entry's byte range includes its
            // indentation.
            std::size_t line_start = pos_;
            skip_blanks();
            if (at_line_end()) {
                next_line();
            } else if (src_[pos_] == '#') {
                skip_to_line_end();
                next_line();
            } else if (is_digit(src_[pos_])) {
                int start_line = line_;
                std::optional<Entry> entry = parse_entry(error);
                if (!entry) break;
                // emplace leaves the line of an existing number untouched, so the fault can name
                // the first use.
                auto [it, fresh] = first_line.emplace(entry->number, start_line);
                if (!fresh) {
                    error = fault(start_line, "message number " + std::to_string(entry->number) +
                                                  " is used twice (first at line " +
                                                  std::to_string(it->second) + ")");
                    break;
                }
                // parse_entry has moved past the line break by now, so pos_ is the start of the
                // next line or the end of the source.
                entries.push_back(SourceEntry{std::move(*entry), start_line, line_start, pos_});
            } else {
                error = fault(line_, "expected a message number, a # comment or a blank line");
            }
        }
        if (!error.empty()) return failure(error);
        return entries;
    }

  private:
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
    // Outside texts a CR counts as a blank, so CR LF sources read like LF ones.
    static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

    bool at_line_end() const { return pos_ >= src_.size() || src_[pos_] == '\n'; }
    void skip_blanks() {
        while (pos_ < src_.size() && is_blank(src_[pos_]))
            ++pos_;
    }
    void skip_to_line_end() {
        while (!at_line_end())
            ++pos_;
    }
    void next_line() {
        if (pos_ < src_.size()) {
            ++pos_;
            ++line_;
        }
    }
    // A line break in a text: LF or CR LF. Returns its length, 0 if none here.
    std::size_t line_break_at(std::size_t p) const {
        if (p < src_.size() && src_[p] == '\n') return 1;
        if (p + 1 < src_.size() && src_[p] == '\r' && src_[p + 1] == '\n') return 2;
        return 0;
    }

    std::string fault(int line, const std::string& what) const {
        return std::string(file_) + ":" + std::to_string(line) + ": " + what;
    }

    // Returns nullopt only after setting error, which run() relies on when it leaves its loop.
    // Faults in a part are mostly reported at the current line, faults of the whole entry at
    // start_line, since the text may span lines.
    std::optional<Entry> parse_entry(std::string& error) {
        int start_line = line_;
        Entry entry;
        while (pos_ < src_.size() && is_digit(src_[pos_])) {
            // The value stops growing once it reaches 1000000 or more, so it stays below 10000000
            // and cannot overflow. The remaining digits are still consumed.
            if (entry.number < NUMBER_SATURATION)
                entry.number = entry.number * 10 + (src_[pos_] - '0');
            ++pos_;
        }
        std::string number_text = entry.number < NUMBER_SATURATION ? std::to_string(entry.number)
                                                                   : std::string("(too long)");
        if (entry.number < MIN_NUMBER || entry.number > MAX_NUMBER) {
            error = fault(start_line, "message number " + number_text + " is outside 1..999");
            return std::nullopt;
        }
        std::string what = "message " + number_text;
        // An LF is not a blank, so a number alone on its line fails here; a CR or the end of the
        // source gets past and fails at the missing name.
        if (pos_ < src_.size() && !is_blank(src_[pos_])) {
            error = fault(line_, what + ": a blank must follow the number");
            return std::nullopt;
        }
        skip_blanks();
        std::size_t name_begin = pos_;
        // Stopping at { as well allows the text to follow the name without a blank.
        while (!at_line_end() && !is_blank(src_[pos_]) && src_[pos_] != '{')
            ++pos_;
        entry.name = std::string(src_.substr(name_begin, pos_ - name_begin));
        if (entry.name.empty()) {
            error = fault(line_, what + ": the name is missing");
            return std::nullopt;
        }
        if (!valid_name(entry.name)) {
            error = fault(line_, what + ": name \"" + entry.name +
                                     "\" is not an upper-case letter followed by upper-case "
                                     "letters and digits");
            return std::nullopt;
        }
        skip_blanks();
        if (at_line_end() || src_[pos_] != '{') {
            error = fault(line_, what + ": expected { after the name, on the same line");
            return std::nullopt;
        }
        ++pos_;
        if (!parse_text(entry.text, start_line, what, error)) return std::nullopt;

        skip_blanks();
        std::size_t type_begin = pos_;
        while (!at_line_end() && !is_blank(src_[pos_]))
            ++pos_;
        std::string_view type_text = src_.substr(type_begin, pos_ - type_begin);
        if (type_text.empty()) {
            error = fault(line_, what + ": the type is missing after the text");
            return std::nullopt;
        }
        std::optional<EntryType> type =
            type_text.size() == 1 ? type_of_letter(type_text.front()) : std::nullopt;
        if (!type) {
            error = fault(line_, what + ": unknown type \"" + std::string(type_text) +
                                     "\" (B, K, S, N, T or F)");
            return std::nullopt;
        }
        entry.type = *type;
        skip_blanks();
        std::size_t description_begin = pos_;
        skip_to_line_end();
        std::string_view description = src_.substr(description_begin, pos_ - description_begin);
        // This also removes the CR of a CR LF line end, which skip_to_line_end leaves in the
        // description.
        while (!description.empty() && is_blank(description.back()))
            description.remove_suffix(1);
        entry.description = std::string(description);
        next_line();

        std::string problem = entry_problem(entry);
        if (!problem.empty()) {
            error = fault(start_line, what + ": " + problem);
            return std::nullopt;
        }
        return entry;
    }

    // From just after '{' to just after the closing '}'.
    bool parse_text(std::string& text, int start_line, const std::string& what,
                    std::string& error) {
        // Drops a single break: a text that opens with two breaks keeps the second.
        if (std::size_t n = line_break_at(pos_)) {
            pos_ += n;
            ++line_;
        }
        bool ends_with_break = false;
        while (pos_ < src_.size()) {
            char c = src_[pos_];
            if (std::size_t n = line_break_at(pos_)) {
                text += "\r\n";
                pos_ += n;
                ++line_;
                ends_with_break = true;
                continue;
            }
            if (c == '}') {
                // A break was stored as two characters, so the last one is cut off whole. The
                // source {LF Hi LF you LF} gives Hi CR LF you. In {LF} the flag is still false,
                // because the opening break was dropped, and the empty text is not shortened.
                if (ends_with_break) text.resize(text.size() - 2);
                ++pos_;
                return true;
            }
            ends_with_break = false;
            if (c == '{') {
                error = fault(line_, what + ": { inside the text (write ~{ for a brace)");
                return false;
            }
            // A tilde before another character stands for itself: ~x stays ~x, while ~~ becomes
            // one tilde. Both characters of a pair are consumed, so the brace in ~} does not close
            // the text.
            if (c == '~' && pos_ + 1 < src_.size()) {
                char next = src_[pos_ + 1];
                if (next == '{' || next == '}' || next == '~') {
                    text += next;
                    pos_ += 2;
                    continue;
                }
            }
            text += c;
            ++pos_;
        }
        // The scan has reached the end of the source by now, so the line where the entry starts
        // tells the reader more than line_ would.
        error = fault(start_line, what + ": the text is not closed with }");
        return false;
    }

    // Views of the caller's text, which must stay alive during run(). The entries copy what they
    // keep.
    std::string_view src_;
    std::string_view file_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

}  // namespace

Result<std::vector<SourceEntry>> parse_source(std::string_view source, std::string_view file_name) {
    return Parser(source, file_name).run();
}

}  // namespace board::messages
