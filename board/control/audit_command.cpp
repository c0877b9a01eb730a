#include "control/audit_command.h"

#include "audit/listing.h"
#include "audit/query.h"
#include "host/board.h"
#include "records/store.h"

#include <limits>
#include <memory>

namespace board::control {

namespace {

// Entries a piece: some tens of KiB of text.
constexpr std::size_t PIECE_ENTRIES = 256;

// The listing read without the board, a piece at a time: through the server
// on a thread of its own, so that a long trail holds no caller's reply.
class AuditOutput : public PiecedOutput {
  public:
    explicit AuditOutput(std::unique_ptr<audit::Listing> listing) : listing_(std::move(listing)) {}

    Result<bool> next(std::string& out) override {
        if (!listing_) return false;
        std::vector<audit::Entry> piece;
        bool more = false;
        try {
            more = listing_->next(PIECE_ENTRIES, piece);
        } catch (const records::Error& e) {
            listing_.reset();
            return failure(e.what());
        }
        for (const auto& e : piece)
            out += audit::format_line(e) + "\n";
        if (!more) listing_.reset();  // the snapshot ends with the listing
        return more;
    }
    bool stands_apart() const override { return true; }

  private:
    std::unique_ptr<audit::Listing> listing_;
};

}  // namespace

CommandResult audit_command(Board& board, const std::vector<std::string>& a) {
    const Result<audit::Query> query = audit::parse_query(a, 1, board.clock().wall_now());
    if (!query) return {2, "", query.error() + "\n"};
    if (query->follow) return {2, "", "--follow is read from AUDIT.LOG by the command line\n"};
    try {
        auto listing = std::make_unique<audit::Listing>(
            board.store().data_directory(),
            query->since.value_or(std::numeric_limits<std::time_t>::min()), query->grep,
            query->tail);
        return {0, "", "", std::make_unique<AuditOutput>(std::move(listing))};
    } catch (const records::Error& e) {
        return {1, "", std::string(e.what()) + "\n"};
    }
}

}  // namespace board::control
