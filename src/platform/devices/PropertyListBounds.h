#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nembrix {

// What a property list from the web may be before a parser sees it: nested at most kMaxDepth
// containers deep, at most kMaxObjects objects and references, no string with a NUL byte inside,
// and (binary lists) no array, set or dictionary referred to twice and at most kMaxExpandedBytes
// once every reference to a shared leaf is a copy of it, so neither deep nesting nor shared or
// cyclic references can make a small list take unbounded stack, memory or time.
struct PropertyListBounds {
    static constexpr int kMaxDepth = 32;
    static constexpr size_t kMaxObjects = 65536;
    static constexpr uint64_t kMaxExpandedBytes = 16ull << 20;
};

// True when `bytes` is a binary ("bplist00") or XML property list within PropertyListBounds; a
// false answer gives the reason in `why` when it is not null. Only the shape is checked: a list
// that passes may still be refused by the parser.
bool propertyListWithinBounds(const std::string& bytes, std::string* why = nullptr);

}  // namespace nembrix
