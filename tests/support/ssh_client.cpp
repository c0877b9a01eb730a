/*
 * Runs ssh as a child on a pseudo-terminal and talks to it through the master side. start() builds
 * the arguments and forks; reading goes through read_some(), which feeds both the text expect()
 * searches and the full transcript. Once a read ends or fails, eof_ stays set and expect() stops
 * reading. wait_exit() clears pid_ when it reaps the child, so the destructor kills only a client
 * not yet reaped.
 */
#include "ssh_client.h"

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

using Clock = std::chrono::steady_clock;

SshClient::~SshClient() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
}

bool SshClient::start(const SshCall& call, int width, int height) {
    std::vector<std::string> args;
    if (!call.password.empty()) args = {"sshpass", "-p", call.password};
    // An empty configuration file keeps the settings of whoever runs the tests out of the call.
    args.insert(args.end(), {"ssh", "-F", "/dev/null", "-p", std::to_string(call.port), "-o",
                             "UserKnownHostsFile=" + call.known_hosts.string(), "-o",
                             std::string("StrictHostKeyChecking=") +
                                 (call.accept_new_host ? "accept-new" : "yes"),
                             "-o", "BatchMode=no", "-o", "ConnectTimeout=10", "-o",
                             "LogLevel=" + call.log_level, call.pty ? "-tt" : "-T"});
    if (call.identity.empty())
        args.insert(args.end(), {"-o", "PubkeyAuthentication=no"});
    else
        args.insert(args.end(), {"-o", "IdentitiesOnly=yes", "-i", call.identity.string()});
    if (!call.source.empty()) args.insert(args.end(), {"-b", call.source});
    args.insert(args.end(), call.options.begin(), call.options.end());
    args.push_back(call.user + "@127.0.0.1");
    args.insert(args.end(), call.command.begin(), call.command.end());

    winsize size{};
    size.ws_col = static_cast<unsigned short>(width);
    size.ws_row = static_cast<unsigned short>(height);
    // The child gets the terminal as its standard input, output and error, already at the wanted
    // size.
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        // The setting survives the exec, so the started program dies with the thread that called
        // start().
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("TERM", call.term.c_str(), 1);
        execvp(argv[0], argv.data());
        // Reached only when the exec failed; wait_exit() then reports 127, as a shell does for an
        // unknown command.
        _exit(127);
    }
    return true;
}

bool SshClient::read_some(std::chrono::milliseconds wait) {
    pollfd p{master_, POLLIN, 0};
    // True here means that more may come, not that something was read.
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return !eof_;
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    // On Linux this read fails with EIO once the other side is closed, so an error counts as the
    // end, like 0.
    if (n <= 0) {
        eof_ = true;  // the client ended: its terminal is gone
        return false;
    }
    text_.add(std::string_view(buf, static_cast<std::size_t>(n)));
    transcript_.append(buf, static_cast<std::size_t>(n));
    return true;
}

bool SshClient::expect(std::string_view token, std::chrono::milliseconds timeout) {
    return text_.wait_for(token, timeout, [this](std::chrono::milliseconds left) {
        if (eof_) return false;
        read_some(std::min(left, std::chrono::milliseconds(100)));
        return !eof_;
    });
}

bool SshClient::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n <= 0) return false;
        // A write may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void SshClient::resize(int width, int height) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(width);
    size.ws_row = static_cast<unsigned short>(height);
    // The kernel signals the change to the terminal's foreground processes with SIGWINCH.
    ioctl(master_, TIOCSWINSZ, &size);
}

int SshClient::wait_exit(std::chrono::milliseconds timeout) {
    // Once the client is reaped, later calls return the status kept then.
    if (pid_ < 0) return status_;
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // Text written just before the exit may still wait in the terminal; it belongs in the
            // transcript.
            while (read_some(std::chrono::milliseconds(0)) && !eof_) {
            }
            return status_;
        }
        read_some(std::chrono::milliseconds(50));  // a full terminal would hold it up
    }
    return -1;
}

}  // namespace testing_support
