// Fuzzes the message-file compiler and the compiled-file reader.
//
// The input is read as a source: whatever compiles must load back to the same
// entries, and appending all its entries to an empty file (the upgrade merge)
// must compile to the same bytes. Then the input is read as a compiled file,
// with its size and checksum fields made to agree so the entry checks are
// reached.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "messages/argument_check.h"
#include "messages/compiler.h"
#include "messages/mcv_format.h"
#include "messages/mcv_reader.h"
#include "messages/merge.h"
#include "messages/source_parser.h"

using namespace board::messages;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void put32(std::string& bytes, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

void fuzz_source(std::string_view input) {
    auto parsed = parse_source(input, "fuzz.msg");
    auto compiled = compile_text(input, "fuzz.msg");
    // The compiler refuses what the parser refuses, and besides only a text
    // whose directives do not fit the arguments its description names.
    bool misfit = false;
    if (parsed.ok())
        for (const SourceEntry& e : *parsed)
            misfit = misfit || (e.entry.type == EntryType::Text &&
                                argument_problem(e.entry.text, e.entry.description));
    check(compiled.ok() == (parsed.ok() && !misfit));
    if (!compiled.ok()) {
        check(compiled.error().rfind("fuzz.msg:", 0) == 0);
        return;
    }
    std::vector<Entry> entries;
    for (const SourceEntry& e : *parsed)
        entries.push_back(e.entry);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.number < b.number; });
    auto loaded = decode_mcv(*compiled, "fuzz.mcv");
    check(loaded.ok());
    check(loaded->entries() == entries);

    auto merged = merge_sources(input, "fuzz.msg", "", "sysop.msg");
    check(merged.ok());
    check(merged->added.size() == entries.size());
    auto again = compile_text(merged->merged, "sysop.msg");
    check(again.ok() && *again == *compiled);
}

void fuzz_compiled(std::string_view input) {
    std::string bytes(input);
    if (bytes.size() >= MCV_HEADER_SIZE && input.substr(0, MCV_MAGIC.size()) == MCV_MAGIC) {
        std::string_view body = std::string_view(bytes).substr(MCV_HEADER_SIZE);
        uint32_t size = static_cast<uint32_t>(body.size());
        uint32_t checksum = mcv_checksum(body);
        put32(bytes, 12, size);
        put32(bytes, MCV_CHECKSUM_OFFSET, checksum);
    }
    auto loaded = decode_mcv(bytes, "fuzz.mcv");
    check(loaded.ok() != !loaded.error().empty());
    if (loaded.ok()) {
        for (const Entry& e : loaded->entries()) {
            check(loaded->entry(e.number) == &e);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzz_source(input);
    fuzz_compiled(input);
    return 0;
}
