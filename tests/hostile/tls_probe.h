// Speaking TLS to the board's HTTPS port: one request by a client that
// checks no certificate, and whether `openssl s_client` gets through a
// handshake with given options.
#pragma once

#include <filesystem>
#include <string>

namespace hostile {

// A self-signed RSA certificate and its key, `name`.crt and `name`.key in
// `folder`; false when openssl fails.
bool make_certificate(const std::filesystem::path& folder, const std::string& name);

// Sends `request` over TLS to 127.0.0.1:port; the answer through its
// headers, "" when the handshake or the connection failed.
std::string https_answer_head(int port, const std::string& request);

// `openssl s_client -connect 127.0.0.1:PORT OPTIONS` with nothing to send:
// whether the handshake succeeded.
bool s_client_connects(int port, const std::string& options);

}  // namespace hostile
