// The board's implementations of the host services, one per slot of the
// table (quendril_api.h). Each takes the context the table carries;
// host_api.cpp puts them in the table.
#pragma once

#include "quendril_api.h"

namespace board {

// Declared here by name alone: the header only passes it by reference, so its users needn't
// include the full definition.
class CallState;

// Fills a table with the board's services, its context and its data slots
// (host_api.cpp).
void fill_host_api(HostApi& api, HostContext& context, CallState& data);

}  // namespace board

namespace board::services {

// Output (output_services.cpp).
void format_message_args(HostContext*, int message, const HostArg* args, std::size_t count);
void append_text(HostContext*, const char* text);
void send_output(HostContext*, int16_t channel);
void format_message_other_args(HostContext*, int message, const HostArg* args, std::size_t count);
void inject_other(HostContext*);

// Message files (message_services.cpp).
MessageFile open_messages(HostContext*, const char* name);
void close_messages(HostContext*, MessageFile file);
void select_messages(HostContext*, MessageFile file);
void restore_messages(HostContext*);
int yes_no_option(HostContext*, int option);
const char* string_option(HostContext*, int option);
int has_key_option(HostContext*, int option);

// Users, keys and credits (user_services.cpp).
int has_key(HostContext*, const char* key);
// Asks about the channel the call state names as the other one. Gives 0 as well when that channel
// is out of range or nobody is logged on there.
int other_has_key(HostContext*, const char* key);
AccountRecord* account_of_channel(HostContext*, int channel);
// Works on the record it is given and doesn't use the context. A null account or one with an empty
// user id holds no keys.
int account_has_key(HostContext*, const AccountRecord* account, const char* key);
// The amount comes as text. Returns 1 once credited, and 0 for a null argument, an unknown user or
// a failed write; the flag has no effect.
int add_credits(HostContext*, const char* user_id, const char* amount, int flag);
// All or nothing: when the caller's credits don't cover the amount, nothing is taken and the
// result is 0. The flag has no effect.
int deduct_credits(HostContext*, int32_t amount, int flag);

// Record files (record_services.cpp).
RecordFile open_file(HostContext*, const char* name, int record_length);
void close_file(HostContext*, RecordFile file);
// Returns nothing, so a failed selection shows only in the diagnostics and in what the later
// record services do. Pair it with restore_file.
void select_file(HostContext*, RecordFile file);
void restore_file(HostContext*);
// Copying a whole file takes one STEP_FIRST and then STEP_NEXT until the result is 0, which ends
// the walk on a failure too.
int step_record(HostContext*, void* record, int mode);
int insert_record(HostContext*, const void* record);
int update_record(HostContext*, const void* record);
int delete_record(HostContext*);
// Accepts key number 0 and KEY_EXISTS_EQUAL alone; anything else is logged and gives 0, the same
// answer as an absent key. The key is zero-terminated text.
int key_exists(HostContext*, const void* key, int key_number, int mode);
int get_record_equal(HostContext*, void* record, const void* key, int key_number, int mode);
int find_record_equal(HostContext*, void* record, const void* key, int key_number, int mode);
int replace_records(HostContext*, const char* source);
// Answers with one of three states instead of 1 or 0, and selects nothing: the file is given by
// name.
int record_file_state(HostContext*, const char* name, int record_length);
// Needs a record buffer even when only the count is wanted: null is a failure. Failures give -1,
// not 0.
int64_t count_records(HostContext*, void* record);

// The public status page (public_services.cpp).
void publish_figures(HostContext*, const PublicFigures* figures);
// A null draw is ignored. The time kept with a draw is the board's clock at the call, not
// something the module supplies.
void publish_draw(HostContext*, const DrawRecord* draw);

// Full-screen forms (form_services.cpp).
void editor_prepare(HostContext*, int form, const char* field_spec, int mode);
void editor_apply_answers(HostContext*, void* area, std::size_t size, const char* answers);
void editor_title(HostContext*, const char* title);
FormDefaults editor_defaults(HostContext*);
void editor_apply_defaults(HostContext*, FormDefaults defaults);
void editor_begin(HostContext*, FieldCheck check, FormDone done);
int default_field_check(HostContext*, int field, const char* answer);
const char* editor_answer(HostContext*, int field);
void editor_end(HostContext*);

// The module and its surroundings (module_services.cpp).
long text_to_long(HostContext*, const char* text);
int16_t register_module(HostContext*, ModuleRecord* record);
const char* module_title(HostContext*, const char* definition_file);
void declare_channel_area(HostContext*, std::size_t size);
void* allocate(HostContext*, std::size_t size);
void schedule(HostContext*, int seconds, TimerRoutine routine);
const char* long_to_text(HostContext*, int32_t value);
int same_text(HostContext*, const char* a, const char* b);
void bounded_copy(HostContext*, char* destination, const char* source, std::size_t size);
void audit_args(HostContext*, const char* summary, const char* detail_format, const HostArg* args,
                std::size_t count);
void seed_random(HostContext*, unsigned seed);
int next_random(HostContext*);

}  // namespace board::services
