// Fuzzes the safe formatter. The input describes the arguments, then the
// format:
//
//   count (1 byte, mod 8), then per argument: kind (1 byte, any value),
//   value (8 bytes), flags (1 byte: bit 0 a null text), text length L
//   (1 byte) and L text bytes; the rest is the format.
//
// Every text and the format live in exactly sized heap blocks without
// terminators, so reading one byte too far is caught. The bounded variants
// must give a prefix of the unbounded result.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "messages/format_text.h"

using namespace board::messages;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

class Input {
  public:
    Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint64_t word() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | byte();
        return v;
    }
    std::unique_ptr<char[]> block(std::size_t n, std::size_t& got) {
        got = std::min(n, size_ - pos_);
        std::unique_ptr<char[]> out(new char[got == 0 ? 1 : got]);
        if (got != 0) std::memcpy(out.get(), data_ + pos_, got);
        pos_ += got;
        return out;
    }
    std::size_t left() const { return size_ - pos_; }

  private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input in(data, size);
    std::size_t count = in.byte() % 8;
    std::vector<HostArg> args(count);
    std::vector<std::unique_ptr<char[]>> texts;
    for (HostArg& arg : args) {
        arg.kind = static_cast<HostArg::Kind>(in.byte());
        uint64_t value = in.word();
        arg.i = static_cast<int64_t>(value);
        arg.u = value;
        bool null_text = in.byte() & 1;
        std::size_t length = 0;
        texts.push_back(in.block(in.byte(), length));
        arg.s = null_text ? nullptr : texts.back().get();
        arg.n = length;
    }
    std::size_t format_size = 0;
    std::unique_ptr<char[]> format_bytes = in.block(in.left(), format_size);
    std::string_view format(format_bytes.get(), format_size);

    std::string full = format_text(format, args.data(), args.size());
    check(full.size() <= format.size() + count * MAX_FORMAT_WIDTH);

    const std::string before = "before";
    for (std::size_t limit : {std::size_t{0}, std::size_t{7}, before.size() + full.size() / 2,
                              before.size() + full.size()}) {
        std::string out = before;
        bool complete = format_append(out, limit, format, args.data(), args.size());
        std::string expected = before + full;
        std::size_t kept = std::max(before.size(), std::min(limit, expected.size()));
        check(out == expected.substr(0, kept));
        check(complete == (kept == expected.size()));

        std::size_t capacity = limit;
        std::unique_ptr<char[]> buffer(new char[capacity == 0 ? 1 : capacity]);
        std::size_t written = format_into(capacity == 0 ? nullptr : buffer.get(), capacity, format,
                                          args.data(), args.size());
        if (capacity != 0) {
            check(written == std::min(capacity - 1, full.size()));
            check(std::memcmp(buffer.get(), full.data(), written) == 0 && buffer[written] == '\0');
        } else {
            check(written == 0);
        }
    }
    return 0;
}
