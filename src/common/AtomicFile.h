#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nembrix {

using Bytes = std::vector<uint8_t>;

// Writes the whole content to a temporary file beside `path`, flushes it to disk and renames it
// over `path`: afterwards the file holds either the complete new content or, on failure, what it
// held before. Returns false (and leaves no temporary file) when anything fails.
bool writeFileAtomically(const std::string& path, const void* data, size_t size);
inline bool writeFileAtomically(const std::string& path, const Bytes& bytes) {
    return writeFileAtomically(path, bytes.data(), bytes.size());
}
inline bool writeFileAtomically(const std::string& path, const std::string& text) {
    return writeFileAtomically(path, text.data(), text.size());
}

// Reads a whole file; nullopt when it cannot be opened or read, is larger than maxBytes, or
// yields fewer bytes than its size says.
std::optional<Bytes> readFileBytes(const std::string& path, size_t maxBytes = size_t(1) << 30);

}  // namespace nembrix
