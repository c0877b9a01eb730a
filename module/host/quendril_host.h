// The services of the board host, as a module sees them.
//
// This is the only header of the module that knows the host. A module never
// includes a board header, SQLite, Asio or a socket. Every service and every
// item of host data is reached through the table the board handed over at
// load (quendril_api.h); the names below keep the module's source as if the
// services were plain routines and variables.
//
// Every module routine runs inside one host call: the board sets the host
// data for it, opens one transaction for all record-file work, holds what the
// routine sends, and commits before any of it reaches a caller.
#pragma once

#include "quendril_api.h"

// The table the board handed over; null until the module is bound.
extern const HostApi* quendril_api;

// The bind routine of this module (see QUENDRIL_BIND_ROUTINE).
extern "C" uint32_t quendril_bind_host(const HostApi* api);

// ---------------------------------------------------------------------------
// Host data of the current call.
// ---------------------------------------------------------------------------

#define current_channel (*quendril_api->current_channel)
#define current_record (*quendril_api->current_record)
#define current_account (*quendril_api->current_account)
#define input_word_count (*quendril_api->input_word_count)
#define input_words (*quendril_api->input_words)
#define channel_area (*quendril_api->channel_area)
#define scratch_text (*quendril_api->scratch_text)
#define channel_table (*quendril_api->channel_table)
#define channel_count (*quendril_api->channel_count)
#define other_channel (*quendril_api->other_channel)
#define other_entry (*quendril_api->other_entry)
#define editor_control (*quendril_api->editor_control)
#define system_data (*quendril_api->system_data)

// Calls slot `slot` of the table with the board's context.
#define QUENDRIL_CALL(slot, ...) quendril_api->slot(quendril_api->host __VA_OPT__(, ) __VA_ARGS__)

// ---------------------------------------------------------------------------
// Output.
// ---------------------------------------------------------------------------

inline void format_message_args(int message, const HostArg* args, std::size_t count) {
    QUENDRIL_CALL(format_message_args, message, args, count);
}
inline void format_message_other_args(int message, const HostArg* args, std::size_t count) {
    QUENDRIL_CALL(format_message_other_args, message, args, count);
}
// Message `message` of the selected message file, formatted with the
// arguments, appended to the prepared output.
template <class... A> void format_message(int message, const A&... a) {
    const HostArg args[sizeof...(A) + 1] = {host_arg(a)..., HostArg{}};
    format_message_args(message, args, sizeof...(A));
}
// A literal text, appended.
inline void append_text(const char* text) {
    QUENDRIL_CALL(append_text, text);
}
// The prepared output goes to channel.
inline void send_output(int16_t channel) {
    QUENDRIL_CALL(send_output, channel);
}
// The same for the current other channel: prepare, then inject_other.
template <class... A> void format_message_other(int message, const A&... a) {
    const HostArg args[sizeof...(A) + 1] = {host_arg(a)..., HostArg{}};
    format_message_other_args(message, args, sizeof...(A));
}
inline void inject_other() {
    QUENDRIL_CALL(inject_other);
}

// ---------------------------------------------------------------------------
// Message files: compiled texts and options of the sysop.
// ---------------------------------------------------------------------------

// e.g. "quendril.mcv"
inline MessageFile open_messages(const char* name) {
    return QUENDRIL_CALL(open_messages, name);
}
inline void close_messages(MessageFile file) {
    QUENDRIL_CALL(close_messages, file);
}
// Make it current, keep the old.
inline void select_messages(MessageFile file) {
    QUENDRIL_CALL(select_messages, file);
}
// The one before is current again.
inline void restore_messages() {
    QUENDRIL_CALL(restore_messages);
}
// 1 for YES, 0 for NO.
inline int yes_no_option(int option) {
    return QUENDRIL_CALL(yes_no_option, option);
}
// Text of an option.
inline const char* string_option(int option) {
    return QUENDRIL_CALL(string_option, option);
}
// 1: the current user holds the option's key.
inline int has_key_option(int option) {
    return QUENDRIL_CALL(has_key_option, option);
}

// ---------------------------------------------------------------------------
// Users, keys and credits.
// ---------------------------------------------------------------------------

// The current user holds key.
inline int has_key(const char* key) {
    return QUENDRIL_CALL(has_key, key);
}
// The user on the other channel does.
inline int other_has_key(const char* key) {
    return QUENDRIL_CALL(other_has_key, key);
}
// The live account on a channel.
inline AccountRecord* account_of_channel(int channel) {
    return QUENDRIL_CALL(account_of_channel, channel);
}
inline int account_has_key(const AccountRecord* account, const char* key) {
    return QUENDRIL_CALL(account_has_key, account, key);
}
// Credit a user (named by user-id, on line or not) with a decimal amount.
inline int add_credits(const char* user_id, const char* amount, int flag) {
    return QUENDRIL_CALL(add_credits, user_id, amount, flag);
}
// Take amount credits from the current user: 1 when taken, 0 when short.
inline int deduct_credits(int32_t amount, int flag) {
    return QUENDRIL_CALL(deduct_credits, amount, flag);
}

// ---------------------------------------------------------------------------
// Record files: fixed-length records, kept in physical (insertion) order,
// with key 0 per file as the board defines it.
// ---------------------------------------------------------------------------

inline RecordFile open_file(const char* name, int record_length) {
    return QUENDRIL_CALL(open_file, name, record_length);
}
inline void close_file(RecordFile file) {
    QUENDRIL_CALL(close_file, file);
}
// Bracket: one restore_file per select.
inline void select_file(RecordFile file) {
    QUENDRIL_CALL(select_file, file);
}
inline void restore_file() {
    QUENDRIL_CALL(restore_file);
}
// Nonzero when read.
inline int step_record(void* record, int mode) {
    return QUENDRIL_CALL(step_record, record, mode);
}
inline int insert_record(const void* record) {
    return QUENDRIL_CALL(insert_record, record);
}
// Rewrites the record last read.
inline int update_record(const void* record) {
    return QUENDRIL_CALL(update_record, record);
}
// Deletes the current record.
inline int delete_record() {
    return QUENDRIL_CALL(delete_record);
}
inline int key_exists(const void* key, int key_number, int mode) {
    return QUENDRIL_CALL(key_exists, key, key_number, mode);
}
inline int get_record_equal(void* record, const void* key, int key_number, int mode) {
    return QUENDRIL_CALL(get_record_equal, record, key, key_number, mode);
}
inline int find_record_equal(void* record, const void* key, int key_number, int mode) {
    return QUENDRIL_CALL(find_record_equal, record, key, key_number, mode);
}
// Replace every record of the selected file by those of the record file
// `source` (in the data directory), inside the call's transaction. Returns 1
// when copied, 0 when source could not be read (the file is emptied anyway).
inline int replace_records(const char* source) {
    return QUENDRIL_CALL(replace_records, source);
}
// Whether record file `name` (in the data directory) is missing, usable with
// records of record_length bytes, or present but unusable (RecordFileState).
inline int record_file_state(const char* name, int record_length) {
    return QUENDRIL_CALL(record_file_state, name, record_length);
}
// The number of records of the selected file; the last one is read into
// record and is current, as after stepping to the end (see HostApi). -1 on a
// failure.
inline int64_t count_records(void* record) {
    return QUENDRIL_CALL(count_records, record);
}

// ---------------------------------------------------------------------------
// The public status page.
// ---------------------------------------------------------------------------

// The raffle's public figures as they stand now; the board keeps them with
// the call.
inline void publish_figures(const PublicFigures* figures) {
    QUENDRIL_CALL(publish_figures, figures);
}
// One draw, in the call that holds it.
inline void publish_draw(const DrawRecord* draw) {
    QUENDRIL_CALL(publish_draw, draw);
}

// ---------------------------------------------------------------------------
// Full-screen forms.
// ---------------------------------------------------------------------------

inline void editor_prepare(int form, const char* field_spec, int mode) {
    QUENDRIL_CALL(editor_prepare, form, field_spec, mode);
}
inline void editor_apply_answers(void* area, std::size_t size, const char* answers) {
    QUENDRIL_CALL(editor_apply_answers, area, size, answers);
}
inline void editor_title(const char* title) {
    QUENDRIL_CALL(editor_title, title);
}
inline FormDefaults editor_defaults() {
    return QUENDRIL_CALL(editor_defaults);
}
inline void editor_apply_defaults(FormDefaults defaults) {
    QUENDRIL_CALL(editor_apply_defaults, defaults);
}
inline int default_field_check(int field, const char* answer) {
    return QUENDRIL_CALL(default_field_check, field, answer);
}
// default_field_check as the check asks for the board's own check.
inline void editor_begin(FieldCheck check, FormDone done) {
    QUENDRIL_CALL(editor_begin, check == &default_field_check ? nullptr : check, done);
}
// Answer of field index `field`.
inline const char* editor_answer(int field) {
    return QUENDRIL_CALL(editor_answer, field);
}
inline void editor_end() {
    QUENDRIL_CALL(editor_end);
}
inline long text_to_long(const char* text) {
    return QUENDRIL_CALL(text_to_long, text);
}

// ---------------------------------------------------------------------------
// The module and its surroundings.
// ---------------------------------------------------------------------------

// The module's state number.
inline int16_t register_module(ModuleRecord* record) {
    return QUENDRIL_CALL(register_module, record);
}
inline const char* module_title(const char* definition_file) {
    return QUENDRIL_CALL(module_title, definition_file);
}
inline void declare_channel_area(std::size_t size) {
    QUENDRIL_CALL(declare_channel_area, size);
}
inline void* allocate(std::size_t size) {
    return QUENDRIL_CALL(allocate, size);
}
// Runs once, later.
inline void schedule(int seconds, TimerRoutine routine) {
    QUENDRIL_CALL(schedule, seconds, routine);
}
// The last two results stay valid.
inline const char* long_to_text(int32_t value) {
    return QUENDRIL_CALL(long_to_text, value);
}
// Case-insensitive equal.
inline int same_text(const char* a, const char* b) {
    return QUENDRIL_CALL(same_text, a, b);
}
inline void bounded_copy(char* destination, const char* source, std::size_t size) {
    QUENDRIL_CALL(bounded_copy, destination, source, size);
}
inline void audit_args(const char* summary, const char* detail_format, const HostArg* args,
                       std::size_t count) {
    QUENDRIL_CALL(audit_args, summary, detail_format, args, count);
}
// One entry of the audit trail: a summary and a formatted detail line.
template <class... A> void audit(const char* summary, const char* detail_format, const A&... a) {
    const HostArg args[sizeof...(A) + 1] = {host_arg(a)..., HostArg{}};
    audit_args(summary, detail_format, args, sizeof...(A));
}
// The standard generator: values in 0..RANDOM_MAX.
inline void seed_random(unsigned seed) {
    QUENDRIL_CALL(seed_random, seed);
}
inline int next_random() {
    return QUENDRIL_CALL(next_random);
}
