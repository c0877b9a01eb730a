// Message-file services: compiled texts and options of the sysop. A module
// opens NAME.mcv; the board compiles it from the sysop's NAME.msg first when
// the compiled file is missing or older.
#include "host/board.h"
#include "host/services.h"
#include "messages/compiler.h"
#include "messages/format_text.h"
#include "messages/loader.h"

#include <cstdio>

namespace board {

MessageFile MessageFiles::open(const std::filesystem::path& compiled) {
    std::filesystem::path source = compiled;
    source.replace_extension(".msg");
    auto ensured = messages::ensure_compiled(source, compiled);
    if (!ensured.ok()) std::fprintf(stderr, "quendril-board: %s\n", ensured.error().c_str());
    auto loaded = messages::load(compiled);
    if (!loaded.ok()) {
        std::fprintf(stderr, "quendril-board: %s\n", loaded.error().c_str());
        return nullptr;
    }
    open_.push_back(
        std::make_unique<MessageFileHandle>(MessageFileHandle{std::move(loaded).value()}));
    MessageFile f = open_.back().get();
    // The file just opened is the current one, as a module expects at start-up.
    selection_.push_back(f);
    return f;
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
        std::fprintf(stderr, "quendril-board: message %d asked for with no message file selected\n",
                     message);
        return {};
    }
    return messages::format_text(f->table.text(message), args, count);
}

}  // namespace board

namespace board::services {

MessageFile open_messages(HostContext* h, const char* name) {
    if (name == nullptr) return nullptr;
    return h->board.message_files().open(h->board.config().data_dir / name);
}

void close_messages(HostContext* h, MessageFile file) {
    h->board.message_files().close(file);
}

void select_messages(HostContext* h, MessageFile file) {
    h->board.message_files().select(file);
}

void restore_messages(HostContext* h) {
    h->board.message_files().restore();
}

int yes_no_option(HostContext* h, int option) {
    MessageFile f = h->board.message_files().current();
    return f != nullptr ? f->table.yes_no(option) : 0;
}

const char* string_option(HostContext* h, int option) {
    MessageFile f = h->board.message_files().current();
    return f != nullptr ? f->table.option(option).c_str() : "";
}

int has_key_option(HostContext* h, int option) {
    MessageFile f = h->board.message_files().current();
    if (f == nullptr) return 0;
    return has_key(h, f->table.key(option).c_str());
}

}  // namespace board::services
