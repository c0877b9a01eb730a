/*
 * Plays a whole visit as a fixed list of send-and-expect pairs and returns the first failure as
 * text, so that a test can compare the result with an empty string.
 */
#include "caller.h"

namespace hostile {

std::string normal_visit(int port, const std::string& user, const std::string& password,
                         const std::string& source) {
    Caller c(port, source);
    auto step = [&](const std::string& send, const std::string& want) -> std::string {
        if (!send.empty() && !c.send(send)) return "the board hung up before \"" + send + "\"";
        if (!c.expect(want)) return "no \"" + want + "\"";
        return {};
    };
    std::string why = c.connected() ? "" : "cannot connect";
    // The first pair sends nothing because the board speaks first. Once `why` is set, the
    // remaining pairs are skipped.
    for (const auto& [send, want] : {std::pair<std::string, std::string>{"", "User-ID: "},
                                     {user + "\r\n", "Password: "},
                                     {password + "\r\n", "Select: "},
                                     {"X\r\n", "Goodbye!"}})
        if (why.empty()) why = step(send, want);
    if (why.empty() && !c.closed_by_board()) why = "still connected after the logoff";
    return why.empty() ? why : why + " in a normal visit; it saw:\n" + c.excerpt();
}

}  // namespace hostile
