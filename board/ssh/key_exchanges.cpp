#include "ssh/key_exchanges.h"

#include <boost/asio/post.hpp>

#include <libssh/libssh.h>
#include <libssh/server.h>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace board::ssh {

namespace {
constexpr int READS_PER_TURN = 16;  // libssh reads a piece at a time

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}
}  // namespace

void SessionFree::operator()(ssh_session_struct* session) const {
    ssh_free(session);
}

struct KeyExchanges::Job {
    uint64_t id;
    Session session;
    Clock::time_point greeting_by, done_by;
    bool greeted = false;  // the client's greeting came
    bool fresh = true;     // not worked yet: the board's greeting goes out first

    Clock::time_point deadline() const {
        return greeted ? done_by : std::min(greeting_by, done_by);
    }
};

struct KeyExchanges::Worker {
    std::mutex mutex;
    std::vector<Job> arriving;        // handed over, not yet taken by the thread
    std::vector<uint64_t> cancelled;  // let go by the loop
    bool stopping = false;
    int wake_fd = -1;
    std::atomic<int> load{0};  // sessions handed to this thread and not yet over
    std::thread thread;

    void wake() const {
        const uint64_t one = 1;
        (void)!::write(wake_fd, &one, sizeof one);
    }
};

KeyExchanges::KeyExchanges(boost::asio::io_context& loop, int threads, Done done, Step step)
    : loop_(loop), done_(std::make_shared<Done>(std::move(done))), step_(std::move(step)) {
    for (int i = 0; i < std::max(threads, 1); ++i) {
        auto worker = std::make_unique<Worker>();
        worker->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        worker->thread = std::thread([this, w = worker.get()] { work(*w); });
        workers_.push_back(std::move(worker));
    }
}

KeyExchanges::~KeyExchanges() {
    stop();
}

void KeyExchanges::stop() {
    if (stopped_) return;
    stopped_ = true;
    for (auto& w : workers_) {
        {
            std::lock_guard lock(w->mutex);
            w->stopping = true;
        }
        w->wake();
    }
    for (auto& w : workers_) {
        w->thread.join();
        ::close(w->wake_fd);
    }
    // The threads are gone: nothing else reads it now.
    done_.reset();
}

void KeyExchanges::start(uint64_t id, Session session, Clock::time_point greeting_by,
                         Clock::time_point done_by) {
    if (stopped_) return;
    // The thread with the fewest sessions: a slow client costs a thread
    // nothing but a place in its poll.
    Worker& w = **std::min_element(workers_.begin(), workers_.end(), [](auto& a, auto& b) {
        return a->load.load() < b->load.load();
    });
    ++w.load;
    {
        std::lock_guard lock(w.mutex);
        w.arriving.push_back(Job{id, std::move(session), greeting_by, done_by});
    }
    w.wake();
}

void KeyExchanges::cancel(uint64_t id) {
    if (stopped_) return;
    // Only the loop knows where it went by asking: each thread drops what it
    // does not hold.
    for (auto& w : workers_) {
        {
            std::lock_guard lock(w->mutex);
            w->cancelled.push_back(id);
        }
        w->wake();
    }
}

void KeyExchanges::work(Worker& w) {
    std::vector<Job> jobs;
    std::vector<pollfd> polled;
    for (;;) {
        {
            std::lock_guard lock(w.mutex);
            if (w.stopping) break;
            for (Job& job : w.arriving)
                jobs.push_back(std::move(job));
            w.arriving.clear();
            // Arrivals were taken first: a cancel never comes before its session.
            for (const uint64_t id : w.cancelled) {
                const auto it = std::find_if(jobs.begin(), jobs.end(),
                                             [id](const Job& job) { return job.id == id; });
                if (it == jobs.end()) continue;
                finish(*it, false);
                jobs.erase(it);
                --w.load;
            }
            w.cancelled.clear();
        }
        polled.assign(1, pollfd{w.wake_fd, POLLIN, 0});
        auto due = Clock::time_point::max();
        bool fresh = false;
        for (const Job& job : jobs) {
            const short events =
                POLLIN |
                ((ssh_get_poll_flags(job.session.get()) & SSH_WRITE_PENDING) ? POLLOUT : 0);
            polled.push_back(pollfd{ssh_get_fd(job.session.get()), events, 0});
            due = std::min(due, job.deadline());
            fresh = fresh || job.fresh;
        }
        int timeout = -1;
        if (fresh) {
            timeout = 0;
        } else if (due != Clock::time_point::max()) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<int64_t>(left, 0, 60'000));
        }
        if (::poll(polled.data(), polled.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            // Nothing can be waited for: what is under way is let go.
            for (Job& job : jobs)
                finish(job, false);
            w.load -= static_cast<int>(jobs.size());
            jobs.clear();
            continue;
        }
        if (polled[0].revents != 0) {
            uint64_t count = 0;
            (void)!::read(w.wake_fd, &count, sizeof count);
        }
        const auto now = Clock::now();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            Job& job = jobs[i];
            const short revents = polled[i + 1].revents;
            if ((revents & POLLOUT) != 0) ssh_blocking_flush(job.session.get(), 0);
            bool going = true;
            if (job.fresh || revents != 0) going = step(job);
            if (going && now >= job.deadline()) {
                finish(job, false);
                going = false;
            }
            if (!going) {
                --w.load;
                continue;
            }
            if (kept != i) jobs[kept] = std::move(job);
            ++kept;
        }
        jobs.resize(kept);
    }
    // Stopping: what is under way ends here, its socket closed.
    for (Job& job : jobs)
        job.session.reset();
    std::lock_guard lock(w.mutex);
    w.arriving.clear();
}

bool KeyExchanges::step(Job& job) {
    job.fresh = false;
    ssh_session s = job.session.get();
    for (int turn = 0; turn < READS_PER_TURN; ++turn) {
        if (step_) step_(s);
        const int rc = ssh_handle_key_exchange(s);
        if (ssh_get_clientbanner(s) != nullptr) job.greeted = true;
        if (rc == SSH_OK) {
            finish(job, true);
            return false;
        }
        if (rc == SSH_ERROR || (ssh_get_status(s) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0) {
            // What libssh has to say (a disconnect's reason) goes out if it can.
            ssh_blocking_flush(s, 0);
            finish(job, false);
            return false;
        }
        if (!readable(ssh_get_fd(s))) break;
    }
    return true;
}

void KeyExchanges::finish(Job& job, bool exchanged) {
    // A session that failed is closed here, off the loop.
    if (!exchanged) job.session.reset();
    boost::asio::post(loop_, [done = std::weak_ptr<Done>(done_), id = job.id,
                              session = std::move(job.session)]() mutable {
        if (auto d = done.lock()) (*d)(id, std::move(session));
    });
}

}  // namespace board::ssh
