// The table of host services: the one boundary between the board and a module.
//
// The board fills one HostApi and hands it to a module through the module's
// bind routine before the module's init routine runs. The table starts with
// its size and version; new slots only ever go at its end, so a module built
// for an older table keeps working with a newer board. Every service takes
// the board's context first; a module never sees it, because its source calls
// the services by their own names (module/host/quendril_host.h).
//
// Both sides include this header: it holds the records the host shares with
// modules, the argument kinds of formatted output, and the table itself.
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

// What a module tells the board of its raffle for the public status page
// (table version 4). The board never reads a module's own files; it shows
// only what arrives here. Texts are zero-terminated within their fields.
enum PublicUnit : uint8_t {
    PUBLIC_UNIT_CREDITS = 0,
    PUBLIC_UNIT_DAYS = 1,
};

// The raffle's current public figures, as they stand after the call that
// published them.
struct PublicFigures {
    int32_t jackpot;       // the prize of the next draw, in `unit`
    int32_t entry_price;   // price of one entry, in `unit`; 0 when entries are free
    int32_t entries;       // entries in the current raffle
    int32_t amount_won;    // what the last winner won, in `unit`
    uint8_t unit;          // PublicUnit of the price and the jackpot
    uint8_t days_to_draw;  // days left until the draw
    uint8_t reserved[2];   // zero
    char prize[60];        // the prize text of the current raffle
    char last_winner[30];  // user-id of the last winner; empty before any win
    char prize_won[60];    // the prize text of the last win
    uint8_t reserved2[2];  // zero
};
static_assert(sizeof(PublicFigures) == 172);
static_assert(offsetof(PublicFigures, jackpot) == 0);
static_assert(offsetof(PublicFigures, entry_price) == 4);
static_assert(offsetof(PublicFigures, entries) == 8);
static_assert(offsetof(PublicFigures, amount_won) == 12);
static_assert(offsetof(PublicFigures, unit) == 16);
static_assert(offsetof(PublicFigures, days_to_draw) == 17);
static_assert(offsetof(PublicFigures, prize) == 20);
static_assert(offsetof(PublicFigures, last_winner) == 80);
static_assert(offsetof(PublicFigures, prize_won) == 110);

// One draw, published once as it is held. The board stamps it with the date
// of the call.
struct DrawRecord {
    int32_t entries;       // entries in the draw
    int32_t jackpot;       // what the winner was paid, in `unit`
    uint8_t unit;          // PublicUnit of the payment
    uint8_t reserved[3];   // zero
    char winner[30];       // the winner's user-id
    char prize[60];        // the prize text of the raffle won
    uint8_t reserved2[2];  // zero
};
static_assert(sizeof(DrawRecord) == 104);
static_assert(offsetof(DrawRecord, entries) == 0);
static_assert(offsetof(DrawRecord, jackpot) == 4);
static_assert(offsetof(DrawRecord, unit) == 8);
static_assert(offsetof(DrawRecord, winner) == 12);
static_assert(offsetof(DrawRecord, prize) == 42);

// ---------------------------------------------------------------------------
// Sizes and handles.
// ---------------------------------------------------------------------------

constexpr std::size_t SCRATCH_TEXT_SIZE = 4096;
constexpr int MAX_CHANNELS = 1024;  // the most lines a board can have

struct MessageFileHandle;
using MessageFile = MessageFileHandle*;

struct RecordFileHandle;
using RecordFile = RecordFileHandle*;

constexpr int STEP_FIRST = 33;        // step_record: first in physical order
constexpr int STEP_NEXT = 24;         // step_record: next in physical order
constexpr int KEY_EXISTS_EQUAL = 55;  // key_exists: a record with this key
constexpr int GET_EQUAL = 5;          // get/find_record_equal: equal key

using FieldCheck = int (*)(int field, const char* answer);
using FormDone = void (*)(int16_t saved);
using FormDefaults = const void*;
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

// The standard generator gives values in 0..RANDOM_MAX.
constexpr int RANDOM_MAX = 32767;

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
// The table.
// ---------------------------------------------------------------------------

// The board behind a table; opaque to modules.
struct HostContext;

// The version of the table this header describes. A board accepts a module
// built for this version or an older one.
//   1: the table up to next_random.
//   2: record_file_state, to tell a missing record file from an unusable one.
//   3: count_records, to count a record file without stepping through it.
//   4: publish_figures and publish_draw, for the public status page.
constexpr uint32_t HOST_API_VERSION = 4;

// What record_file_state answers about a record file of the data directory.
enum RecordFileState : int {
    RECORD_FILE_MISSING = 0,   // no such file
    RECORD_FILE_USABLE = 1,    // a record file of the asked record length
    RECORD_FILE_UNUSABLE = 2,  // present, but not a record file or of another length
};

struct HostApi {
    uint32_t size;      // sizeof(HostApi) as the board was built
    uint32_t version;   // HOST_API_VERSION of the board
    HostContext* host;  // passed back to every service

    // Host data of the current call: the board sets it before each module
    // routine runs.
    int16_t* current_channel;                 // channel the call is about
    ChannelRecord** current_record;           // that channel's channel record
    AccountRecord** current_account;          // the live account of its caller
    int16_t* input_word_count;                // words of the input line
    char*** input_words;                      // the words, zero-terminated
    uint8_t** channel_area;                   // this module's area of the channel
    char (*scratch_text)[SCRATCH_TEXT_SIZE];  // shared scratch text buffer
    ChannelEntry** channel_table;             // one entry per channel
    int16_t* channel_count;                   // number of channels
    int16_t* other_channel;                   // other-channel number, set by walks
    ChannelEntry** other_entry;               // other-channel entry, set by walks
    EditorControl** editor_control;           // the form of the current channel
    SystemData** system_data;                 // the system figure lives here

    // Output.
    void (*format_message_args)(HostContext*, int message, const HostArg* args, std::size_t count);
    void (*append_text)(HostContext*, const char* text);
    void (*send_output)(HostContext*, int16_t channel);
    void (*format_message_other_args)(HostContext*, int message, const HostArg* args,
                                      std::size_t count);
    void (*inject_other)(HostContext*);

    // Message files.
    MessageFile (*open_messages)(HostContext*, const char* name);
    void (*close_messages)(HostContext*, MessageFile file);
    void (*select_messages)(HostContext*, MessageFile file);
    void (*restore_messages)(HostContext*);
    int (*yes_no_option)(HostContext*, int option);
    const char* (*string_option)(HostContext*, int option);
    int (*has_key_option)(HostContext*, int option);

    // Users, keys and credits.
    int (*has_key)(HostContext*, const char* key);
    int (*other_has_key)(HostContext*, const char* key);
    AccountRecord* (*account_of_channel)(HostContext*, int channel);
    int (*account_has_key)(HostContext*, const AccountRecord* account, const char* key);
    int (*add_credits)(HostContext*, const char* user_id, const char* amount, int flag);
    int (*deduct_credits)(HostContext*, int32_t amount, int flag);

    // Record files.
    RecordFile (*open_file)(HostContext*, const char* name, int record_length);
    void (*close_file)(HostContext*, RecordFile file);
    void (*select_file)(HostContext*, RecordFile file);
    void (*restore_file)(HostContext*);
    int (*step_record)(HostContext*, void* record, int mode);
    int (*insert_record)(HostContext*, const void* record);
    int (*update_record)(HostContext*, const void* record);
    int (*delete_record)(HostContext*);
    int (*key_exists)(HostContext*, const void* key, int key_number, int mode);
    int (*get_record_equal)(HostContext*, void* record, const void* key, int key_number, int mode);
    int (*find_record_equal)(HostContext*, void* record, const void* key, int key_number, int mode);
    int (*replace_records)(HostContext*, const char* source);

    // Full-screen forms. A null check in editor_begin means the board's own.
    void (*editor_prepare)(HostContext*, int form, const char* field_spec, int mode);
    void (*editor_apply_answers)(HostContext*, void* area, std::size_t size, const char* answers);
    void (*editor_title)(HostContext*, const char* title);
    FormDefaults (*editor_defaults)(HostContext*);
    void (*editor_apply_defaults)(HostContext*, FormDefaults defaults);
    void (*editor_begin)(HostContext*, FieldCheck check, FormDone done);
    int (*default_field_check)(HostContext*, int field, const char* answer);
    const char* (*editor_answer)(HostContext*, int field);
    void (*editor_end)(HostContext*);
    long (*text_to_long)(HostContext*, const char* text);

    // The module and its surroundings.
    int16_t (*register_module)(HostContext*, ModuleRecord* record);
    const char* (*module_title)(HostContext*, const char* definition_file);
    void (*declare_channel_area)(HostContext*, std::size_t size);
    void* (*allocate)(HostContext*, std::size_t size);
    void (*schedule)(HostContext*, int seconds, TimerRoutine routine);
    const char* (*long_to_text)(HostContext*, int32_t value);
    int (*same_text)(HostContext*, const char* a, const char* b);
    void (*bounded_copy)(HostContext*, char* destination, const char* source, std::size_t size);
    void (*audit_args)(HostContext*, const char* summary, const char* detail_format,
                       const HostArg* args, std::size_t count);
    void (*seed_random)(HostContext*, unsigned seed);
    int (*next_random)(HostContext*);

    // Version 2.
    int (*record_file_state)(HostContext*, const char* name, int record_length);

    // Version 3.
    // The number of records of the selected file, without stepping through
    // them. The selected file stays selected. When the file holds records, the
    // last in physical order is read into `record` (at full length) and becomes
    // the current record and the file's position, exactly as a STEP_FIRST and
    // STEP_NEXT until 0 leave them: a STEP_NEXT goes on after it, a STEP_FIRST
    // starts over, update_record and delete_record act on it. An empty file
    // leaves position, current record and `record` as they were. On a failure
    // (a diagnostic): -1, position, current record and `record` as they were.
    int64_t (*count_records)(HostContext*, void* record);

    // Version 4.
    // The module pushes what is public of its raffle after each change, and
    // the board keeps it with the call: a call that is rolled back publishes
    // nothing, and the status page is answered from what the board holds,
    // never by calling the module for a visitor. The record is copied; the
    // module's stays its own.
    void (*publish_figures)(HostContext*, const PublicFigures* figures);
    // Once per draw held, in the call that holds it.
    void (*publish_draw)(HostContext*, const DrawRecord* draw);
};

// The routine every module library exports beside its init routine. The board
// calls it with its table before anything else of the module runs; the module
// keeps the table when it can use it and answers with the table version it was
// built for. The board refuses a module that answers with a version it does
// not have (and the module, finding the table too old, keeps nothing).
#define QUENDRIL_BIND_ROUTINE "quendril_bind_host"
using BindRoutine = uint32_t (*)(const HostApi* api);
