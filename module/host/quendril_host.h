// The services of the board host, as a module sees them.
//
// This is the only header of the module that knows the host. A module never
// includes a board header, SQLite, Asio or a socket: the board implements every
// routine and variable declared here (exported from its program, so a module
// loaded with dlopen binds to them), and tests link the same module code with
// the board's core directly.
//
// Every module routine runs inside one host call: the board sets the data
// below for it, opens one transaction for all record-file work, holds what the
// routine sends, and commits before any of it reaches a caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

// ---------------------------------------------------------------------------
// Records the host shares with modules. Layouts are fixed; static_asserts pin
// every offset that a module relies on.
// ---------------------------------------------------------------------------

// A user's account record: the layout of one 338-byte record of the host's
// user file "BBSUSR.DAT" (key 0: the user-id text).
struct AccountRecord {
    char user_id[30];        // zero-terminated user-id
    uint8_t reserved1[246];  // host's own fields; modules leave them alone
    uint16_t days;           // days of membership left, unsigned 16-bit
    uint8_t reserved2[60];   // host's own fields
};
static_assert(sizeof(AccountRecord) == 338);
static_assert(offsetof(AccountRecord, user_id) == 0);
static_assert(offsetof(AccountRecord, days) == 276);

// One 41-byte entry of the channel table; its first 16-bit word is the
// channel's class. Entries are packed, so the class is read byte-wise.
struct ChannelEntry {
    uint8_t bytes[41];
    uint16_t channel_class() const {
        uint16_t c;
        std::memcpy(&c, bytes, sizeof c);
        return c;
    }
    void set_channel_class(uint16_t c) { std::memcpy(bytes, &c, sizeof c); }
};
static_assert(sizeof(ChannelEntry) == 41);

// Channel classes the board uses. A channel is active (a logged-on caller who
// can be told things) when its class is 4 or above 5.
enum ChannelClass : uint16_t {
    CLASS_FREE = 0,         // no caller on the line
    CLASS_CONNECTING = 1,   // telnet negotiation
    CLASS_LOGON = 2,        // User-ID / Password prompts
    CLASS_SIGNUP = 3,       // choosing a user-id and password
    CLASS_ONLINE = 4,       // logged on: main menu or inside a module
    CLASS_LOGGING_OFF = 5,  // on its way out
    CLASS_IN_FORM = 6,      // logged on, in a full-screen form
};
inline bool is_active_class(uint16_t c) {
    return c == 4 || c > 5;
}

// The channel record of the current channel: which module holds the channel,
// and that module's dialogue state.
struct ChannelRecord {
    uint16_t module_state;  // state number of the module the channel is in
    uint16_t substate;      // the module's own dialogue state
};
static_assert(sizeof(ChannelRecord) == 4);

// The form record an editor_control record points to; byte 288 holds the form
// flags. Bit 0x80 asks the form to confirm before it abandons edited answers
// (Ctrl-X or QUIT after a change); the other bits are the host's.
struct FormRecord {
    uint8_t reserved[288];  // host's own form state
    uint8_t flags;          // form flags
    uint8_t reserved2[7];   // host's own
};
static_assert(offsetof(FormRecord, flags) == 288);
constexpr uint8_t FORM_CONFIRM_ABANDON = 0x80;

#pragma pack(push, 1)
// The host's data-entry control record: a pointer at byte 4 to the form
// record, the form status flag at byte 164 (nonzero: the answers may be used).
struct EditorControl {
    uint8_t reserved0[4];    // host's own
    FormRecord* form;        // the form being edited
    uint8_t reserved1[152];  // host's own
    uint8_t status;          // form status flag
    uint8_t reserved2[3];    // host's own
};
#pragma pack(pop)
static_assert(offsetof(EditorControl, form) == 4);
static_assert(offsetof(EditorControl, status) == 164);

// The host's system data; byte 980 holds the system figure, the board's count
// of logons since installation (the caller number).
struct SystemData {
    uint8_t reserved[980];  // host's own
    int32_t system_figure;  // logons since installation
    uint8_t reserved2[40];  // host's own
};
static_assert(offsetof(SystemData, system_figure) == 980);

// ---------------------------------------------------------------------------
// Host data of the current call.
// ---------------------------------------------------------------------------

constexpr std::size_t SCRATCH_TEXT_SIZE = 4096;
constexpr int MAX_CHANNELS = 1024;  // the most lines a board can have

extern int16_t current_channel;               // channel the call is about
extern ChannelRecord* current_record;         // that channel's channel record
extern AccountRecord* current_account;        // the live account of its caller
extern int16_t input_word_count;              // words of the input line
extern char** input_words;                    // the words, zero-terminated
extern uint8_t* channel_area;                 // this module's area of the channel
extern char scratch_text[SCRATCH_TEXT_SIZE];  // shared scratch text buffer
extern ChannelEntry* channel_table;           // one entry per channel
extern int16_t channel_count;                 // number of channels
extern int16_t other_channel;                 // other-channel number, set by walks
extern ChannelEntry* other_entry;             // other-channel entry, set by walks
extern EditorControl* editor_control;         // the form of the current channel
extern SystemData* system_data;               // the system figure lives here

// ---------------------------------------------------------------------------
// Typed arguments for formatted output. Messages and audit details are
// printf-like texts chosen by the sysop, so arguments travel with their kinds
// and the board's formatter never reads past them.
// ---------------------------------------------------------------------------

struct HostArg {
    enum Kind : uint8_t { Int, Uint, Text, Char } kind = Text;
    int64_t i = 0;            // Int and Char
    uint64_t u = 0;           // Uint
    const char* s = nullptr;  // Text
    std::size_t n = 0;        // Text: most bytes to read
};

template <class T> HostArg host_arg(const T& v) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, char>) {
        return HostArg{HostArg::Char, static_cast<unsigned char>(v), 0, nullptr, 0};
    } else if constexpr (std::is_same_v<U, bool>) {
        return HostArg{HostArg::Int, v ? 1 : 0, 0, nullptr, 0};
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
        return HostArg{HostArg::Int, static_cast<int64_t>(v), 0, nullptr, 0};
    } else if constexpr (std::is_integral_v<U>) {
        return HostArg{HostArg::Uint, 0, static_cast<uint64_t>(v), nullptr, 0};
    } else if constexpr (std::is_enum_v<U>) {
        return HostArg{HostArg::Int, static_cast<int64_t>(v), 0, nullptr, 0};
    } else if constexpr (std::is_convertible_v<U, std::string_view>) {
        std::string_view sv(v);
        return HostArg{HostArg::Text, 0, 0, sv.data(), sv.size()};
    } else {
        static_assert(sizeof(U) == 0, "unsupported argument kind");
    }
}
// A text in a fixed-size array is read at most to the end of its array.
template <std::size_t N> HostArg host_arg(const char (&v)[N]) {
    return HostArg{HostArg::Text, 0, 0, v, N};
}
inline HostArg host_arg(const char* v) {
    return HostArg{HostArg::Text, 0, 0, v, v ? static_cast<std::size_t>(-1) : 0};
}
inline HostArg host_arg(char* v) {
    return host_arg(static_cast<const char*>(v));
}

// ---------------------------------------------------------------------------
// Output.
// ---------------------------------------------------------------------------

void format_message_args(int message, const HostArg* args, std::size_t count);
void format_message_other_args(int message, const HostArg* args, std::size_t count);

// Message `message` of the selected message file, formatted with the
// arguments, appended to the prepared output.
template <class... A> void format_message(int message, const A&... a) {
    const HostArg args[sizeof...(A) + 1] = {host_arg(a)..., HostArg{}};
    format_message_args(message, args, sizeof...(A));
}
void append_text(const char* text);  // a literal text, appended
void send_output(int16_t channel);   // the prepared output goes to channel
// The same for the current other channel: prepare, then inject_other.
template <class... A> void format_message_other(int message, const A&... a) {
    const HostArg args[sizeof...(A) + 1] = {host_arg(a)..., HostArg{}};
    format_message_other_args(message, args, sizeof...(A));
}
void inject_other();

// ---------------------------------------------------------------------------
// Message files: compiled texts and options of the sysop.
// ---------------------------------------------------------------------------

struct MessageFileHandle;
using MessageFile = MessageFileHandle*;

MessageFile open_messages(const char* name);  // e.g. "quendril.mcv"
void close_messages(MessageFile file);
void select_messages(MessageFile file);  // make it current, keep the old
void restore_messages();                 // the one before is current again
int yes_no_option(int option);           // 1 for YES, 0 for NO
const char* string_option(int option);   // text of an option
int has_key_option(int option);          // 1: current user holds its key

// ---------------------------------------------------------------------------
// Users, keys and credits.
// ---------------------------------------------------------------------------

int has_key(const char* key);                    // current user holds key
int other_has_key(const char* key);              // user on the other channel does
AccountRecord* account_of_channel(int channel);  // live account on a channel
int account_has_key(const AccountRecord* account, const char* key);
// Credit a user (named by user-id, on line or not) with a decimal amount.
int add_credits(const char* user_id, const char* amount, int flag);
// Take amount credits from the current user: 1 when taken, 0 when short.
int deduct_credits(int32_t amount, int flag);

// ---------------------------------------------------------------------------
// Record files: fixed-length records, kept in physical (insertion) order,
// with key 0 per file as the board defines it.
// ---------------------------------------------------------------------------

struct RecordFileHandle;
using RecordFile = RecordFileHandle*;

constexpr int STEP_FIRST = 33;        // step_record: first in physical order
constexpr int STEP_NEXT = 24;         // step_record: next in physical order
constexpr int KEY_EXISTS_EQUAL = 55;  // key_exists: a record with this key
constexpr int GET_EQUAL = 5;          // get/find_record_equal: equal key

RecordFile open_file(const char* name, int record_length);
void close_file(RecordFile file);
void select_file(RecordFile file);  // bracket: one restore_file per select
void restore_file();
int step_record(void* record, int mode);  // nonzero when read
int insert_record(const void* record);
int update_record(const void* record);  // rewrites the record last read
int delete_record();                    // deletes the current record
int key_exists(const void* key, int key_number, int mode);
int get_record_equal(void* record, const void* key, int key_number, int mode);
int find_record_equal(void* record, const void* key, int key_number, int mode);
// Replace every record of the selected file by those of the record file
// `source` (in the data directory), inside the call's transaction. Returns 1
// when copied, 0 when source could not be read (the file is emptied anyway).
int replace_records(const char* source);

// ---------------------------------------------------------------------------
// Full-screen forms.
// ---------------------------------------------------------------------------

using FieldCheck = int (*)(int field, const char* answer);
using FormDone = void (*)(int16_t saved);
using FormDefaults = const void*;

void editor_prepare(int form, const char* field_spec, int mode);
void editor_apply_answers(void* area, std::size_t size, const char* answers);
void editor_title(const char* title);
FormDefaults editor_defaults();
void editor_apply_defaults(FormDefaults defaults);
void editor_begin(FieldCheck check, FormDone done);
int default_field_check(int field, const char* answer);
const char* editor_answer(int field);  // answer of field index `field`
void editor_end();
long text_to_long(const char* text);

// ---------------------------------------------------------------------------
// The module and its surroundings.
// ---------------------------------------------------------------------------

using TimerRoutine = void (*)();

// What a module registers: its name and its routines, in the host's slot
// order. Empty slots are null; the host skips them.
struct ModuleRecord {
    char name[25];                        // the module's name
    int16_t (*logon)();                   // slot 1: a user logs on
    int16_t (*input)();                   // slot 2: an input line; 1 stay, 0 leave
    void (*slot3)();                      // slot 3: unused by the host
    void (*slot4)();                      // slot 4: unused by the host
    int16_t (*logoff)();                  // slot 5: a user logs off
    void (*slot6)();                      // slot 6: unused by the host
    void (*daily_cleanup)();              // slot 7: the daily cleanup
    void (*delete_account)(const char*);  // slot 8: an account is deleted
    void (*shutdown)();                   // slot 9: the system shuts down
};

int16_t register_module(ModuleRecord* record);  // the module's state number
const char* module_title(const char* definition_file);
void declare_channel_area(std::size_t size);
void* allocate(std::size_t size);
void schedule(int seconds, TimerRoutine routine);  // runs once, later
const char* long_to_text(int32_t value);           // the last two results stay valid
int same_text(const char* a, const char* b);       // case-insensitive equal
void bounded_copy(char* destination, const char* source, std::size_t size);

void audit_args(const char* summary, const char* detail_format, const HostArg* args,
                std::size_t count);
// One entry of the audit trail: a summary and a formatted detail line.
template <class... A> void audit(const char* summary, const char* detail_format, const A&... a) {
    const HostArg args[sizeof...(A) + 1] = {host_arg(a)..., HostArg{}};
    audit_args(summary, detail_format, args, sizeof...(A));
}

// The standard generator: next = next * 1103515245 + 12345, giving
// (next / 65536) mod 32768, so every value lies in 0..32767.
constexpr int RANDOM_MAX = 32767;
void seed_random(unsigned seed);
int next_random();
