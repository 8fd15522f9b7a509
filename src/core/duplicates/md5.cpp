#include "duplicates/md5.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace quenra {

struct Md5::Context {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Md5::Md5() : m_context(std::make_unique<Context>()) {
    if (!m_context->ctx || EVP_DigestInit_ex(m_context->ctx, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available from libcrypto");
}

Md5::~Md5() = default;

void Md5::add(const char *data, std::size_t length) {
    EVP_DigestUpdate(m_context->ctx, data, length);
}

std::array<std::uint8_t, 16> Md5::result() {
    std::array<std::uint8_t, 16> out{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context->ctx, out.data(), &length);
    return out;
}

} // namespace quenra
