/*
 * Builds whole reads on the platform's readOnce: readAt gathers pieces at an offset, and readRest
 * appends chunks through readNext until the end.
 */
#include "fs/content_reader.h"

namespace quenra {

std::int64_t ContentReader::readAt(std::int64_t offset, char *buffer, std::int64_t length) {
    std::int64_t total = 0;
    // One system read may return less than asked, so only 0 ends the loop early.
    while (total < length) {
        const std::int64_t got = readOnce(offset + total, buffer + total, length - total);
        if (got < 0) {
            fail();
            return -1;
        }
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

bool ContentReader::readRest(std::string &into) {
    constexpr std::int64_t kChunk = 64 * 1024;
    while (true) {
        const std::size_t at = into.size();
        into.resize(at + std::size_t(kChunk));
        const std::int64_t got = readNext(into.data() + at, kChunk);
        // Drops the unfilled tail: 100 bytes read leave 100, not 65536.
        into.resize(at + std::size_t(got > 0 ? got : 0));
        if (got < 0)
            return false;
        if (got == 0)
            return true;
    }
}

} // namespace quenra
