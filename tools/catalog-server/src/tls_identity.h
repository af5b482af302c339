#pragma once

// A fresh self-signed certificate for 127.0.0.1 and localhost, so clients that insist on
// https (the updater reads its feed only over https) can be pointed at the stand-in with this
// certificate as their trusted authority.

#include <memory>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace zelvo::catalog_server {

struct X509Deleter {
    void operator()(X509* certificate) const;
};
struct EvpPkeyDeleter {
    void operator()(EVP_PKEY* key) const;
};

struct TlsIdentity {
    std::unique_ptr<X509, X509Deleter> certificate;
    std::unique_ptr<EVP_PKEY, EvpPkeyDeleter> key;
    std::string certificate_pem;
};

// Throws std::runtime_error with OpenSSL's own text when a step fails.
TlsIdentity make_self_signed_identity();

}
