// SSH key exchanges on a few threads of their own, so that their crypto (the
// curve's sums, the host key's signature) never holds the board's event loop.
// Each thread works many sessions at once without blocking, waiting in poll()
// for whichever socket is ready, each session within its deadlines. A session
// whose key exchange is done goes back to the loop; one that fails or runs out
// of time is closed on its thread. A session is on one thread at a time: the
// loop's until it is handed over, then one of these, then the loop's again.
#pragma once

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct ssh_session_struct;

namespace board::ssh {

struct SessionFree {
    void operator()(ssh_session_struct* session) const;
};
// Freeing a session closes its socket.
using Session = std::unique_ptr<ssh_session_struct, SessionFree>;

class KeyExchanges {
  public:
    using Clock = std::chrono::steady_clock;
    // On the loop's thread: `id`'s session with its key exchange done, or none
    // when it failed, ran out of time or was let go.
    using Done = std::function<void(uint64_t id, Session session)>;
    // Runs on a key exchange's thread before each turn of a session's work
    // (a test holds a key exchange there).
    using Step = std::function<void(ssh_session_struct* session)>;

    KeyExchanges(boost::asio::io_context& loop, int threads, Done done, Step step = {});
    ~KeyExchanges();  // stops
    KeyExchanges(const KeyExchanges&) = delete;
    KeyExchanges& operator=(const KeyExchanges&) = delete;
    // Ends the key exchanges in progress (their sockets closed) and joins the
    // threads; no Done comes after.
    void stop();

    // Takes `session` (accepted, not blocking): closed when its client's
    // greeting has not come by `greeting_by`, or the exchange is not done by
    // `done_by`. From the loop's thread.
    void start(uint64_t id, Session session, Clock::time_point greeting_by,
               Clock::time_point done_by);
    // The loop lets `id` go: it is closed on its thread.
    void cancel(uint64_t id);

  private:
    struct Job;
    struct Worker;
    void work(Worker& worker);
    // One turn of a session's work; false when it is over (done or failed).
    bool step(Job& job);
    void finish(Job& job, bool exchanged);

    boost::asio::io_context& loop_;
    // Reset at stop: a Done posted before and not yet run is then dropped.
    std::shared_ptr<Done> done_;
    Step step_;
    std::vector<std::unique_ptr<Worker>> workers_;
    bool stopped_ = false;
};

}  // namespace board::ssh
