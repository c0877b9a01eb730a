#include "cli/control_client.h"

#include <cstring>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace board::cli {

bool send_to_server(const std::filesystem::path& data_dir, const std::vector<std::string>& args,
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
    for (std::size_t sent = 0; sent < request.size();) {
        ssize_t n = write(fd, request.data() + sent, request.size() - sent);
        if (n <= 0) {
            close(fd);
            result = {1, "", "the server closed the control socket\n"};
            return true;
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string reply;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
        reply.append(buf, static_cast<std::size_t>(n));
        if (reply.find("\nexit ") != std::string::npos && reply.back() == '\n') break;
    }
    close(fd);
    std::istringstream lines(reply);
    result = {1, "", "no answer from the server\n"};
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("out ", 0) == 0)
            control::from_hex(line.substr(4), result.out);
        else if (line.rfind("err ", 0) == 0)
            control::from_hex(line.substr(4), result.err);
        else if (line.rfind("exit ", 0) == 0)
            result.status = std::atoi(line.c_str() + 5);
    }
    return true;
}

}  // namespace board::cli
