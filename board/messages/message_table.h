// The entries of a loaded message file, looked up by number at run time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "messages/entry.h"

namespace board::messages {

class MessageTable {
  public:
    using DiagnosticSink = std::function<void(std::string_view line)>;

    // `entries` must be valid with unique numbers; `file_name` (e.g.
    // "quendril.mcv") starts every diagnostic line.
    MessageTable(std::string file_name, std::vector<Entry> entries);

    const std::string& file_name() const { return file_name_; }
    const std::vector<Entry>& entries() const { return entries_; }  // ascending numbers
    // The entry itself, or nullptr; a plain query, no diagnostic.
    const Entry* entry(int number) const;

    // Run-time lookups. Each says what the caller wants; a number the file
    // lacks, or an entry of another type, gives an empty text (or NO) and
    // exactly one diagnostic line. The texts stay valid, zero-terminated, for
    // the life of the table.
    const std::string& text(int number) const;    // T, S or N: a text to show
    int yes_no(int number) const;                 // B: 1 for YES, 0 for NO
    const std::string& key(int number) const;     // K: a key name
    const std::string& option(int number) const;  // K, S or N: an option's text
    const std::string& form(int number) const;    // F: a form template

    // Where diagnostic lines go (without line break); standard error unless set.
    void set_diagnostic_sink(DiagnosticSink sink) { sink_ = std::move(sink); }

  private:
    const Entry* lookup(int number, std::initializer_list<EntryType> wanted,
                        std::string_view what) const;
    const std::string& text_of(int number, std::initializer_list<EntryType> wanted,
                               std::string_view what) const;

    std::string file_name_;
    std::vector<Entry> entries_;
    std::array<int16_t, MAX_NUMBER + 1> index_{};  // position in entries_, -1 when absent
    DiagnosticSink sink_;
};

}  // namespace board::messages
