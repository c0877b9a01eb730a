/*
 * Holds the entries sorted by number and finds one through an array indexed by that number. The
 * typed getters go through lookup, which tests presence and type and sends a line to the sink when
 * either fails; entry() skips the type test and the line. A failed text lookup yields a reference
 * to one shared empty string, so callers need no null check.
 */
#include "messages/message_table.h"

#include <algorithm>
#include <cstdio>

#include "core/log_line.h"
#include "messages/entry_rules.h"

namespace board::messages {

namespace {

// Static, because the getters hand out a reference that must outlive the call.
const std::string& empty_text() {
    static const std::string empty;
    return empty;
}

// The view need not end in a zero byte, so its length is passed along.
void write_to_stderr(std::string_view line) {
    log_event("%.*s", static_cast<int>(line.size()), line.data());
}

}  // namespace

MessageTable::MessageTable(std::string file_name, std::vector<Entry> entries)
    : file_name_(std::move(file_name)), entries_(std::move(entries)), sink_(write_to_stderr) {
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.number < b.number; });
    // 0 is a valid position, so absent numbers are marked with -1. With entries 10 and 20,
    // index_[10] becomes 0 and index_[20] becomes 1. Positions instead of pointers keep the index
    // right when the table is copied or moved.
    index_.fill(-1);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        int number = entries_[i].number;
        if (number >= MIN_NUMBER && number <= MAX_NUMBER) {
            index_[static_cast<std::size_t>(number)] = static_cast<int16_t>(i);
        }
    }
}

const Entry* MessageTable::entry(int number) const {
    if (number < MIN_NUMBER || number > MAX_NUMBER) return nullptr;
    int16_t at = index_[static_cast<std::size_t>(number)];
    return at < 0 ? nullptr : &entries_[static_cast<std::size_t>(at)];
}

const Entry* MessageTable::lookup(int number, std::initializer_list<EntryType> wanted,
                                  std::string_view what) const {
    const Entry* e = entry(number);
    std::string line = file_name_ + ": message " + std::to_string(number);
    if (!e) {
        line += " missing";
    } else if (std::find(wanted.begin(), wanted.end(), e->type) == wanted.end()) {
        line += " is of type ";
        line += letter_of(e->type);
        line += ", wanted ";
        line += what;
    } else {
        return e;
    }
    if (sink_) sink_(line);
    return nullptr;
}

const std::string& MessageTable::text_of(int number, std::initializer_list<EntryType> wanted,
                                         std::string_view what) const {
    const Entry* e = lookup(number, wanted, what);
    return e ? e->text : empty_text();
}

const std::string& MessageTable::text(int number) const {
    return text_of(number, {EntryType::Text, EntryType::Short, EntryType::Number},
                   "a text (T, S or N)");
}

int MessageTable::yes_no(int number) const {
    const Entry* e = lookup(number, {EntryType::YesNo}, "a yes/no option (B)");
    // A missing entry, one of another type and a text for which parse_yes_no gives no value all
    // end up as 0.
    return e && parse_yes_no(e->text).value_or(false) ? 1 : 0;
}

const std::string& MessageTable::key(int number) const {
    return text_of(number, {EntryType::Key}, "a key option (K)");
}

const std::string& MessageTable::option(int number) const {
    return text_of(number, {EntryType::Key, EntryType::Short, EntryType::Number},
                   "an option (K, S or N)");
}

const std::string& MessageTable::form(int number) const {
    return text_of(number, {EntryType::Form}, "a form template (F)");
}

}  // namespace board::messages
