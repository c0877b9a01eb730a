#include "tls_probe.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <cstdlib>
#include <sys/wait.h>

namespace hostile {

namespace {
bool shell(const std::string& command) {
    const int status = std::system((command + " </dev/null >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

bool make_certificate(const std::filesystem::path& folder, const std::string& name) {
    const std::string base = (folder / name).string();
    return shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -keyout '" +
                 base + ".key' -out '" + base + ".crt'");
}

std::string https_answer_head(int port, const std::string& request) {
    namespace asio = boost::asio;
    namespace ssl = asio::ssl;
    asio::io_context loop;
    ssl::context tls(ssl::context::tls_client);
    tls.set_verify_mode(ssl::verify_none);
    ssl::stream<asio::ip::tcp::socket> stream(loop, tls);
    boost::system::error_code ec;
    stream.lowest_layer().connect(
        {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    if (!ec) stream.handshake(ssl::stream_base::client, ec);
    if (!ec) asio::write(stream, asio::buffer(request), ec);
    asio::streambuf answer;
    if (!ec) asio::read_until(stream, answer, "\r\n\r\n", ec);
    if (ec) return {};
    const auto data = answer.data();
    const std::string text(asio::buffers_begin(data), asio::buffers_end(data));
    return text.substr(0, text.find("\r\n\r\n") + 2);
}

bool s_client_connects(int port, const std::string& options) {
    return shell("timeout 20 openssl s_client -connect 127.0.0.1:" + std::to_string(port) + " " +
                 options);
}

}  // namespace hostile
