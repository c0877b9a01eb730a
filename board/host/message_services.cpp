// Message-file services: compiled texts and options of the sysop. A module
// opens NAME.mcv; the board compiles it from the sysop's NAME.msg first when
// the compiled file is missing, older or damaged.
#include "core/log_line.h"
#include "host/host_services.h"
#include "host/message_files.h"
#include "host/services.h"
#include "messages/format_text.h"
#include "messages/loader.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace board {

MessageFile MessageFiles::open(const std::filesystem::path& compiled) {
    std::filesystem::path source = compiled;
    source.replace_extension(".msg");
    auto opened = messages::open_compiled(source, compiled);
    if (!opened.ok()) {
        note_start_failure(opened.error());
        return nullptr;
    }
    for (const std::string& notice : opened->notices)
        log_event("%s", notice.c_str());
    open_.push_back(std::make_unique<MessageFileHandle>(
        MessageFileHandle{std::move(opened->table), compiled, {}}));
    MessageFile f = open_.back().get();
    // The file just opened is the current one, as a module expects at start-up.
    selection_.push_back(f);
    return f;
}

void MessageFiles::note_start_failure(std::string why) {
    if (start_failure_.empty()) start_failure_ = std::move(why);
}

void MessageFiles::close(MessageFile file) {
    std::erase(selection_, file);
    std::erase_if(open_, [file](const auto& p) { return p.get() == file; });
}

void MessageFiles::close_all() {
    selection_.clear();
    open_.clear();
}

void MessageFiles::select(MessageFile file) {
    if (file != nullptr) selection_.push_back(file);
}

void MessageFiles::restore() {
    if (!selection_.empty()) selection_.pop_back();
}

const messages::MessageTable* MessageFiles::selected_table() const {
    MessageFile f = current();
    return f != nullptr ? &f->table : nullptr;
}

std::string MessageFiles::format(int message, const HostArg* args, std::size_t count) const {
    MessageFile f = current();
    if (f == nullptr) {
        log_event("message %d asked for with no message file selected", message);
        return {};
    }
    return messages::format_text(f->table.text(message), args, count);
}

}  // namespace board

namespace board::services {

namespace {

using messages::EntryType;

// The current file, noting an option it lacks or holds as another type: a
// module's start fails on it rather than run its gates on an empty key. The
// table's lookup still gives its own diagnostic line.
MessageFile option_file(HostContext* h, int option, std::initializer_list<EntryType> wanted,
                        const char* what) {
    MessageFiles& files = h->host.message_files();
    MessageFile f = files.current();
    auto number = [option] { return "option " + std::to_string(option); };
    if (f == nullptr) {
        files.note_start_failure(number() + " read with no message file open");
        return nullptr;
    }
    const messages::Entry* e = f->table.entry(option);
    if (e == nullptr) {
        files.note_start_failure(number() + " is missing from " + f->table.file_name());
    } else if (std::find(wanted.begin(), wanted.end(), e->type) == wanted.end()) {
        files.note_start_failure(number() + " of " + f->table.file_name() + " is not " + what);
    }
    return f;
}

}  // namespace

MessageFile open_messages(HostContext* h, const char* name) {
    if (name == nullptr) return nullptr;
    return h->host.message_files().open(h->host.data_dir() / name);
}

void close_messages(HostContext* h, MessageFile file) {
    h->host.message_files().close(file);
}

void select_messages(HostContext* h, MessageFile file) {
    h->host.message_files().select(file);
}

void restore_messages(HostContext* h) {
    h->host.message_files().restore();
}

int yes_no_option(HostContext* h, int option) {
    MessageFile f = option_file(h, option, {EntryType::YesNo}, "a yes/no option (B)");
    return f != nullptr ? f->table.yes_no(option) : 0;
}

const char* string_option(HostContext* h, int option) {
    MessageFile f = option_file(h, option, {EntryType::Key, EntryType::Short, EntryType::Number},
                                "an option (K, S or N)");
    return f != nullptr ? f->table.option(option).c_str() : "";
}

int has_key_option(HostContext* h, int option) {
    MessageFile f = option_file(h, option, {EntryType::Key}, "a key option (K)");
    if (f == nullptr) return 0;
    return has_key(h, f->table.key(option).c_str());
}

}  // namespace board::services
