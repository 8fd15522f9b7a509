// The data file as any program or a damaged disk may leave it: read, written back, read again.
#include "store/clean_record.h"
#include "store/data_document.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace quenra;
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    const LoadedDocument loaded = loadDocument(text);
    // A reader that takes the records as they are read gets the very records the document keeps.
    Json taken = Json::array();
    const LoadedDocument rest = loadDocument(text, [&taken](const Json &record) { taken.push_back(record); });
    const auto kept = loaded.document.find("cleanHistory");
    if (rest.damaged != loaded.damaged || taken != (kept != loaded.document.end() ? *kept : Json::array()))
        std::abort();
    const QByteArray written = serialiseDocument(loaded.document);
    const LoadedDocument again = loadDocument(written);
    // What this program writes it reads back whole.
    if (again.damaged || again.document != loaded.document)
        std::abort();
    if (const auto it = loaded.document.find("cleanHistory"); it != loaded.document.end() && it->is_array()) {
        for (const Json &item : *it)
            if (item.is_object())
                static_cast<void>(CleanRecord::fromJson(item));
    }
    return 0;
}
