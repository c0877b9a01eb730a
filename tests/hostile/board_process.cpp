#include "board_process.h"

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

namespace hostile {

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A port that nobody listens on right now.
int free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("no free port");
    close(fd);
    return ntohs(a.sin_port);
}

// The environment for the board: ASan's quarantine would count as memory the
// board holds, so it is kept small.
std::vector<std::string> board_environment() {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=quarantine_size_mb=16";
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (v.rfind("ASAN_OPTIONS=", 0) == 0)
            asan = v + ":quarantine_size_mb=16";
        else
            env.push_back(v);
    }
    env.push_back(asan);
    return env;
}

// Runs `argv` with stdin from `in_file`, stdout and stderr to files; the child
// is killed when this process dies. Everything the child needs is prepared
// before the fork: other threads may hold locks.
pid_t launch(const std::vector<std::string>& argv, const fs::path& in_file,
             const fs::path& out_file, const fs::path& err_file) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    static const std::vector<std::string> env_text = board_environment();
    std::vector<char*> env;
    for (const auto& e : env_text)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    int in = open(in_file.c_str(), O_RDONLY);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(args[0], args.data(), env.data());
    _exit(127);
}

}  // namespace

BoardProcess::BoardProcess() {
    char templ[] = "/tmp/hostile.XXXXXX";
    if (mkdtemp(templ) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
    data_ = dir_ / "var";
}

BoardProcess::~BoardProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void BoardProcess::set_option(const std::string& key, const std::string& value) {
    const fs::path file = data_ / "board.toml";
    std::istringstream in(read_file(file));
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
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

CommandOutput BoardProcess::command(const std::vector<std::string>& args,
                                    const std::string& input) {
    std::vector<std::string> argv{QUENDRIL_BOARD, "--data", data_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::ofstream(dir_ / "cmd.in", std::ios::binary | std::ios::trunc) << input;
    const pid_t pid = launch(argv, dir_ / "cmd.in", dir_ / "cmd.out", dir_ / "cmd.err");
    int status = 0;
    waitpid(pid, &status, 0);
    CommandOutput r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(dir_ / "cmd.out");
    r.err = read_file(dir_ / "cmd.err");
    return r;
}

bool BoardProcess::start(int lines, std::string& error) {
    std::ofstream(dir_ / "serve.in").flush();
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = free_port();
        pid_ = launch({QUENDRIL_BOARD, "--data", data_.string(), "serve", "--port",
                       std::to_string(port_), "--lines", std::to_string(lines)},
                      dir_ / "serve.in", dir_ / "serve.out", dir_ / "serve.err");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (server_log().find(" lines\n") != std::string::npos) return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid_ > 0) break;  // running but silent: no use trying again
        if (server_log().find("cannot listen") == std::string::npos) break;
    }
    error = "the server did not start:\n" + server_log();
    return false;
}

bool BoardProcess::running() {
    int status = 0;
    return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
}

bool BoardProcess::stop(std::string& error) {
    if (pid_ <= 0) {
        error = "no server";
        return false;
    }
    kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            error = "the server did not stop after SIGTERM";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "the server ended with status " + std::to_string(status) + ":\n" + server_log();
        return false;
    }
    return true;
}

long BoardProcess::rss_kib() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

std::string BoardProcess::server_log() const {
    return read_file(dir_ / "serve.err");
}

}  // namespace hostile
