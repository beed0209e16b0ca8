/*
 * Carries EXIF, XMP and the colour profile from one JPEG to another picture. readJpegMetadata()
 * collects all three in a single walk over the header and strips the identifying lead from each,
 * and jpegMetadataSegments() puts the leads back and returns bytes laid out as JPEG segments. XMP
 * and profile bytes pass through unchanged, but the EXIF block is rebuilt with libexif by
 * exifForWrittenPicture(), since parts of it describe the old file. What does not fit in a segment
 * is handled by kind: EXIF is cut down, XMP is left out and the profile is split into numbered
 * chunks.
 */
#include "imageio/PictureMetadata.h"

#include <libexif/exif-data.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>

#include "common/Log.h"
#include "common/Version.h"
#include "imageio/JpegMarkers.h"

namespace nembrix {

namespace {

constexpr uint8_t kApp1 = 0xE1, kApp2 = 0xE2;
constexpr char kExifLead[] = "Exif\0";  // with the string's own terminator: six bytes
constexpr size_t kExifLeadSize = 6;
constexpr char kXmpLead[] = "http://ns.adobe.com/xap/1.0/";  // and its terminator: 29 bytes
constexpr size_t kXmpLeadSize = sizeof(kXmpLead);
constexpr char kIccLead[] = "ICC_PROFILE";  // and its terminator, then number and count
constexpr size_t kIccLeadSize = sizeof(kIccLead);
// A segment's payload is at most 65533 bytes: its length field counts itself.
constexpr size_t kMaxSegmentPayload = 0xFFFF - 2;
// 65533 - 12 - 2 = 65519 profile bytes for each segment.
constexpr size_t kMaxIccChunk = kMaxSegmentPayload - kIccLeadSize - 2;

bool startsWith(const uint8_t* data, size_t size, const char* lead, size_t leadSize) {
    // The size is tested first so that a payload shorter than the lead is not read past its end.
    return size >= leadSize && std::memcmp(data, lead, leadSize) == 0;
}

struct ExifMemDeleter {
    // Gives up one reference only; the allocator lives on while libexif objects made from it hold
    // theirs.
    void operator()(ExifMem* mem) const { exif_mem_unref(mem); }
};
struct ExifDataDeleter {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// Puts a fresh entry for `tag` into `content`, replacing one already there; `data` (size bytes)
// is copied. The entry's format and component count are the caller's.
void putEntry(ExifMem* mem, ExifContent* content, ExifTag tag, ExifFormat format,
              unsigned long components, const void* data, unsigned int size) {
    // libexif does not add a tag that the directory already holds, so the old entry has to go
    // first.
    if (ExifEntry* old = exif_content_get_entry(content, tag)) {
        exif_content_remove_entry(content, old);
    }
    ExifEntry* entry = exif_entry_new_mem(mem);
    if (!entry) {
        return;
    }
    // The entry frees its data through its own allocator, so the buffer must come from the same
    // ExifMem.
    entry->data = static_cast<unsigned char*>(exif_mem_alloc(mem, size));
    if (entry->data) {
        std::memcpy(entry->data, data, size);
        entry->size = size;
        entry->tag = tag;
        entry->format = format;
        entry->components = components;
        exif_content_add_entry(content, entry);
    }
    // The directory took its own reference when the entry was added, so this leaves it as the
    // owner. If the buffer could not be allocated, this frees the entry instead.
    exif_entry_unref(entry);
}

// libexif keeps entry data as raw bytes, so the value is laid out in the block's own order: 6
// becomes 06 00 in Intel order and 00 06 in Motorola order.
void putShort(ExifMem* mem, ExifContent* content, ExifTag tag, ExifByteOrder order, int value) {
    std::array<unsigned char, 2> bytes{};
    exif_set_short(bytes.data(), order, static_cast<ExifShort>(value));
    putEntry(mem, content, tag, EXIF_FORMAT_SHORT, 1, bytes.data(), 2);
}

void putLong(ExifMem* mem, ExifContent* content, ExifTag tag, ExifByteOrder order, int value) {
    std::array<unsigned char, 4> bytes{};
    exif_set_long(bytes.data(), order, static_cast<ExifLong>(value));
    putEntry(mem, content, tag, EXIF_FORMAT_LONG, 1, bytes.data(), 4);
}

void appendSegment(std::vector<uint8_t>& out, uint8_t marker, const void* lead, size_t leadSize,
                   const uint8_t* payload, size_t payloadSize) {
    // The field counts itself but not the marker. A full profile chunk gives 14 + 65519 + 2 =
    // 65535, the most two bytes can hold, so callers must keep lead and payload within
    // kMaxSegmentPayload.
    const size_t length = leadSize + payloadSize + 2;
    out.push_back(0xFF);
    out.push_back(marker);
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length & 0xFF));
    const auto* leadBytes = static_cast<const uint8_t*>(lead);
    out.insert(out.end(), leadBytes, leadBytes + leadSize);
    out.insert(out.end(), payload, payload + payloadSize);
}

// The profile from its chunks (number -> bytes), or empty unless chunks 1..count are all there.
std::vector<uint8_t> joinIccChunks(const std::map<int, std::vector<uint8_t>>& chunks, int count,
                                   bool consistent) {
    std::vector<uint8_t> profile;
    // A missing chunk shows up as a size mismatch: chunks 1 and 3 of 3 make a map of size 2, and
    // the result is empty rather than a profile with a hole.
    if (!consistent || count == 0 || static_cast<int>(chunks.size()) != count) {
        return profile;
    }
    for (int number = 1; number <= count; ++number) {
        const auto found = chunks.find(number);
        if (found == chunks.end()) {
            return {};
        }
        profile.insert(profile.end(), found->second.begin(), found->second.end());
    }
    return profile;
}

}  // namespace

PictureMetadata readJpegMetadata(const uint8_t* data, size_t size) {
    PictureMetadata metadata;
    std::map<int, std::vector<uint8_t>> iccChunks;
    int iccCount = 0;
    bool iccConsistent = true;
    // The walk's result is not used, so EXIF and XMP met ahead of a malformed segment are kept.
    forEachJpegSegment(data, size, [&](const JpegSegment& segment) {
        const uint8_t* payload = data + segment.payloadOffset;
        const size_t length = segment.payloadSize;
        // The first block with content wins; a lead with nothing after it is passed over.
        if (segment.marker == kApp1 && metadata.exif.empty() &&
            startsWith(payload, length, kExifLead, kExifLeadSize) && length > kExifLeadSize) {
            metadata.exif.assign(payload + kExifLeadSize, payload + length);
        } else if (segment.marker == kApp1 && metadata.xmp.empty() &&
                   startsWith(payload, length, kXmpLead, kXmpLeadSize)) {
            metadata.xmp.assign(reinterpret_cast<const char*>(payload) + kXmpLeadSize,
                                length - kXmpLeadSize);
        } else if (segment.marker == kApp2 && startsWith(payload, length, kIccLead, kIccLeadSize) &&
                   length >= kIccLeadSize + 2) {
            const int number = payload[kIccLeadSize];
            const int count = payload[kIccLeadSize + 1];
            // One chunk with a number out of range, a differing count or a repeated number spoils
            // the whole profile, since the flag cannot become true again. The test for a repeat
            // must come before the chunk is stored below, as storing creates the key.
            iccConsistent = iccConsistent && number >= 1 && number <= count &&
                            (iccCount == 0 || iccCount == count) && !iccChunks.count(number);
            iccCount = count;
            iccChunks[number].assign(payload + kIccLeadSize + 2, payload + length);
        }
        return true;
    });
    metadata.icc = joinIccChunks(iccChunks, iccCount, iccConsistent);
    return metadata;
}

// Returns the block without its lead, the same form as PictureMetadata::exif, or empty when
// libexif cannot allocate or save it.
std::vector<uint8_t> exifForWrittenPicture(const std::vector<uint8_t>& exif,
                                           ImageOrientation orientation, int width, int height) {
    std::unique_ptr<ExifMem, ExifMemDeleter> mem(exif_mem_new_default());
    if (!mem) {
        return {};
    }
    std::unique_ptr<ExifData, ExifDataDeleter> data(exif_data_new_mem(mem.get()));
    if (!data) {
        return {};
    }
    // Tags are kept, unknown ones and the maker's notes included (libexif adds the few a block
    // must have when they are missing).
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_set_option(data.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    if (!exif.empty()) {
        // libexif looks for the lead that readJpegMetadata() cut off. Unknown tags are dropped
        // during loading, which is why the options are set before this point.
        std::vector<uint8_t> withLead(kExifLead, kExifLead + kExifLeadSize);
        withLead.insert(withLead.end(), exif.begin(), exif.end());
        exif_data_load_data(data.get(), withLead.data(), static_cast<unsigned>(withLead.size()));
    } else {
        // Without a source block there is no byte order to take over, so one is chosen.
        exif_data_set_byte_order(data.get(), EXIF_BYTE_ORDER_INTEL);
    }
    // The thumbnail shows the original, not this picture.
    if (data->data) {
        // Freed through the allocator it came from, and cleared so that neither saving nor the
        // deleter touches it again.
        exif_mem_free(mem.get(), data->data);
        data->data = nullptr;
        data->size = 0;
    }
    ExifContent* thumbnailDirectory = data->ifd[EXIF_IFD_1];
    // The later entries move down on each removal, so index 0 is the next one until the directory
    // is empty.
    while (thumbnailDirectory->count > 0) {
        exif_content_remove_entry(thumbnailDirectory, thumbnailDirectory->entries[0]);
    }

    // Read only after loading, because the loaded block decides it and the numbers put in below
    // must match.
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    ExifContent* main = data->ifd[EXIF_IFD_0];
    putShort(mem.get(), main, EXIF_TAG_ORIENTATION, order, exifFromImageOrientation(orientation));
    const std::string software = std::string("Nembrix ") + nembrixVersion();
    // The count of an ASCII entry includes the terminating zero, hence the + 1.
    putEntry(mem.get(), main, EXIF_TAG_SOFTWARE, EXIF_FORMAT_ASCII, software.size() + 1,
             software.c_str(), static_cast<unsigned>(software.size() + 1));
    ExifContent* camera = data->ifd[EXIF_IFD_EXIF];
    // If either size tag is there, both are written so that the pair fits the new pixels; if
    // neither is, none is added.
    if (exif_content_get_entry(camera, EXIF_TAG_PIXEL_X_DIMENSION) ||
        exif_content_get_entry(camera, EXIF_TAG_PIXEL_Y_DIMENSION)) {
        putLong(mem.get(), camera, EXIF_TAG_PIXEL_X_DIMENSION, order, width);
        putLong(mem.get(), camera, EXIF_TAG_PIXEL_Y_DIMENSION, order, height);
    }

    unsigned char* saved = nullptr;
    unsigned int savedSize = 0;
    exif_data_save_data(data.get(), &saved, &savedSize);
    // The caller owns the saved buffer. It comes from libexif's default allocator, which uses the
    // C heap, so free() is the right match, and taking it here covers the early return too.
    std::unique_ptr<unsigned char, void (*)(void*)> owned(saved, &std::free);
    if (!saved || savedSize <= kExifLeadSize) {
        return {};
    }
    return std::vector<uint8_t>(saved + kExifLeadSize, saved + savedSize);
}

// The order is EXIF, XMP, then the profile chunks. A part that cannot be stored does not stop the
// others from being written.
std::vector<uint8_t> jpegMetadataSegments(const PictureMetadata& metadata,
                                          ImageOrientation orientation, int width, int height) {
    std::vector<uint8_t> segments;
    auto exif = exifForWrittenPicture(metadata.exif, orientation, width, height);
    // Measured after the rebuild, which can change the size; up to 65533 - 6 = 65527 bytes fit.
    if (exif.size() + kExifLeadSize > kMaxSegmentPayload) {
        ESLog("The EXIF block (%zu bytes) is too large for a JPEG; keeping only the orientation",
              exif.size());
        exif = exifForWrittenPicture({}, orientation, width, height);
    }
    if (!exif.empty()) {
        appendSegment(segments, kApp1, kExifLead, kExifLeadSize, exif.data(), exif.size());
    }
    if (!metadata.xmp.empty()) {
        // Room for the packet is 65533 - 29 = 65504 bytes.
        if (metadata.xmp.size() + kXmpLeadSize > kMaxSegmentPayload) {
            ESLog("The XMP packet (%zu bytes) is too large for a JPEG; left out",
                  metadata.xmp.size());
        } else {
            appendSegment(segments, kApp1, kXmpLead, kXmpLeadSize,
                          reinterpret_cast<const uint8_t*>(metadata.xmp.data()),
                          metadata.xmp.size());
        }
    }
    // Rounds up: 65519 bytes need one chunk and 65520 need two, while an empty profile gives 0 and
    // the loop below writes nothing.
    const size_t chunks = (metadata.icc.size() + kMaxIccChunk - 1) / kMaxIccChunk;
    // Number and count have one byte each, which limits a profile to 255 * 65519 = 16707345 bytes.
    // The segments built so far are still returned.
    if (chunks > 255) {
        ESLog("The colour profile (%zu bytes) is too large for a JPEG; left out",
              metadata.icc.size());
        return segments;
    }
    for (size_t i = 0; i < chunks; ++i) {
        const size_t from = i * kMaxIccChunk;
        const size_t length = std::min(kMaxIccChunk, metadata.icc.size() - from);
        std::array<uint8_t, kIccLeadSize + 2> lead{};
        std::memcpy(lead.data(), kIccLead, kIccLeadSize);
        // Numbers start at 1, as joinIccChunks() expects: a profile of 100000 bytes becomes chunk
        // 1 of 2 with 65519 bytes and chunk 2 of 2 with 34481.
        lead[kIccLeadSize] = static_cast<uint8_t>(i + 1);
        lead[kIccLeadSize + 1] = static_cast<uint8_t>(chunks);
        appendSegment(segments, kApp2, lead.data(), lead.size(), metadata.icc.data() + from,
                      length);
    }
    return segments;
}

}  // namespace nembrix
