// The one place the board's table is filled: every slot of HostApi, in
// the order the table declares them.
#include "host/call_state.h"
#include "host/services.h"

namespace board {

// Stores addresses and copies no data, so the context and the CallState must outlive the table.
// One filling serves all later calls: begin() and restore() change the members behind the slots,
// and a module reading through a slot finds the current values.
void fill_host_api(HostApi& api, HostContext& context, CallState& data) {
    // Clears the whole table first, so a slot not assigned below is null. A slot that is to be
    // replaced must therefore be replaced after this function, not before.
    api = HostApi{};
    api.size = sizeof(HostApi);
    api.version = HOST_API_VERSION;
    api.host = &context;
    api.current_channel = &data.channel;
    // The slot holds the address of the pointer, not of a record: when an inner call switches
    // channel, the same slot leads to the other record, and back again after restore().
    api.current_record = &data.record;
    api.current_account = &data.account;
    api.input_word_count = &data.word_count;
    // Splitting a new line can move the pointer array, which is why the slot refers to the member
    // that point_words() updates.
    api.input_words = &data.words;
    api.channel_area = &data.area;
    // This one is an array inside the CallState, so its address stays the same from call to call.
    api.scratch_text = &data.scratch;
    api.channel_table = &data.entries;
    api.channel_count = &data.entry_count;
    api.other_channel = &data.other;
    api.other_entry = &data.other_at;
    api.editor_control = &data.control;
    api.system_data = &data.system;
    api.format_message_args = &services::format_message_args;
    api.append_text = &services::append_text;
    api.send_output = &services::send_output;
    api.format_message_other_args = &services::format_message_other_args;
    api.inject_other = &services::inject_other;
    api.open_messages = &services::open_messages;
    api.close_messages = &services::close_messages;
    api.select_messages = &services::select_messages;
    api.restore_messages = &services::restore_messages;
    api.yes_no_option = &services::yes_no_option;
    api.string_option = &services::string_option;
    api.has_key_option = &services::has_key_option;
    api.has_key = &services::has_key;
    api.other_has_key = &services::other_has_key;
    api.account_of_channel = &services::account_of_channel;
    api.account_has_key = &services::account_has_key;
    api.add_credits = &services::add_credits;
    api.deduct_credits = &services::deduct_credits;
    api.open_file = &services::open_file;
    api.close_file = &services::close_file;
    api.select_file = &services::select_file;
    api.restore_file = &services::restore_file;
    api.step_record = &services::step_record;
    api.insert_record = &services::insert_record;
    api.update_record = &services::update_record;
    api.delete_record = &services::delete_record;
    api.key_exists = &services::key_exists;
    api.get_record_equal = &services::get_record_equal;
    api.find_record_equal = &services::find_record_equal;
    api.replace_records = &services::replace_records;
    // The editor slots work in sequence on one pending form: editor_prepare resets it, the
    // answers, title and look fill it in, and editor_begin turns it into the channel's open form
    // and empties it again.
    api.editor_prepare = &services::editor_prepare;
    api.editor_apply_answers = &services::editor_apply_answers;
    api.editor_title = &services::editor_title;
    api.editor_defaults = &services::editor_defaults;
    api.editor_apply_defaults = &services::editor_apply_defaults;
    api.editor_begin = &services::editor_begin;
    // Usable before and after editor_begin: it looks at the open form's fields if there is one,
    // otherwise at the prepared list.
    api.default_field_check = &services::default_field_check;
    api.editor_answer = &services::editor_answer;
    api.editor_end = &services::editor_end;
    api.text_to_long = &services::text_to_long;
    api.register_module = &services::register_module;
    api.module_title = &services::module_title;
    api.declare_channel_area = &services::declare_channel_area;
    api.allocate = &services::allocate;
    api.schedule = &services::schedule;
    api.long_to_text = &services::long_to_text;
    api.same_text = &services::same_text;
    api.bounded_copy = &services::bounded_copy;
    api.audit_args = &services::audit_args;
    api.seed_random = &services::seed_random;
    api.next_random = &services::next_random;
    api.record_file_state = &services::record_file_state;
    api.count_records = &services::count_records;
    api.publish_figures = &services::publish_figures;
    api.publish_draw = &services::publish_draw;
}

}  // namespace board
