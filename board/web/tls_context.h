// The HTTPS front end's TLS: 1.2 and 1.3 only, TLS 1.2 with forward-secret
// AEAD suites alone (ECDHE with AES-GCM or ChaCha20-Poly1305); TLS 1.3's
// suites are all of that kind.
#pragma once

#include "core/result.h"

#include <boost/asio/ssl/context.hpp>

#include <filesystem>

namespace board::web {

// Sets up `tls` with the certificate chain and private key (PEM files).
Status set_up_tls(boost::asio::ssl::context& tls, const std::filesystem::path& certificate,
                  const std::filesystem::path& key);

}  // namespace board::web
