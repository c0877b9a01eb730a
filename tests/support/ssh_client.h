// A caller on OpenSSH's own client: `ssh` (under `sshpass` when a password
// is given) on a terminal of its own, read and typed at like a person would.
#pragma once

#include "text_wait.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace testing_support {

struct SshCall {
    int port = 0;
    std::string user;
    std::filesystem::path known_hosts;  // the test's own
    bool accept_new_host = false;       // else the host must be known already
    std::string password;               // typed by sshpass; empty: none
    std::filesystem::path identity;     // a private key; empty: keys are not tried
    bool pty = true;                    // -tt, or -T
    std::string term = "xterm";         // the terminal type the pty reports
    std::string source;                 // a loopback address to call from
    std::string log_level = "ERROR";    // INFO shows why a negotiation failed
    std::vector<std::string> options;   // more ssh options, before the host
    std::vector<std::string> command;   // after the host (an exec request)
};

class SshClient {
  public:
    explicit SshClient(std::chrono::milliseconds timeout = std::chrono::seconds(15))
        : timeout_(timeout) {}
    ~SshClient();
    SshClient(const SshClient&) = delete;
    SshClient& operator=(const SshClient&) = delete;

    // Starts the client on a terminal of `width` x `height`.
    bool start(const SshCall& call, int width = 80, int height = 24);
    // Reads until `token` shows; the text through it is consumed.
    bool expect(std::string_view token) { return expect(token, timeout_); }
    bool expect(std::string_view token, std::chrono::milliseconds timeout);
    bool send(std::string_view bytes);
    void resize(int width, int height);  // the terminal's window changes
    // The client's exit status once it ends; -1 when it does not in time.
    int wait_exit() { return wait_exit(timeout_); }
    int wait_exit(std::chrono::milliseconds timeout);
    const std::string& transcript() const { return transcript_; }

  private:
    bool read_some(std::chrono::milliseconds wait);

    std::chrono::milliseconds timeout_;
    pid_t pid_ = -1;
    int master_ = -1;
    bool eof_ = false;
    int status_ = -1;
    TextWait text_;
    std::string transcript_;
};

}  // namespace testing_support
