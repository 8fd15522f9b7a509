// Path texts from outside and from the user: judged without a crash, and what is printed holds
// no control character.
#include "fs/path_text.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace quenra;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static_cast<void>(fs::outsidePathFault(text));
    static_cast<void>(fs::isFullPath(text));
    const fs::TypedRoot root = fs::typedRoot(text, false);
    if (!root.path.isEmpty() && !root.error.isEmpty())
        std::abort();
    for (const QChar c : fs::printable(text)) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || (u >= 0x202a && u <= 0x202e))
            std::abort();
    }
    return 0;
}
