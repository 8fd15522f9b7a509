/*
 * Fills a buffer from a given offset, repeating short reads until length bytes are in, the file
 * ends or a read fails.
 */
#include "duplicates/content_reader.h"

namespace quenra {

std::int64_t ContentReader::readAt(std::int64_t offset, char *buffer, std::int64_t length) {
    std::int64_t total = 0;
    while (total < length) {
        const std::int64_t got = readOnce(offset + total, buffer + total, length - total);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

} // namespace quenra
