/*
 * Serves byte reads from a volume image stored as an ordinary file, and tells drive names apart
 * from file paths. openImage checks that the path is a regular file and hands it to a ByteSource
 * that keeps one stream open, so reads share that stream's position and must not overlap.
 */
#include "fs/ntfs/byte_source.h"

#include <fstream>

namespace quenra::fs::ntfs {

namespace {

class ImageSource : public ByteSource {
public:
    explicit ImageSource(const std::filesystem::path &path) : m_in(path, std::ios::binary) {}
    bool isOpen() const { return m_in.is_open(); }
    bool read(std::uint64_t offset, void *buffer, std::size_t length) override {
        // A read past the end leaves the stream failed, and seekg would then refuse even a good
        // offset.
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        if (!m_in)
            return false;
        m_in.read(static_cast<char *>(buffer), static_cast<std::streamsize>(length));
        return static_cast<std::size_t>(m_in.gcount()) == length;
    }

private:
    std::ifstream m_in;
};

} // namespace

std::unique_ptr<ByteSource> openImage(const std::filesystem::path &path, std::string *error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (error)
            *error = "not an image file";
        return nullptr;
    }
    auto source = std::make_unique<ImageSource>(path);
    if (!source->isOpen()) {
        if (error)
            *error = "the image cannot be opened";
        return nullptr;
    }
    return source;
}

bool isDriveName(const std::string &text) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return (text.size() == 2 || (text.size() == 3 && (text[2] == '\\' || text[2] == '/'))) && letter(text[0]) &&
           text[1] == ':';
}

} // namespace quenra::fs::ntfs
