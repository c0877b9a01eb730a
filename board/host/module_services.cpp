// Services of the module frame: registration, memory, timers, texts.
#include "audit/audit.h"
#include "forms/number.h"
#include "host/board.h"
#include "host/definition_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

int16_t register_module(ModuleRecord* record) {
    int16_t state = 0;
    if (auto* b = board::Board::active()) b->register_record(record, state);
    return state;
}

const char* module_title(const char* definition_file) {
    static std::string title;
    board::Board* b = board::Board::active();
    title.clear();
    if (b != nullptr && definition_file != nullptr) {
        std::string error;
        auto def = board::read_definition_file(b->config().data_dir / definition_file, error);
        if (def) title = def->module;
    }
    if (title.empty() && b != nullptr && b->calling_module() >= 0)
        title = b->modules().at(static_cast<std::size_t>(b->calling_module())).name;
    return title.c_str();
}

void declare_channel_area(std::size_t size) {
    if (auto* b = board::Board::active()) b->declare_area(size);
}

void* allocate(std::size_t size) {
    // Module memory lives as long as the process; modules never free it.
    static std::vector<std::unique_ptr<uint8_t[]>> blocks;
    blocks.push_back(std::make_unique<uint8_t[]>(size));
    return blocks.back().get();
}

void schedule(int seconds, TimerRoutine routine) {
    board::Board* b = board::Board::active();
    if (b == nullptr) return;
    b->scheduler().schedule(b->clock().now_ms(), seconds, b->calling_module(), routine);
}

const char* long_to_text(int32_t value) {
    // Two buffers used in turn: the last two results stay valid together.
    static char texts[2][16];
    static int next = 0;
    char* out = texts[next];
    next ^= 1;
    std::snprintf(out, sizeof texts[0], "%ld", static_cast<long>(value));
    return out;
}

int same_text(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return 0;
    return strcasecmp(a, b) == 0 ? 1 : 0;
}

void bounded_copy(char* destination, const char* source, std::size_t size) {
    if (destination == nullptr || size == 0) return;
    std::size_t n = source != nullptr ? strnlen(source, size - 1) : 0;
    std::memcpy(destination, source, n);
    destination[n] = '\0';
}

long text_to_long(const char* text) {
    // An optional sign and decimal digits, blanks before them allowed;
    // anything else stops the number. Values past the range of long
    // saturate. The form engine reads numbers the same way.
    if (text == nullptr) return 0;
    return board::forms::scan_number(text).value;
}

void audit_args(const char* summary, const char* detail_format, const HostArg* args,
                std::size_t count) {
    board::audit::record(summary, detail_format, args, count);
}

namespace {
uint32_t random_state = 1;
}

void seed_random(unsigned seed) {
    random_state = seed;
}

int next_random() {
    random_state = random_state * 1103515245u + 12345u;
    return static_cast<int>((random_state / 65536u) % 32768u);
}
