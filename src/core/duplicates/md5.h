#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quenra {

// The MD5 the duplicate screen shows, fed in pieces. Backed by OpenSSL's libcrypto, whose
// hand-tuned MD5 is the quickest at hand: the first search of a tree spends most of its time here.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5 &) = delete;
    Md5 &operator=(const Md5 &) = delete;

    void add(const char *data, std::size_t length);
    std::array<std::uint8_t, 16> result();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace quenra
