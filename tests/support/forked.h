// Running a piece of a test in a child process: a board whose commit fails
// stops its process, and a store may be made to crash, so every such call
// gets a process of its own.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace testing_support {

namespace fs = std::filesystem;

// Runs `body` in a child process whose standard error goes to `stderr_file`;
// returns its exit status (0 when body returns, 3 when it throws, 128 +
// signal when killed). The child never returns into the test.
int run_forked(const std::function<void()>& body, const fs::path& stderr_file);

}  // namespace testing_support
