#include "lines/password_pool.h"

#include "accounts/passwords.h"

#include <boost/asio/post.hpp>
#include <sodium.h>

#include <algorithm>

namespace board::lines {

// One hash to make or password to check. It stays where it was made (moved
// by its pointer only), so that the password is wiped in the one place it
// was copied to, whether the job runs or is dropped.
struct PasswordPool::Job {
    Ticket ticket = 0;
    std::string password;
    std::string hash;                         // to check against; none: make one
    std::function<void(std::string)> hashed;  // a hash to make: its answer
    std::function<void(bool)> checked;        // a password to check: its answer
    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() { sodium_memzero(password.data(), password.size()); }
    // A copy, the given one wiped: a short string moved leaves its
    // characters behind.
    void take(std::string& given) {
        password = given;
        sodium_memzero(given.data(), given.size());
    }
};

PasswordPool::PasswordPool(boost::asio::io_context& loop, int threads, int max_in_progress,
                           int max_waiting)
    : loop_(loop), max_in_progress_(static_cast<std::size_t>(max_in_progress)),
      max_waiting_(static_cast<std::size_t>(std::max(max_waiting, 0))) {
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

PasswordPool::~PasswordPool() {
    stop();
}

void PasswordPool::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_)
        t.join();
    threads_.clear();
}

PasswordPool::Taken PasswordPool::submit(std::unique_ptr<Job> job) {
    // Behind others already waiting, a job waits too: they go first.
    const bool room = in_progress_ < max_in_progress_ && waiting_.empty();
    if (!room && waiting_.size() >= max_waiting_) return {Admission::refused, 0};
    job->ticket = ++last_ticket_;
    const Ticket ticket = job->ticket;
    if (!room) {
        waiting_.push_back(std::move(job));
        return {Admission::waiting, ticket};
    }
    ++in_progress_;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
    return {Admission::started, ticket};
}

void PasswordPool::hand_over() {
    std::size_t handed = 0;
    {
        std::lock_guard lock(mutex_);
        while (in_progress_ < max_in_progress_ && !waiting_.empty()) {
            jobs_.push_back(std::move(waiting_.front()));
            waiting_.pop_front();
            ++in_progress_;
            ++handed;
        }
    }
    for (; handed > 0; --handed)
        ready_.notify_one();
}

bool PasswordPool::withdraw(Ticket ticket) {
    if (ticket == 0) return false;
    const auto named = [ticket](const std::unique_ptr<Job>& job) { return job->ticket == ticket; };
    if (auto it = std::find_if(waiting_.begin(), waiting_.end(), named); it != waiting_.end()) {
        waiting_.erase(it);
        return true;
    }
    std::unique_ptr<Job> dropped;  // wiped outside the lock
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(jobs_.begin(), jobs_.end(), named);
        if (it == jobs_.end()) return false;  // under way or answered
        dropped = std::move(*it);
        jobs_.erase(it);
    }
    --in_progress_;
    hand_over();
    return true;
}

void PasswordPool::work() {
    // Before any job: a logon to an unknown user-id never waits for it.
    std::call_once(decoy_made_, [this] { decoy_ = accounts::hash_password("not a password"); });
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        auto answer = run(*job);
        job.reset();  // the password wiped before the answer
        boost::asio::post(loop_, [this, answer = std::move(answer)] {
            --in_progress_;
            hand_over();
            answer();
        });
    }
}

std::function<void()> PasswordPool::run(Job& job) {
    if (job.hashed) {
        std::string h = accounts::hash_password(job.password);
        return [h = std::move(h), done = std::move(job.hashed)] { done(h); };
    }
    const bool known = !job.hash.empty();
    const bool ok = accounts::verify_password(known ? job.hash : decoy_, job.password) && known;
    return [ok, done = std::move(job.checked)] { done(ok); };
}

PasswordPool::Taken PasswordPool::hash(std::string password,
                                       std::function<void(std::string)> done) {
    auto job = std::make_unique<Job>();
    job->take(password);
    job->hashed = std::move(done);
    return submit(std::move(job));
}

PasswordPool::Taken PasswordPool::verify(std::string hash, std::string password,
                                         std::function<void(bool)> done) {
    auto job = std::make_unique<Job>();
    job->hash = std::move(hash);
    job->take(password);
    job->checked = std::move(done);
    return submit(std::move(job));
}

}  // namespace board::lines
