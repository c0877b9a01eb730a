/*
 * Prepares a TLS context in one pass: protocol options, then the version floor and suites, then
 * the certificate chain and its key. The first step that fails ends the set-up with a message,
 * leaving the context partly configured.
 */
#include "web/tls_context.h"

#include <openssl/ssl.h>

namespace board::web {

namespace {
// In order of preference, which counts because the server's order wins; TLS 1.3 suites are not
// governed by this list.
constexpr const char* TLS12_SUITES = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                     "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                     "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
}  // namespace

Status set_up_tls(boost::asio::ssl::context& tls, const std::filesystem::path& certificate,
                  const std::filesystem::path& key) {
    namespace ssl = boost::asio::ssl;
    tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                    ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                    ssl::context::single_dh_use);
    SSL_CTX* ctx = tls.native_handle();
    // A client may not renegotiate, and the server's order of suites wins.
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_cipher_list(ctx, TLS12_SUITES) != 1)
        return failure("web: TLS cannot be set up");
    // With an error code passed, Asio reports a bad file here instead of throwing.
    boost::system::error_code ec;
    tls.use_certificate_chain_file(certificate.string(), ec);
    if (ec) return failure("web: " + certificate.string() + ": " + ec.message());
    // After the certificate, so that OpenSSL can reject a key that does not match it.
    tls.use_private_key_file(key.string(), ssl::context::pem, ec);
    if (ec) return failure("web: " + key.string() + ": " + ec.message());
    return {};
}

}  // namespace board::web
