// The main menu: the modules, the character set, who is on line, logoff.
// Each key acts at once, without Enter. A client in line mode sends a whole
// line ("1" CR LF): its first key acts and the line end after it is ignored.
// Enter alone draws the menu again.
#pragma once

#include <cstddef>
#include <string>

namespace board::sessions {

struct Call;

class MainMenu {
  public:
    explicit MainMenu(Call& call) : call_(call) {}

    // The menu shows the character set in use, which the caller's terminal
    // decides: a front end that learns of the terminal late says when.
    void terminal_unknown() { terminal_known_ = false; }
    void terminal_ready();
    void open();  // the first menu of the call, once the terminal is known
    void show();  // the menu as the prompt: keys, not lines
    void line(const std::string& text);
    // Keys until one leaves the menu; how many were taken.
    std::size_t keys(const std::string& bytes);

  private:
    void draw();
    void key(char key);
    void show_who();
    void toggle_charset();
    void enter_module(int module, const std::string& first_line);
    void log_off();

    Call& call_;
    bool after_key_ = false;      // a line end right after a menu key belongs to it
    bool terminal_known_ = true;  // else the first menu waits for terminal_ready()
    bool waits_ = false;          // logged on before the terminal was known
};

}  // namespace board::sessions
