#include "line.h"

#include "text_wait.h"
#include "ws_client.h"

#include <libssh/libssh.h>

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace line_load {

using namespace std::chrono_literals;

// main.cpp builds the names of its printed figures from these words, so changing one renames the
// figures.
const char* kind_name(Kind kind) {
    switch (kind) {
    case Kind::telnet:
        return "telnet";
    case Kind::ssh:
        return "ssh";
    case Kind::web:
        return "web";
    }
    return "?";
}

namespace {

// A line that reads raw bytes: telnet and SSH.
class ByteLine : public Line {
  public:
    bool expect(std::string_view token, std::chrono::milliseconds timeout) override {
        return text_.wait_for(token, timeout,
                              [this](std::chrono::milliseconds left) { return read_some(left); });
    }
    std::string excerpt() const override { return text_.pending().substr(0, 600); }

  protected:
    // Appends what arrives within `wait` to text_; false when the line ended.
    virtual bool read_some(std::chrono::milliseconds wait) = 0;
    testing_support::TextWait text_;
};

class TelnetLine : public ByteLine {
  public:
    // From `source`, a loopback address (127.0.0.1 when empty).
    TelnetLine(int port, const std::string& source) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source.empty() ? "127.0.0.1" : source.c_str(), &from.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~TelnetLine() override { ::close(fd_); }
    bool ok() const { return ok_; }
    bool send(std::string_view bytes) override {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

  private:
    bool read_some(std::chrono::milliseconds wait) override {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return true;
        char buf[8192];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return false;
        text_.add(std::string_view(buf, static_cast<std::size_t>(n)));
        return true;
    }
    int fd_ = -1;
    bool ok_ = false;
};

class SshLine : public ByteLine {
  public:
    SshLine() : session_(ssh_new()) {}
    ~SshLine() override {
        // The channel belongs to the session and is released before it. It is null when open
        // failed before creating one.
        if (channel_) {
            ssh_channel_close(channel_);
            ssh_channel_free(channel_);
        }
        ssh_disconnect(session_);
        ssh_free(session_);
    }
    // The steps follow the protocol: connect, authenticate, open a channel, ask for a pty, then
    // start the shell in it. On failure what was already created stays for the destructor to
    // release.
    bool open(int port, const std::string& user, const std::string& password,
              const std::string& source) {
        const unsigned p = static_cast<unsigned>(port);
        // libssh reads this option through a pointer to long, in seconds, and the port through a
        // pointer to unsigned int, so the types of these variables matter.
        const long timeout = 60;
        ssh_options_set(session_, SSH_OPTIONS_HOST, "127.0.0.1");
        ssh_options_set(session_, SSH_OPTIONS_PORT, &p);
        ssh_options_set(session_, SSH_OPTIONS_USER, user.c_str());
        ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout);
        ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
        if (!source.empty()) ssh_options_set(session_, SSH_OPTIONS_BINDADDR, source.c_str());
        // The board's key is not checked: the load runs against a board of its own.
        if (ssh_connect(session_) != SSH_OK) return fail("connect");
        if (ssh_userauth_password(session_, nullptr, password.c_str()) != SSH_AUTH_SUCCESS)
            return fail("password");
        channel_ = ssh_channel_new(session_);
        if (!channel_ || ssh_channel_open_session(channel_) != SSH_OK) return fail("channel");
        if (ssh_channel_request_pty_size(channel_, "xterm", 80, 24) != SSH_OK) return fail("pty");
        if (ssh_channel_request_shell(channel_) != SSH_OK) return fail("shell");
        return true;
    }
    bool send(std::string_view bytes) override {
        return ssh_channel_write(channel_, bytes.data(), static_cast<uint32_t>(bytes.size())) ==
               static_cast<int>(bytes.size());
    }

  private:
    bool fail(const char* step) {
        std::fprintf(stderr, "ssh %s: %s\n", step, ssh_get_error(session_));
        return false;
    }
    bool read_some(std::chrono::milliseconds wait) override {
        char buf[8192];
        const int n =
            ssh_channel_read_timeout(channel_, buf, sizeof buf, 0, static_cast<int>(wait.count()));
        if (n < 0 || (n == 0 && ssh_channel_is_eof(channel_))) return false;
        text_.add(std::string_view(buf, static_cast<std::size_t>(n)));
        return true;
    }
    ssh_session session_;
    ssh_channel channel_ = nullptr;
};

// The terminal page's side of a call: keys as text messages, the window size
// once at the start, the board's output as text messages.
class WebLine : public Line {
  public:
    WebLine() : client_(60s) {}
    bool open(int port, const std::string& source) {
        if (!client_.connect(port, std::nullopt, source.empty() ? "127.0.0.1" : source)) {
            std::fprintf(stderr, "web call refused (HTTP %d)\n", client_.refused_status());
            return false;
        }
        return client_.send_size(80, 24);
    }
    bool send(std::string_view keys) override { return client_.send_keys(keys); }
    bool expect(std::string_view token, std::chrono::milliseconds timeout) override {
        return client_.expect(token, timeout);
    }
    std::string excerpt() const override { return client_.excerpt(); }

  private:
    testing_support::WsClient client_;
};

// The prompts of the board's own logon, for the kinds that do not bring a
// user and password of their own; `enter` ends a line as that kind's
// terminal does (telnet CR LF, the page's terminal CR).
bool answer_prompts(Line& line, const std::string& user, const std::string& password,
                    const std::string& enter) {
    // The chain stops at the first step that fails, and the password is sent only once its prompt
    // has come.
    return line.expect("User-ID: ", 30s) && line.send(user + enter) &&
           line.expect("Password: ", 30s) && line.send(password + enter);
}

}  // namespace

std::unique_ptr<Line> log_on(Kind kind, int port, const std::string& user,
                             const std::string& password, const std::string& source) {
    std::unique_ptr<Line> line;
    switch (kind) {
    case Kind::telnet: {
        auto telnet = std::make_unique<TelnetLine>(port, source);
        if (!telnet->ok() || !answer_prompts(*telnet, user, password, "\r\n")) return nullptr;
        line = std::move(telnet);
        break;
    }
    case Kind::ssh: {
        auto ssh = std::make_unique<SshLine>();
        if (!ssh->open(port, user, password, source)) return nullptr;
        line = std::move(ssh);
        break;
    }
    case Kind::web: {
        auto web = std::make_unique<WebLine>();
        if (!web->open(port, source) || !answer_prompts(*web, user, password, "\r")) return nullptr;
        line = std::move(web);
        break;
    }
    }
    if (!line->expect("Select: ", 60s)) return nullptr;
    return line;
}

}  // namespace line_load
