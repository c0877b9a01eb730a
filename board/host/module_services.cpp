// Services of the module frame: registration, memory, timers, texts.
#include "audit/audit.h"
#include "events/clock.h"
#include "events/scheduler.h"
#include "forms/number.h"
#include "host/definition_file.h"
#include "host/host_services.h"
#include "host/services.h"

#include <cstdio>
#include <cstring>
#include <sodium.h>
#include <stdexcept>
#include <string>
#include <strings.h>

namespace board::services {

int16_t register_module(HostContext* h, ModuleRecord* record) {
    int16_t state = 0;
    h->host.register_record(record, state);
    return state;
}

const char* module_title(HostContext* h, const char* definition_file) {
    HostServices& b = h->host;
    std::string& title = b.module_title_text();
    title.clear();
    if (definition_file != nullptr) {
        auto def = read_definition_file(b.data_dir() / definition_file);
        if (def) title = def->module;
    }
    if (title.empty() && b.calling_module() >= 0) title = b.module_name(b.calling_module());
    return title.c_str();
}

void declare_channel_area(HostContext* h, std::size_t size) {
    h->host.declare_area(size);
}

void* allocate(HostContext* h, std::size_t size) {
    return h->host.allocate(size);
}

void schedule(HostContext* h, int seconds, TimerRoutine routine) {
    HostServices& b = h->host;
    b.scheduler().schedule(b.clock().calendar_ms(), seconds, b.calling_module(), routine);
}

const char* long_to_text(HostContext* h, int32_t value) {
    // Two buffers used in turn: the last two results stay valid together.
    char* out = h->host.next_number_text();
    std::snprintf(out, 16, "%ld", static_cast<long>(value));
    return out;
}

int same_text(HostContext*, const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return 0;
    return strcasecmp(a, b) == 0 ? 1 : 0;
}

void bounded_copy(HostContext*, char* destination, const char* source, std::size_t size) {
    if (destination == nullptr || size == 0) return;
    std::size_t n = source != nullptr ? strnlen(source, size - 1) : 0;
    std::memcpy(destination, source, n);
    destination[n] = '\0';
}

long text_to_long(HostContext*, const char* text) {
    // An optional sign and decimal digits, blanks before them allowed;
    // anything else stops the number. Values past the range of long
    // saturate. The form engine reads numbers the same way.
    if (text == nullptr) return 0;
    return forms::scan_number(text).value;
}

void audit_args(HostContext* h, const char* summary, const char* detail_format, const HostArg* args,
                std::size_t count) {
    h->host.audit().record(summary, detail_format, args, count);
}

// The generator's values come from the operating system's cryptographic
// generator: nobody can work a draw out from when the board started. A seed
// is taken, as modules give one, but makes no sequence repeatable.
void seed_random(HostContext*, unsigned) {
    if (sodium_init() < 0) throw std::runtime_error("the system's random generator is unusable");
}

int next_random(HostContext*) {
    // 0..32767, evenly spread, as the classic generator gave.
    return static_cast<int>(randombytes_uniform(32768));
}

}  // namespace board::services
