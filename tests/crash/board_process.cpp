/*
 * Runs the board program as a child process whose standard streams are files, and turns the way it
 * ended into one number. One-off commands and the server share the same spawn and reap helpers; a
 * command is waited for at once, while the server keeps its process id between calls. That id is
 * positive exactly while a child is still to be reaped, and each path that reaps it sets it back
 * to -1. Readiness is read from the server's log file.
 */
#include "board_process.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace crash {

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int exit_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The shell's convention: a child ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal may interrupt the wait, which is then repeated; another failure, such as no
        // such child, gives -1.
        if (errno != EINTR) return -1;
    }
    return exit_status(status);
}

// Spawns the board program; the standard streams come from and go to files.
pid_t spawn_board(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const fs::path& in, const fs::path& out, const fs::path& err) {
    std::vector<std::string> words{QUENDRIL_BOARD_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into the strings of `words`, which must not change or go away before the
    // spawn.
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // Added variables come first: the first of a name is the one a program reads.
    std::vector<std::string> env_words(env);
    std::vector<char*> envp;
    for (auto& e : env_words)
        envp.push_back(e.data());
    for (char** e = environ; *e != nullptr; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // argv[0] is taken as a path; PATH is not searched.
    const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    // posix_spawn returns its error number and need not set errno.
    if (rc != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(rc));
    return pid;
}

bool keep_folders() {
    return std::getenv("QUENDRIL_KEEP") != nullptr;
}

}  // namespace

WorkFolder::WorkFolder(const char* prefix, const fs::path& base) {
    std::string templ = (base / prefix).string() + "-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // mkdtemp has put the real name in place of the X's in `templ`.
    path_ = templ;
}

WorkFolder::~WorkFolder() {
    // With an error code remove_all reports a failure there, so the destructor does not throw for
    // it.
    std::error_code ec;
    if (!keep_folders()) fs::remove_all(path_, ec);
}

int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    // The port stays 0 from the initialiser, so the system picks a free one and getsockname reads
    // it back.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(a.sin_port);
}

CommandResult run_board(const fs::path& data, const std::vector<std::string>& args,
                        const std::string& input, const std::vector<std::string>& env) {
    // The process id keeps test programs running side by side off each other's files.
    const fs::path base = data.parent_path() / ("command-" + std::to_string(getpid()));
    const fs::path in = base.string() + ".in", out = base.string() + ".out",
                   err = base.string() + ".err";
    std::ofstream(in, std::ios::binary) << input;
    std::vector<std::string> all{"--data", data.string()};
    all.insert(all.end(), args.begin(), args.end());
    CommandResult r;
    r.status = reap(spawn_board(all, env, in, out, err));
    r.out = read_file(out);
    r.err = read_file(err);
    std::error_code ec;
    for (const auto& p : {in, out, err})
        fs::remove(p, ec);
    return r;
}

BoardServer::BoardServer(fs::path data, int port, std::vector<std::string> options,
                         std::vector<std::string> env)
    : data_(std::move(data)), port_(port), options_(std::move(options)), env_(std::move(env)) {}

BoardServer::~BoardServer() {
    if (running()) kill();
}

bool BoardServer::start(std::string& error, bool wait_ready) {
    if (running()) {
        error = "the server runs already";
        return false;
    }
    // Counted up first: the first start writes serve-1.log, and a restart leaves the earlier logs
    // alone.
    log_ = data_.parent_path() / ("serve-" + std::to_string(++starts_) + ".log");
    std::vector<std::string> args{"--data", data_.string(), "serve", "--port",
                                  std::to_string(port_)};
    args.insert(args.end(), options_.begin(), options_.end());
    pid_ = spawn_board(args, env_, "/dev/null", "/dev/null", log_);
    // The child may still be opening its files here; the kill test uses this to hit it during its
    // start.
    if (!wait_ready) return true;
    // Under the sanitizers a start takes longer: wait generously.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (log().find("quendril-board: serving ") != std::string::npos) return true;
        int status = 0;
        // WNOHANG returns 0 while the child runs, so the loop keeps polling. Once it returns the
        // id the child is reaped, and pid_ must be cleared or a later kill could signal an
        // unrelated process.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = exit_status(status);
            error = "the server ended with status " + std::to_string(status_) +
                    " before serving: " + log();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill();
    error = "the server did not start serving: " + log();
    return false;
}

void BoardServer::kill() {
    // This guard matters: ::kill with -1 would signal every process the user may signal.
    if (!running()) return;
    ::kill(pid_, SIGKILL);
    status_ = reap(pid_);
    pid_ = -1;
}

int BoardServer::stop() {
    if (!running()) return -1;
    ::kill(pid_, SIGTERM);
    // Waits without a time limit for the server to end.
    return wait();
}

int BoardServer::wait() {
    if (!running()) return -1;
    status_ = reap(pid_);
    pid_ = -1;
    return status_;
}

std::string BoardServer::log() const {
    return log_.empty() ? std::string() : read_file(log_);
}

}  // namespace crash
