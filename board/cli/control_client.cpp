#include "cli/control_client.h"

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace board::cli {

namespace {

// One line of the server's answer: "out HEX" (any number, in order),
// "err HEX", "exit N". False for a line that is none of them.
bool take_line(const std::string& line, const std::function<void(std::string_view)>& write_out,
               control::CommandResult& result, bool& ended) {
    std::string text;
    if (line.rfind("out ", 0) == 0) {
        if (!control::from_hex(line.substr(4), text)) return false;
        write_out(text);
    } else if (line.rfind("err ", 0) == 0) {
        if (!control::from_hex(line.substr(4), text)) return false;
        result.err += text;
    } else if (line.rfind("exit ", 0) == 0) {
        result.status = std::atoi(line.c_str() + 5);
        ended = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool send_to_server(const std::filesystem::path& data_dir, const std::vector<std::string>& args,
                    const std::function<void(std::string_view)>& write_out,
                    control::CommandResult& result) {
    const std::string path = (data_dir / "control.sock").string();
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return false;
    }
    std::string request;
    for (const auto& a : args)
        request += (request.empty() ? "" : " ") + control::to_hex(a);
    request += "\n";
    // A server that refuses the request may close before it is all sent:
    // no SIGPIPE, and its answer is read all the same.
    bool sent_all = true;
    for (std::size_t sent = 0; sent < request.size();) {
        ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            sent_all = false;
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    // Each complete line is taken as it arrives; only the unfinished last one
    // is kept, and only the new bytes are searched for its end.
    result = {};
    bool ended = false, sound = true;
    std::string pending;
    char buf[64 * 1024];
    for (ssize_t n; !ended && sound && (n = read(fd, buf, sizeof buf)) > 0;) {
        std::size_t from = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            if (buf[i] != '\n') continue;
            pending.append(buf + from, i - from);
            from = i + 1;
            sound = take_line(pending, write_out, result, ended);
            pending.clear();
            if (ended || !sound) break;
        }
        if (!ended && sound) pending.append(buf + from, static_cast<std::size_t>(n) - from);
    }
    close(fd);
    if (!ended) {
        result.status = 1;
        result.err += !sent_all ? "the server closed the control socket\n"
                      : sound   ? "no answer from the server\n"
                                : "a garbled answer from the server\n";
    }
    return true;
}

}  // namespace board::cli
