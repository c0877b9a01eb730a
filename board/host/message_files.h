// The message files modules open, and which one is current in a call.
#pragma once

#include "core/result.h"
#include "messages/message_table.h"
#include "quendril_api.h"

#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct MessageFileHandle {
    board::messages::MessageTable table;
    std::filesystem::path compiled;  // NAME.mcv; its source is NAME.msg
    // Tables a reload replaced: a module may still hold a text of theirs.
    std::list<board::messages::MessageTable> retired;
};

namespace board {

class MessageFiles {
  public:
    // Compiles DIR/NAME's source (.msg) when needed (rebuilding a damaged
    // compiled file) and opens the compiled file; it becomes the current one.
    // Null, with the reason noted as a start failure, when neither file gives
    // a table.
    MessageFile open(const std::filesystem::path& compiled);
    void close(MessageFile file);
    void close_all();
    void select(MessageFile file);
    void restore();
    // Every call starts with an empty selection.
    void reset_selection() { selection_.clear(); }
    MessageFile current() const { return selection_.empty() ? nullptr : selection_.back(); }
    // The table of the selected message file, or null.
    const messages::MessageTable* selected_table() const;
    // Message `message` of the selected file, formatted.
    std::string format(int message, const HostArg* args, std::size_t count) const;

    // The first reason a module's start must fail since the last take: a file
    // that did not open, or an option read that the current file lacks (a
    // gate would test an empty key). Cleared by the take.
    void note_start_failure(std::string why);

    // Compiles the source of every open file again and puts the new tables
    // in place, all or none: a faulty source fails with "file:line: why" and
    // every file keeps the table it had. A file without a source keeps its own.
    Status reload();
    std::string take_start_failure() { return std::exchange(start_failure_, {}); }

  private:
    std::vector<std::unique_ptr<MessageFileHandle>> open_;
    std::vector<MessageFile> selection_;  // the selected file is the last one
    std::string start_failure_;
};

}  // namespace board
