// A session's dialogue on a test board: a fake connection that records what
// the session asks of it, and the sessions of one board sharing its guards.
#pragma once

#include "accounts/account_layout.h"
#include "accounts/passwords.h"
#include "plain_messages.h"
#include "sessions/session.h"
#include "test_board.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dialogue_testing {

using board::sessions::Session;
using testing_support::TestBoard;

// A connection that records what the session asks of it; password work runs
// at once (or, holding checks, answers when told), with the cheapest hash
// settings.
struct FakeIo : board::sessions::SessionIo {
    std::string sent;
    bool password_mode = false, raw = false, disconnected = false, is_utf8 = false;
    void send(const std::string& text) override { sent += text; }
    const char* front_end() const override { return "test"; }
    void set_password_mode(bool on) override { password_mode = on; }
    void set_raw_mode(bool on) override { raw = on; }
    void disconnect() override { disconnected = true; }
    PasswordWork hash_password(const std::string& pw,
                               std::function<void(std::string)> done) override {
        if (work == PasswordWork::refused) return work;
        std::string hash =
            board::accounts::hash_password(pw, board::accounts::PasswordPolicy::fastest());
        if (!hold_checks) {
            done(hash);
        } else {
            held.push_back([done, hash] { done(hash); });
        }
        return work;
    }
    PasswordWork verify_password(const std::string& hash, const std::string& pw,
                                 std::function<void(bool)> done) override {
        if (work == PasswordWork::refused) return work;
        checked_hashes.push_back(hash);
        const bool ok = board::accounts::verify_password(hash, pw);
        if (!hold_checks) {
            done(ok);
        } else {
            held.push_back([done, ok] { done(ok); });
        }
        return work;
    }
    // Work that waits its turn is dropped; work started is under way, and answered.
    bool drop_password_work() override {
        if (work != PasswordWork::waiting || held.empty()) return false;
        dropped += static_cast<int>(held.size());
        held.clear();
        return true;
    }
    // What the password workers say to work asked for: it may wait its turn
    // (best held, as waiting work is answered later) or be refused. Held work
    // that started is under way: a call that ends does not drop it.
    PasswordWork work = PasswordWork::started;
    int dropped = 0;  // held work the call dropped when it ended
    // Work answered later, by answer_held(), as the password workers do.
    bool hold_checks = false;
    std::vector<std::function<void()>> held;
    bool answer_held() {
        std::vector<std::function<void()>> now;
        now.swap(held);
        for (auto& answer : now)
            answer();
        return !now.empty();
    }
    void toggle_utf8() override { is_utf8 = !is_utf8; }
    bool utf8() const override { return is_utf8; }
    const std::string& address() const override { return from; }
    std::string from = "192.0.2.1";
    std::vector<std::string> checked_hashes;
    std::vector<bool> answers;  // to logons the front end asked for
    void logon_answered(bool ok) override { answers.push_back(ok); }
    std::string take() {
        std::string s;
        s.swap(sent);
        return s;
    }
};

struct Dialogue : ::testing::Test {
    explicit Dialogue(int lines = 4) : t(lines, testing_support::plain_messages()) {
        settings.failed_logons = 2;
        t.start_lumbola();
    }
    Session& open(int line, FakeIo& io) {
        sessions.push_back(std::make_unique<Session>(t.board(), line, settings, guards, io));
        sessions.back()->start();
        return *sessions.back();
    }
    // A line whose front end asks for the logon itself, as SSH does.
    Session& open_outside(int line, FakeIo& io) {
        sessions.push_back(std::make_unique<Session>(t.board(), line, settings, guards, io));
        sessions.back()->begin_outside();
        return *sessions.back();
    }
    void add_with_password(const std::string& id, const std::string& pw) {
        t.add_user({id, 1000, 30, "USER"});
        t.board().transaction([&] {
            auto a = t.board().accounts().find(id);
            board::accounts::set_password_hash(
                *a, board::accounts::hash_password(pw, board::accounts::PasswordPolicy::fastest()));
            t.board().accounts().update(*a);
        });
    }
    TestBoard t;
    board::config::Settings settings;
    board::sessions::Guards guards{settings};
    std::vector<std::unique_ptr<Session>> sessions;
};

}  // namespace dialogue_testing
