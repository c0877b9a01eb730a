// A caller who, session after session, logs on, enters Lumbola, buys a few
// entries, looks at the status, leaves and logs off; on a lost line it waits
// for the next board. It counts the purchases the board confirmed.
#pragma once

#include "switchboard.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace crash {

class ScriptedCaller {
  public:
    ScriptedCaller(int index, std::string user_id, std::string password, int port,
                   Switchboard& board, unsigned seed, int timeout_ms);
    ~ScriptedCaller();
    ScriptedCaller(const ScriptedCaller&) = delete;
    ScriptedCaller& operator=(const ScriptedCaller&) = delete;

    void start();
    void join();
    const std::string& user_id() const { return user_id_; }
    // "Your entry is in the draw" received.
    int confirmed() const { return confirmed_; }
    // Entries asked for whose answer never came: each may be stored or not.
    int in_doubt() const { return in_doubt_; }
    int sessions() const { return sessions_; }
    // Lines lost while their board still served, with what was read last.
    std::vector<std::string> faults() const;

  private:
    void run();
    bool session(int epoch, unsigned& random);

    int index_;
    std::string user_id_;
    std::string password_;
    int port_;
    Switchboard& board_;
    unsigned seed_;
    int timeout_ms_;
    std::thread thread_;
    std::atomic<int> confirmed_{0};
    std::atomic<int> in_doubt_{0};
    std::atomic<int> sessions_{0};
    mutable std::mutex faults_mutex_;
    std::vector<std::string> faults_;
};

}  // namespace crash
