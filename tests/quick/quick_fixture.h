// A board with Lumbola started and callers on line, for the Quick Lumbola.
#pragma once

#include "frame/module.h"
#include "plain_messages.h"
#include "quick/quick.h"
#include "test_board.h"

#include <gtest/gtest.h>

struct QuickFixture : ::testing::Test {
    QuickFixture()
        : t(6, testing_support::set_option(testing_support::plain_messages(), 13, "NO")) {}
    void SetUp() override { t.start_lumbola(); }
    // Logs a caller on at `line` with the given keys.
    void on_line(int line, const std::string& id, const std::string& keys, uint16_t days = 10) {
        t.add_user({id, 0, days, keys});
        t.logon(line, {id});
        t.take(line);
    }
    // Runs a routine as a timer call of Lumbola.
    void run(void (*routine)()) {
        t.board().call(-1, 0, [&] { routine(); });
    }
    testing_support::TestBoard t;
};
