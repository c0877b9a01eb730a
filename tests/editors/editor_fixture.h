// A sysop on line 0 inside Lumbola at the sysop menu, and keys to fill in and
// end an editor form through the board, as the telnet server feeds them.
#pragma once

#include "frame/module.h"
#include "plain_messages.h"
#include "test_board.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace editor_tests {

enum class Ending { Save, Quit, Abandon, HangUp };

using Edits = std::vector<std::pair<int, std::string>>;  // field index, answer

using testing_support::stored_settings;

struct SysopAtMenu {
    explicit SysopAtMenu(const std::string& messages = testing_support::plain_messages())
        : t(4, messages) {
        t.start_lumbola();
        t.add_user({"Sysop", 1000, 30, "USER,SYSOP"});
        t.logon(0, {"Sysop"});
        t.take(0);
        t.enter(0);
        t.take(0);  // the sysop menu
    }

    // Menu choice 2 (Prize Editor, DONE is field 26) or 3 (Caller Editor, 13).
    std::string open(const char* choice) {
        done_field = choice[0] == '2' ? 26 : 13;
        at = 0;
        t.type(0, choice);
        return t.take(0);
    }
    void keys(const std::string& bytes) { t.board().form_input(0, bytes); }

    // Moves to the field and types the answer over what it held (Backspace
    // does nothing in a choice field, where the letters pick the word).
    void set(int field, const std::string& answer) {
        go_to(field);
        keys("\x1b[F" + std::string(300, '\x7f') + answer);
    }
    void go_to(int field) {
        for (; at < field; ++at)
            keys("\t");
        for (; at > field; --at)
            keys("\x1b[Z");
    }
    void edit(const Edits& edits) {
        for (const auto& [field, answer] : edits)
            set(field, answer);
    }
    void end(Ending how) {
        switch (how) {
        case Ending::Save:
            set(done_field, "S");
            keys("\r");
            break;
        case Ending::Quit:
            set(done_field, "Q");
            keys("\r");
            if (t.board().in_form(0)) keys("y");  // the question before edits are lost
            break;
        case Ending::Abandon:
            keys("\x18");
            if (t.board().in_form(0)) keys("y");
            break;
        case Ending::HangUp:
            t.logoff(0);
            break;
        }
    }

    testing_support::TestBoard t;
    int done_field = 0;
    int at = 0;
};

}  // namespace editor_tests
