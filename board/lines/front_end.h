// A way in to the board's lines (telnet, SSH, the web): what the server asks
// of each, and what each is given to work with. The program puts the front
// ends together; the server runs them side by side and knows none by name.
#pragma once

#include "config/board_config.h"
#include "core/result.h"
#include "lines/line.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>

#include <filesystem>

namespace board {
class Board;
}
namespace board::sessions {
struct Guards;
}

namespace board::lines {

class Hall;
class IoThreads;
class PasswordPool;
class PublishedStatus;
class RefusalLog;

// What every front end and its lines need, owned by the server.
struct FrontEndParts {
    boost::asio::io_context& loop;  // the board's thread: sessions, module calls, the records
    IoThreads& io;                  // the threads that carry the callers' bytes
    Board& board;
    const config::Settings& settings;  // changed in place at a reload
    sessions::Guards& guards;          // the logon throttle and the sign-up limit
    PasswordPool& passwords;           // password work off the loop's thread
    Hall& hall;                        // connections not yet logged on, by address
    RefusalLog& refusals;              // connections turned away, logged once a minute a place
    LineSlots slots;
    std::filesystem::path data_dir;     // the front end's own files (host key, certificate)
    PublishedStatus* status = nullptr;  // what a status page shows of the lines (the server's)
};

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Opens what it needs and listens on `address`, at its port of the
    // settings; the log says where. Fails naming what is wrong.
    virtual Status listen(const boost::asio::ip::address& address) = 0;
    // The port as bound (the one the system chose for port 0); 0 before.
    virtual unsigned short port() const = 0;
    // Stops taking connections; the callers' lines are the server's to close.
    virtual void stop() = 0;
    // The settings were reloaded (on the board's thread): what the front end
    // copied of them for its I/O threads is taken again.
    virtual void settings_changed() {}
};

}  // namespace board::lines
