// The outcome of a message-file operation: ok, or the error text to show.
#pragma once

#include <string>

namespace board::messages {

struct Status {
    std::string error;  // "file:line: what is wrong" and the like; empty when ok

    bool ok() const { return error.empty(); }
    static Status failure(std::string text) { return Status{std::move(text)}; }
};

}  // namespace board::messages
