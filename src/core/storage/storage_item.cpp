/*
 * Formats, compares and serialises one storage entry; the JSON holds both sizes as plain byte
 * counts.
 */
#include "storage/storage_item.h"

#include "fs/format_bytes.h"

namespace quenra {

QString StorageItem::sizeFormatted() const {
    return formatBytes(size);
}

// Comparing children calls this operator again for each level below, and their order counts.
bool StorageItem::operator==(const StorageItem &other) const {
    return name == other.name && path == other.path && size == other.size &&
           allocatedBytes == other.allocatedBytes && unreadable == other.unreadable &&
           isDirectory == other.isDirectory && children == other.children &&
           entryCount == other.entryCount;
}

// unreadable and entryCount are left out too.
Json StorageItem::toJson() const {
    Json j = Json::object();
    j["name"] = toStd(name);
    j["path"] = toStd(path);
    j["size"] = size;
    j["allocatedBytes"] = allocatedBytes;
    j["isDirectory"] = isDirectory;
    return j;
}

} // namespace quenra
