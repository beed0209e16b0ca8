#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nembrix {

using Bytes = std::vector<uint8_t>;

struct AtomicWriteOptions {
    // False: an existing file is kept and the write fails with errno EEXIST.
    bool replace = true;
    unsigned mode = 0644;
};

// Writes the whole content to a temporary file beside `path`, flushes it to disk and renames it
// over `path`: afterwards the file holds either the complete new content or, on failure, what it
// held before. Returns false (and leaves no temporary file, errno telling why) when anything fails.
bool writeFileAtomically(const std::string& path, const void* data, size_t size,
                         const AtomicWriteOptions& options = {});
inline bool writeFileAtomically(const std::string& path, const Bytes& bytes,
                                const AtomicWriteOptions& options = {}) {
    return writeFileAtomically(path, bytes.data(), bytes.size(), options);
}
inline bool writeFileAtomically(const std::string& path, const std::string& text,
                                const AtomicWriteOptions& options = {}) {
    return writeFileAtomically(path, text.data(), text.size(), options);
}

// Reads a whole file; nullopt when it cannot be opened or read, is larger than maxBytes, or
// yields fewer bytes than its size says.
std::optional<Bytes> readFileBytes(const std::string& path, size_t maxBytes = size_t(1) << 30);

}  // namespace nembrix
