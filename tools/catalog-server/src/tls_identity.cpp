/*
 * Creates a fresh TLS identity: a P-256 key, a self-signed X.509 v3 certificate for the loopback
 * addresses and localhost, and the certificate's PEM text. The key and certificate sit in
 * unique_ptrs whose deleters call the OpenSSL free functions, so a throw at any step releases what
 * was already made. Each failing OpenSSL call ends in openssl_failure, which reports the step and
 * the oldest queued OpenSSL error.
 */
#include "tls_identity.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace zelvo::catalog_server {

void X509Deleter::operator()(X509* certificate) const { X509_free(certificate); }
void EvpPkeyDeleter::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

namespace {

// Only the oldest entry in OpenSSL's error queue is reported, and an empty queue gives "unknown
// error".
[[noreturn]] void openssl_failure(char const* step)
{
    char text[256] = "unknown error";
    if (auto code = ERR_get_error())
        ERR_error_string_n(code, text, sizeof text);
    throw std::runtime_error(std::string("TLS certificate: ") + step + ": " + text);
}

}

TlsIdentity make_self_signed_identity()
{
    TlsIdentity identity;
    identity.key.reset(EVP_EC_gen("P-256"));
    if (!identity.key)
        openssl_failure("key generation");
    identity.certificate.reset(X509_new());
    auto* certificate = identity.certificate.get();
    if (!certificate)
        openssl_failure("X509_new");

    // Eight random bytes are packed big-endian into one 64-bit value.
    unsigned char serial_bytes[8];
    if (RAND_bytes(serial_bytes, sizeof serial_bytes) != 1)
        openssl_failure("serial number");
    std::uint64_t serial = 0;
    for (auto byte : serial_bytes)
        serial = serial << 8 | byte;
    // The version field counts from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(certificate, 2);
    // Shifting right clears the top bit, keeping the serial positive and within 63 bits.
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate), serial >> 1);
    // Starting validity an hour in the past keeps the certificate valid for a client whose clock
    // runs up to an hour behind; it ends a year from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 365L * 24 * 3600);
    if (X509_set_pubkey(certificate, identity.key.get()) != 1)
        openssl_failure("public key");
    auto* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<unsigned char const*>("catalog-server stand-in"), -1, -1, 0);
    // Setting the issuer to the subject name makes the certificate its own issuer.
    X509_set_issuer_name(certificate, name);

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Passing the certificate as both issuer and subject lets extension values be resolved against
    // it.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // CA:TRUE with keyCertSign lets a client install the certificate as a trusted authority, while
    // serverAuth and the alternative names let the same certificate serve the connection.
    struct Extension {
        int nid;
        char const* value;
    } const extensions[] = {
        { NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost" },
        { NID_basic_constraints, "critical,CA:TRUE" },
        { NID_key_usage, "critical,digitalSignature,keyCertSign" },
        { NID_ext_key_usage, "serverAuth" },
    };
    for (auto const& extension : extensions) {
        auto* made = X509V3_EXT_conf_nid(nullptr, &context, extension.nid, extension.value);
        // X509_EXTENSION_free accepts null, so this one free covers both a failed creation and a
        // failed add before throwing.
        if (!made || X509_add_ext(certificate, made, -1) != 1) {
            X509_EXTENSION_free(made);
            openssl_failure("extension");
        }
        // X509_add_ext stores a copy, so the local extension is freed after every successful add.
        X509_EXTENSION_free(made);
    }
    if (X509_sign(certificate, identity.key.get(), EVP_sha256()) == 0)
        openssl_failure("signing");

    // The memory BIO collects the PEM text, and its unique_ptr frees it on return or throw.
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    if (!out || PEM_write_bio_X509(out.get(), certificate) != 1)
        openssl_failure("PEM encoding");
    char* data = nullptr;
    // BIO_get_mem_data points into the BIO's own buffer, so the text is copied out before the BIO
    // is freed at scope end.
    auto length = BIO_get_mem_data(out.get(), &data);
    identity.certificate_pem.assign(data, static_cast<std::size_t>(length));
    return identity;
}

}
