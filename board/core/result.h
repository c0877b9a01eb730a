// How the board's services report a failure: a Status (ok, or the reason)
// and a Result<T> (a value, or the reason). The reason is the text a caller
// or sysop is shown.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace board {

// The reason of a failure, turned into a failed Status or Result by `failure`.
struct Failure {
    std::string why;
};

inline Failure failure(std::string why) {
    return Failure{std::move(why)};
}

class [[nodiscard]] Status {
  public:
    Status() = default;  // ok
    Status(Failure f) : error_(std::move(f.why)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    // The reason; empty when ok.
    const std::string& error() const { return error_; }

  private:
    std::string error_;
    bool failed_ = false;
};

template <class T> class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure f) : error_(std::move(f.why)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }
    // The value; only when ok.
    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T& operator*() const& { return *value_; }
    T& operator*() & { return *value_; }
    const T* operator->() const { return &*value_; }
    T* operator->() { return &*value_; }

  private:
    std::optional<T> value_;
    std::string error_;
};

}  // namespace board
