/*
 * Starts the board program as a child process, either for one command that runs to its end or as a
 * server that a test starts, signals and stops. Both ways go through spawn_board, which ties the
 * child's streams to files; the output is read back from those files. BoardServer treats a
 * positive pid_ as a child not yet reaped: running, wait and kill reap it and pass its status to
 * ended. start tries start_once again on another port when a port it picked itself turns out to be
 * taken.
 */
#include "board_server.h"

#include "temp_dir.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// A death by signal follows the shell's convention: SIGKILL (9) gives 137 and SIGTERM (15) gives
// 143.
int exit_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int reap(pid_t pid) {
    int status = 0;
    // A signal handled by the test may interrupt the wait; the child is still unreaped then, so
    // wait again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return exit_status(status);
}

// The environment of this process with `added` in place of its own of the
// same names.
std::vector<std::string> environment(const std::vector<std::string>& added) {
    std::vector<std::string> env(added);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view v = *e;
        bool replaced = false;
        // The names are compared with their '=', so an added PATH= replaces PATH=/bin but leaves
        // PATHEXT= alone.
        for (const auto& a : added)
            replaced = replaced || v.substr(0, v.find('=') + 1) == a.substr(0, a.find('=') + 1);
        if (!replaced) env.emplace_back(v);
    }
    return env;
}

// Starts the board program with its standard streams from and to files. All
// the child needs is made before the fork: other threads may hold locks.
pid_t spawn_board(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const fs::path& in, const fs::path& out, const fs::path& err) {
    std::vector<std::string> words{QUENDRIL_BOARD_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    // argv and envp point into words and env_words, so those vectors must not change between here
    // and execve.
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_words = environment(env);
    std::vector<char*> envp;
    for (auto& e : env_words)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // The files are opened here, so that a log is empty before this returns.
    const int fds[3] = {open(in.c_str(), O_RDONLY | O_CLOEXEC),
                        open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600),
                        open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    const auto close_all = [&] {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    };
    if (fds[0] < 0 || fds[1] < 0 || fds[2] < 0) {
        close_all();
        throw std::runtime_error("cannot open the board's standard streams");
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A test that dies leaves no board behind holding the port.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl would send no signal, and the changed parent id reveals
        // that. The signal follows the thread that forked, so start a server from a thread that
        // outlives it.
        if (getppid() != parent) _exit(127);
        // Copies made by dup2 do not carry O_CLOEXEC: the streams survive execve while the
        // original descriptors close there.
        for (int i = 0; i < 3; ++i)
            dup2(fds[i], i);
        execve(argv[0], argv.data(), envp.data());
        // Reached when execve fails; the caller sees this as exit status 127. _exit skips the exit
        // handlers and stream buffers copied from the test.
        _exit(127);
    }
    close_all();
    if (pid < 0) throw std::runtime_error("fork failed");
    return pid;
}

}  // namespace

// Binding to port 0 makes the kernel choose a port, and getsockname tells which. The socket is
// closed before the return, so the number is not reserved and a caller must be ready to find it
// taken.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(a.sin_port);
}

// Blocks until the command ends, with no time limit. The stream files are named after this process
// and lie beside the data directory, so two threads must not run commands on the same directory at
// once.
CommandResult run_board(const fs::path& data, const std::vector<std::string>& args,
                        const std::string& input, const std::vector<std::string>& env) {
    const std::string base =
        (data.parent_path() / ("command-" + std::to_string(getpid()))).string();
    const fs::path in = base + ".in", out = base + ".out", err = base + ".err";
    TempDir::write(in, input);
    std::vector<std::string> all{"--data", data.string()};
    all.insert(all.end(), args.begin(), args.end());
    CommandResult r;
    r.status = reap(spawn_board(all, env, in, out, err));
    r.out = TempDir::read(out);
    r.err = TempDir::read(err);
    std::error_code ec;
    for (const auto& p : {in, out, err})
        fs::remove(p, ec);
    return r;
}

// Replaces the value on lines that begin with exactly "key = "; indented or commented lines do not
// match. The value is written as given, so a TOML string has to bring its own quotes. A key that
// is not there throws, and the file stays unchanged.
void set_board_option(const fs::path& data, const std::string& key, const std::string& value) {
    const fs::path file = data / "board.toml";
    std::istringstream in(TempDir::read(file));
    std::string text;
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key + " = ", 0) == 0) {
            line = key + " = " + value;
            found = true;
        }
        text += line + "\n";
    }
    if (!found) throw std::runtime_error("board.toml has no " + key);
    TempDir::write(file, text);
}

BoardServer::BoardServer(fs::path data, int port, std::vector<std::string> options,
                         std::vector<std::string> env)
    : data_(std::move(data)), port_(port), options_(std::move(options)), env_(std::move(env)) {
    set_port(port);
}

// With any_port the number is provisional, and picks_port_ allows start to change it; a port named
// by the caller stays fixed.
void BoardServer::set_port(int port) {
    picks_port_ = port == any_port;
    port_ = picks_port_ ? free_port() : port;
}

BoardServer::~BoardServer() {
    kill();
}

void BoardServer::ended(int status) {
    pid_ = -1;
    status_ = status;
}

bool BoardServer::start(std::string& error, bool wait_ready) {
    // A port picked here may be taken by another program before the server
    // binds it (tests run side by side): then another one is picked.
    for (int attempt = 0;; ++attempt) {
        if (start_once(error, wait_ready)) {
            // Once the server has served on this port, a restart has to use the same one.
            if (wait_ready) picks_port_ = false;
            return true;
        }
        const std::string taken = ":" + std::to_string(port_) + ": Address already in use";
        // Five attempts at most, and only for a port picked here. Without wait_ready, start_once
        // returns before the server binds, so a collision is not noticed here.
        if (!picks_port_ || attempt == 4 || log().find(taken) == std::string::npos) return false;
        port_ = free_port();
    }
}

bool BoardServer::start_once(std::string& error, bool wait_ready) {
    if (running()) {
        error = "the server runs already";
        return false;
    }
    // Each attempt gets its own log, serve-1.log, then serve-2.log, so text from an earlier start
    // cannot pass for readiness.
    log_ = data_.parent_path() / ("serve-" + std::to_string(++starts_) + ".log");
    std::vector<std::string> args{"--data", data_.string(), "serve", "--port",
                                  std::to_string(port_)};
    args.insert(args.end(), options_.begin(), options_.end());
    // SSH only where a test asks for it: the default port is one for the
    // whole machine, and boards of tests run side by side.
    const auto asks = [&](const char* option) {
        // Compares whole elements, so an option and its value have to be separate strings in
        // options_.
        return std::find(options_.begin(), options_.end(), option) != options_.end();
    };
    if (!asks("--ssh-port") && !asks("--no-ssh")) args.push_back("--no-ssh");
    if (!asks("--web-port") && !asks("--no-web")) args.push_back("--no-web");
    pid_ = spawn_board(args, env_, "/dev/null", "/dev/null", log_);
    if (!wait_ready) return true;
    // Under the sanitizers a start takes longer: wait generously.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        // The line after the wall clock's stamp.
        if (log().find(" serving ") != std::string::npos) return true;
        // running() also reaps a server that has ended, which sets the status_ used in the
        // message.
        if (!running()) {
            error = "the server ended with status " + std::to_string(status_) +
                    " before serving: " + log();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Clears pid_, so that a later start is not refused because of this server.
    kill();
    error = "the server did not start serving: " + log();
    return false;
}

// Does nothing without a child, so the destructor can call it after stop. SIGKILL cannot be
// caught, which keeps the blocking reap short.
void BoardServer::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ended(reap(pid_));
}

// Polls instead of blocking in waitpid, so that a shutdown that hangs ends in kill() after 60
// seconds. The result is -1 then, as it is when no server runs.
int BoardServer::stop() {
    if (!running()) return -1;
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (running()) {
        if (Clock::now() > deadline) {
            kill();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status_;
}

// running() comes first: it clears the pid of a server that has ended, so the signal cannot reach
// another process that was given the same number.
bool BoardServer::signal(int signal) {
    return running() && ::kill(pid_, signal) == 0;
}

// Waits without a limit for a server expected to end by itself. Returns -1 when the child was
// already reaped, even if running() did that.
int BoardServer::wait() {
    if (pid_ <= 0) return -1;
    ended(reap(pid_));
    return status_;
}

bool BoardServer::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child lives and its pid once it has ended. That
    // collects the status for good, so it is stored at once.
    if (waitpid(pid_, &status, WNOHANG) == pid_) ended(exit_status(status));
    return pid_ > 0;
}

std::string BoardServer::log() const {
    return log_.empty() ? std::string() : TempDir::read(log_);
}

long BoardServer::rss_kib() const {
    if (pid_ <= 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

}  // namespace testing_support
