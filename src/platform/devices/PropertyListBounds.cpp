#include "platform/devices/PropertyListBounds.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace nembrix {

namespace {

bool refuse(std::string* why, const char* reason) {
    if (why) {
        *why = reason;
    }
    return false;
}

// Big-endian unsigned integer of `width` bytes (1 to 8) at `at`; the caller checks the range.
uint64_t readBigEndian(const std::string& bytes, size_t at, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    }
    return value;
}

// Binary layout: "bplist00", the objects, a table of their offsets, and a 32-byte trailer that
// gives the widths of offsets and object references, the object count, the top object and the
// table's offset. Every object reachable from the top is visited once; containers are walked
// with an explicit stack, so the check itself needs no deep recursion.
class BinaryWalk {
  public:
    explicit BinaryWalk(const std::string& bytes) : bytes_(bytes) {}

    bool check(std::string* why) {
        constexpr size_t kHeader = 8, kTrailer = 32;
        if (bytes_.size() < kHeader + kTrailer) {
            return refuse(why, "cut short");
        }
        const size_t trailer = bytes_.size() - kTrailer;
        offsetWidth_ = static_cast<uint8_t>(bytes_[trailer + 6]);
        refWidth_ = static_cast<uint8_t>(bytes_[trailer + 7]);
        const uint64_t count = readBigEndian(bytes_, trailer + 8, 8);
        const uint64_t top = readBigEndian(bytes_, trailer + 16, 8);
        tableOffset_ = readBigEndian(bytes_, trailer + 24, 8);
        if (offsetWidth_ < 1 || offsetWidth_ > 8 || refWidth_ < 1 || refWidth_ > 8) {
            return refuse(why, "bad widths");
        }
        if (count == 0 || count > PropertyListBounds::kMaxObjects) {
            return refuse(why, "too many objects");
        }
        if (top >= count || tableOffset_ < kHeader || tableOffset_ > trailer ||
            (trailer - tableOffset_) / offsetWidth_ < count) {
            return refuse(why, "bad offset table");
        }
        count_ = static_cast<size_t>(count);
        visited_.assign(count_, false);
        struct Pending {
            size_t object;
            int depth;
        };
        std::vector<Pending> stack = {{static_cast<size_t>(top), 0}};
        while (!stack.empty()) {
            const Pending pending = stack.back();
            stack.pop_back();
            std::vector<size_t> children;
            bool container = false;
            if (!readObject(pending.object, container, children, why)) {
                return false;
            }
            if (!container) {
                continue;
            }
            if (visited_[pending.object]) {
                return refuse(why, "a container referred to twice");
            }
            visited_[pending.object] = true;
            if (!children.empty() && pending.depth + 1 > PropertyListBounds::kMaxDepth) {
                return refuse(why, "nested too deep");
            }
            references_ += children.size();
            if (references_ > PropertyListBounds::kMaxObjects) {
                return refuse(why, "too many references");
            }
            for (const size_t child : children) {
                stack.push_back({child, pending.depth + 1});
            }
        }
        return true;
    }

  private:
    // The object's container flag and its references; false when it lies outside the objects.
    // A parser copies a leaf at every reference to it, so each reference costs the leaf's bytes
    // against kMaxExpandedBytes.
    bool readObject(size_t object, bool& container, std::vector<size_t>& children,
                    std::string* why) {
        const uint64_t offset =
            readBigEndian(bytes_, tableOffset_ + object * offsetWidth_, offsetWidth_);
        if (offset < 8 || offset >= tableOffset_) {
            return refuse(why, "object outside the list");
        }
        size_t at = static_cast<size_t>(offset);
        const uint8_t marker = static_cast<uint8_t>(bytes_[at++]);
        const uint8_t type = marker >> 4;
        container = type == 0xA || type == 0xC || type == 0xD;
        if (!container) {
            return countLeaf(type, marker, at, why);
        }
        uint64_t length = marker & 0x0F;
        if (length == 0x0F) {
            // The length follows as an integer object: marker 0x1n, then 2^n bytes.
            if (at >= tableOffset_) {
                return refuse(why, "cut short");
            }
            const uint8_t lengthMarker = static_cast<uint8_t>(bytes_[at++]);
            const size_t width = size_t(1) << (lengthMarker & 0x0F);
            if ((lengthMarker >> 4) != 0x1 || width > 8 || tableOffset_ - at < width) {
                return refuse(why, "bad container length");
            }
            length = readBigEndian(bytes_, at, width);
            at += width;
        }
        const uint64_t references = type == 0xD ? length * 2 : length;
        if (length > PropertyListBounds::kMaxObjects ||
            (tableOffset_ - at) / refWidth_ < references) {
            return refuse(why, "container larger than the list");
        }
        children.reserve(static_cast<size_t>(references));
        for (uint64_t i = 0; i < references; ++i) {
            const uint64_t reference = readBigEndian(bytes_, at, refWidth_);
            at += refWidth_;
            if (reference >= count_) {
                return refuse(why, "reference to no object");
            }
            children.push_back(static_cast<size_t>(reference));
        }
        return true;
    }

    // Data, strings (ASCII, UTF-16, UTF-8) and identifiers carry a length; the other leaves are
    // a few bytes. Strings with a NUL inside are refused: parsers read them up to it, or not.
    bool countLeaf(uint8_t type, uint8_t marker, size_t at, std::string* why) {
        uint64_t bytes = 16;
        if (type == 0x4 || type == 0x5 || type == 0x6 || type == 0x7) {
            uint64_t length = marker & 0x0F;
            if (length == 0x0F) {
                if (at >= tableOffset_) {
                    return refuse(why, "cut short");
                }
                const uint8_t lengthMarker = static_cast<uint8_t>(bytes_[at++]);
                const size_t width = size_t(1) << (lengthMarker & 0x0F);
                if ((lengthMarker >> 4) != 0x1 || width > 8 || tableOffset_ - at < width) {
                    return refuse(why, "bad length");
                }
                length = readBigEndian(bytes_, at, width);
                at += width;
            }
            bytes = type == 0x6 ? length * 2 : length;
            if (length > tableOffset_ || bytes > tableOffset_ - at) {
                return refuse(why, "object larger than the list");
            }
            if ((type == 0x5 || type == 0x7) &&
                std::memchr(bytes_.data() + at, '\0', static_cast<size_t>(bytes)) != nullptr) {
                return refuse(why, "a string with a NUL byte inside");
            }
        }
        expandedBytes_ += kNodeBytes + bytes;
        if (expandedBytes_ > PropertyListBounds::kMaxExpandedBytes) {
            return refuse(why, "too large once its shared objects are copied");
        }
        return true;
    }

    // What a parser's node costs beyond its bytes, about.
    static constexpr uint64_t kNodeBytes = 64;

    const std::string& bytes_;
    size_t offsetWidth_ = 0, refWidth_ = 0, count_ = 0, references_ = 0;
    uint64_t expandedBytes_ = 0;
    uint64_t tableOffset_ = 0;
    std::vector<bool> visited_;
};

// The '>' that ends the tag opening at `at`: the first one outside quoted attribute values, where
// a '>' or "/>" is only text. npos when there is none.
size_t tagEnd(const std::string& text, size_t at) {
    char quote = 0;
    for (size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string::npos;
}

// XML: the nesting of elements and their number, counted over the tags; declarations, comments
// and character data are skipped. A NUL byte anywhere is refused: XML has no place for one, and a
// parser that reads strings up to it loses track of their length.
bool checkXml(const std::string& text, std::string* why) {
    if (text.find('\0') != std::string::npos) {
        return refuse(why, "a NUL byte inside");
    }
    // plist and its top element come on top of the containers' own nesting.
    constexpr int kMaxElementDepth = PropertyListBounds::kMaxDepth + 2;
    int depth = 0;
    size_t elements = 0;
    size_t at = 0;
    const auto skipPast = [&](const char* end) {
        const size_t found = text.find(end, at);
        at = found == std::string::npos ? text.size() : found + std::strlen(end);
        return found != std::string::npos;
    };
    while ((at = text.find('<', at)) != std::string::npos) {
        if (text.compare(at, 4, "<!--") == 0) {
            if (!skipPast("-->")) {
                return refuse(why, "unterminated comment");
            }
        } else if (text.compare(at, 9, "<![CDATA[") == 0) {
            if (!skipPast("]]>")) {
                return refuse(why, "unterminated character data");
            }
        } else if (text.compare(at, 2, "<?") == 0) {
            if (!skipPast("?>")) {
                return refuse(why, "unterminated declaration");
            }
        } else if (text.compare(at, 2, "<!") == 0) {
            // A document type declaration; one with an internal subset (entities) is refused.
            const size_t close = text.find('>', at);
            if (close == std::string::npos || text.find('[', at) < close) {
                return refuse(why, "document type with an internal subset");
            }
            at = close + 1;
        } else {
            const size_t close = tagEnd(text, at);
            if (close == std::string::npos) {
                return refuse(why, "unterminated tag");
            }
            if (text[at + 1] == '/') {
                --depth;
            } else if (text[close - 1] != '/') {
                if (++depth > kMaxElementDepth) {
                    return refuse(why, "nested too deep");
                }
            }
            if (++elements > PropertyListBounds::kMaxObjects) {
                return refuse(why, "too many objects");
            }
            at = close + 1;
        }
    }
    return true;
}

}  // namespace

bool propertyListWithinBounds(const std::string& bytes, std::string* why) {
    if (bytes.compare(0, 8, "bplist00") == 0) {
        return BinaryWalk(bytes).check(why);
    }
    // XML, possibly after a byte-order mark and white space.
    size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start < bytes.size() && std::strchr(" \t\r\n", bytes[start]) && bytes[start] != '\0') {
        ++start;
    }
    if (start < bytes.size() && bytes[start] == '<') {
        return checkXml(bytes, why);
    }
    return refuse(why, "neither a binary nor an XML property list");
}

}  // namespace nembrix
