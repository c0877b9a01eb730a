// Message-file services: compiled texts and options of the sysop. A module
// opens NAME.mcv; the board compiles it from the sysop's NAME.msg first when
// the compiled file is missing or older.
#include "host/board.h"
#include "host/message_selection.h"
#include "messages/compiler.h"
#include "messages/format_text.h"
#include "messages/loader.h"

#include <cstdio>
#include <memory>
#include <vector>

struct MessageFileHandle {
    board::messages::MessageTable table;
};

namespace board {

namespace {
std::vector<std::unique_ptr<MessageFileHandle>> open_files;
std::vector<MessageFile> selection;  // the selected file is the last one
MessageFile current_file() {
    return selection.empty() ? nullptr : selection.back();
}
}  // namespace

void reset_message_selection() {
    selection.clear();
}

void close_all_message_files() {
    selection.clear();
    open_files.clear();
}

std::string format_selected_message(int message, const HostArg* args, std::size_t count) {
    MessageFile f = current_file();
    if (f == nullptr) {
        std::fprintf(stderr, "quendril-board: message %d asked for with no message file selected\n",
                     message);
        return {};
    }
    return messages::format_text(f->table.text(message), args, count);
}

const messages::MessageTable* selected_message_table() {
    MessageFile f = current_file();
    return f != nullptr ? &f->table : nullptr;
}

}  // namespace board

MessageFile open_messages(const char* name) {
    board::Board* b = board::Board::active();
    if (b == nullptr || name == nullptr) return nullptr;
    const std::filesystem::path compiled = b->config().data_dir / name;
    std::filesystem::path source = compiled;
    source.replace_extension(".msg");
    auto ensured = board::messages::ensure_compiled(source, compiled);
    if (!ensured.ok()) std::fprintf(stderr, "quendril-board: %s\n", ensured.error.c_str());
    auto loaded = board::messages::load(compiled);
    if (!loaded.ok()) {
        std::fprintf(stderr, "quendril-board: %s\n", loaded.error.c_str());
        return nullptr;
    }
    board::open_files.push_back(
        std::make_unique<MessageFileHandle>(MessageFileHandle{std::move(*loaded.table)}));
    MessageFile f = board::open_files.back().get();
    // The file just opened is the current one, as a module expects at start-up.
    board::selection.push_back(f);
    return f;
}

void close_messages(MessageFile file) {
    std::erase(board::selection, file);
    std::erase_if(board::open_files, [file](const auto& p) { return p.get() == file; });
}

void select_messages(MessageFile file) {
    if (file != nullptr) board::selection.push_back(file);
}

void restore_messages() {
    if (!board::selection.empty()) board::selection.pop_back();
}

int yes_no_option(int option) {
    MessageFile f = board::current_file();
    return f != nullptr ? f->table.yes_no(option) : 0;
}

const char* string_option(int option) {
    MessageFile f = board::current_file();
    return f != nullptr ? f->table.option(option).c_str() : "";
}

int has_key_option(int option) {
    MessageFile f = board::current_file();
    if (f == nullptr) return 0;
    return has_key(f->table.key(option).c_str());
}
