#include "lines/password_pool.h"

#include "accounts/passwords.h"

#include <boost/asio/post.hpp>
#include <sodium.h>

namespace board::lines {

PasswordPool::PasswordPool(boost::asio::io_context& loop, int threads, int max_in_progress)
    : loop_(loop), max_in_progress_(static_cast<std::size_t>(max_in_progress)) {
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

bool PasswordPool::submit(std::function<std::function<void()>()> job) {
    if (in_progress_ >= max_in_progress_) return false;
    ++in_progress_;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
    return true;
}

void PasswordPool::work() {
    // Before any job: a logon to an unknown user-id never waits for it.
    std::call_once(decoy_made_, [this] { decoy_ = accounts::hash_password("not a password"); });
    for (;;) {
        std::function<std::function<void()>()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        auto finish = job();
        boost::asio::post(loop_, [this, finish = std::move(finish)] {
            --in_progress_;
            finish();
        });
    }
}

bool PasswordPool::hash(std::string password, std::function<void(std::string)> done) {
    return submit([password = std::move(password), done = std::move(done)]() mutable {
        std::string h = accounts::hash_password(password);
        sodium_memzero(password.data(), password.size());
        return std::function<void()>([h, done] { done(h); });
    });
}

bool PasswordPool::verify(std::string hash, std::string password, std::function<void(bool)> done) {
    return submit([this, hash = std::move(hash), password = std::move(password),
                   done = std::move(done)]() mutable {
        const bool known = !hash.empty();
        bool ok = accounts::verify_password(known ? hash : decoy_, password) && known;
        sodium_memzero(password.data(), password.size());
        return std::function<void()>([ok, done] { done(ok); });
    });
}

}  // namespace board::lines
