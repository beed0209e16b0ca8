/*
 * Builds picture metadata with known contents for tests and reads EXIF tags back out of a block.
 * cameraMetadata joins three parts: cameraExif fills an ExifData through the helpers in detail and
 * serialises it, the XMP packet is a constant, and wideGamutProfile writes an ICC profile byte by
 * byte. ExifTags goes the other way, parsing a block with libexif. Both directions agree that a
 * block travels without its six-byte lead: cameraExif cuts it off and ExifTags puts it back.
 */
#pragma once

// Metadata as a camera and a photographer's tools leave it: an EXIF block with camera, date,
// place, author, a thumbnail and an orientation; an XMP packet; a wide-gamut colour profile
// larger than one JPEG segment holds. And the means to read tags back with libexif itself.

#include <libexif/exif-data.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ImageOrientation.h"
#include "imageio/PictureMetadata.h"

namespace nembrix::test {

inline constexpr const char* kCameraMake = "Kestrel Optics";
inline constexpr const char* kCameraModel = "KX-20 Mark II";
inline constexpr const char* kTakenAt = "2024:06:01 17:42:05";
inline constexpr const char* kArtist = "Ada Lindqvist";
inline constexpr const char* kCopyright = "(c) 2024 Ada Lindqvist, all rights reserved";
inline constexpr const char* kXmpPacket =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:subject><rdf:Bag><rdf:li>harbour</rdf:li>"
    "</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

namespace detail {

struct ExifDataDeleter {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// The buffer comes from malloc because libexif releases it with free when the entry dies. The size
// counts the closing NUL, as EXIF ASCII values do, so "N" takes 2 bytes.
inline void putAscii(ExifData* data, ExifIfd ifd, ExifTag tag, const char* text) {
    ExifEntry* entry = exif_entry_new();
    const size_t size = std::strlen(text) + 1;
    entry->data = static_cast<unsigned char*>(std::malloc(size));
    std::memcpy(entry->data, text, size);
    entry->size = static_cast<unsigned>(size);
    entry->components = size;
    entry->format = EXIF_FORMAT_ASCII;
    entry->tag = tag;
    exif_content_add_entry(data->ifd[ifd], entry);
    // The directory took its own reference when the entry was added; this drops the one from
    // exif_entry_new and leaves the directory as owner.
    exif_entry_unref(entry);
}

// Three unsigned rationals (degrees, minutes, seconds), as GPS positions are written.
inline void putPosition(ExifData* data, ExifTag tag, unsigned degrees, unsigned minutes,
                        unsigned seconds) {
    ExifEntry* entry = exif_entry_new();
    entry->data = static_cast<unsigned char*>(std::malloc(24));
    const ExifRational parts[] = {{degrees, 1}, {minutes, 1}, {seconds, 1}};
    for (int i = 0; i < 3; ++i) {
        // A rational is a 4-byte numerator and a 4-byte denominator, so the parts start at 0, 8
        // and 16 and fill the 24 bytes.
        exif_set_rational(entry->data + 8 * i, EXIF_BYTE_ORDER_MOTOROLA, parts[i]);
    }
    entry->size = 24;
    entry->components = 3;
    entry->format = EXIF_FORMAT_RATIONAL;
    entry->tag = tag;
    exif_content_add_entry(data->ifd[EXIF_IFD_GPS], entry);
    exif_entry_unref(entry);
}

// The value is cut to 16 bits, so it must lie between 0 and 65535.
inline void putShort(ExifData* data, ExifIfd ifd, ExifTag tag, int value) {
    ExifEntry* entry = exif_entry_new();
    entry->data = static_cast<unsigned char*>(std::malloc(2));
    exif_set_short(entry->data, EXIF_BYTE_ORDER_MOTOROLA, static_cast<ExifShort>(value));
    entry->size = 2;
    entry->components = 1;
    entry->format = EXIF_FORMAT_SHORT;
    entry->tag = tag;
    exif_content_add_entry(data->ifd[ifd], entry);
    exif_entry_unref(entry);
}

}  // namespace detail

// A camera's EXIF block (without the "Exif\0\0" lead), big-endian as many cameras write it, with
// a thumbnail of `thumbnailBytes` bytes.
inline std::vector<uint8_t> cameraExif(ImageOrientation orientation, size_t thumbnailBytes = 4000) {
    std::unique_ptr<ExifData, detail::ExifDataDeleter> data(exif_data_new());
    // Must be the order in which putShort and putPosition store their numbers, or the values would
    // read back with their bytes swapped.
    exif_data_set_byte_order(data.get(), EXIF_BYTE_ORDER_MOTOROLA);
    detail::putAscii(data.get(), EXIF_IFD_0, EXIF_TAG_MAKE, kCameraMake);
    detail::putAscii(data.get(), EXIF_IFD_0, EXIF_TAG_MODEL, kCameraModel);
    detail::putAscii(data.get(), EXIF_IFD_0, EXIF_TAG_ARTIST, kArtist);
    detail::putAscii(data.get(), EXIF_IFD_0, EXIF_TAG_COPYRIGHT, kCopyright);
    detail::putAscii(data.get(), EXIF_IFD_0, EXIF_TAG_SOFTWARE, "KX-20 firmware 1.04");
    detail::putShort(data.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION,
                     exifFromImageOrientation(orientation));
    detail::putAscii(data.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, kTakenAt);
    detail::putShort(data.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, 6000);
    detail::putShort(data.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, 4000);
    // libexif defines the GPS tags as plain numbers outside the ExifTag enum, since they overlap
    // with other tags, hence the casts. The letter gives the hemisphere, as the unsigned rationals
    // cannot.
    detail::putAscii(data.get(), EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF),
                     "N");
    detail::putPosition(data.get(), static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), 59, 19, 46);
    detail::putAscii(data.get(), EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE_REF),
                     "E");
    detail::putPosition(data.get(), static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE), 18, 4, 7);
    // The thumbnail: any bytes do, nobody decodes it here.
    data->data = static_cast<unsigned char*>(std::malloc(thumbnailBytes));
    // The buffer now belongs to data, which frees it along with itself.
    std::memset(data->data, 0x5A, thumbnailBytes);
    data->size = static_cast<unsigned>(thumbnailBytes);
    unsigned char* saved = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data.get(), &saved, &size);
    // The saved bytes start with "Exif\0\0"; skipping 6 leaves the block at its TIFF header, from
    // which its inner offsets are counted.
    std::vector<uint8_t> exif(saved + 6, saved + size);
    std::free(saved);
    return exif;
}

// A wide-gamut RGB display profile of `size` bytes (a multiple of 4, at least 256): a sound
// header and one private tag filling the rest with a pattern, so every byte is checked.
inline std::vector<uint8_t> wideGamutProfile(size_t size = 70000) {
    std::vector<uint8_t> profile(size, 0);
    // ICC numbers are big-endian, highest byte first: 70000 is 0x00011170 and is stored as 00 01
    // 11 70.
    const auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            profile[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
        }
    };
    const auto putText = [&](size_t at, const char* text) { std::memcpy(&profile[at], text, 4); };
    put32(0, static_cast<uint32_t>(size));
    put32(8, 0x02100000);  // version 2.1
    putText(12, "mntr");
    putText(16, "RGB ");
    putText(20, "XYZ ");
    putText(36, "acsp");
    put32(68, 0x0000F6D6);  // D50: X 0.9642, Y 1.0, Z 0.8249
    put32(72, 0x00010000);
    put32(76, 0x0000D32D);
    put32(128, 1);  // one tag
    putText(132, "zzzz");
    // The tag's data follows the 128-byte header, the 4-byte count and one 12-byte table entry:
    // 128 + 4 + 12 = 144. At the default size it is 69856 bytes long.
    put32(136, 144);
    put32(140, static_cast<uint32_t>(size - 144));
    for (size_t i = 144; i < size; ++i) {
        // i * 7 alone would repeat every 256 bytes; the slowly growing i / 251 shifts the repeats,
        // so pieces joined in the wrong order differ. Byte 144 is 240 (1008 mod 256), byte 400 is
        // 241 (2801 mod 256).
        profile[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    return profile;
}

inline PictureMetadata cameraMetadata(ImageOrientation orientation) {
    PictureMetadata metadata;
    metadata.exif = cameraExif(orientation);
    metadata.xmp = kXmpPacket;
    metadata.icc = wideGamutProfile();
    return metadata;
}

// What libexif itself reads from an EXIF block (without lead).
class ExifTags {
  public:
    explicit ExifTags(const std::vector<uint8_t>& exif) {
        // libexif looks for this lead before it parses, so a bare block would yield no tags.
        std::vector<uint8_t> withLead = {'E', 'x', 'i', 'f', 0, 0};
        withLead.insert(withLead.end(), exif.begin(), exif.end());
        data_.reset(
            exif_data_new_from_data(withLead.data(), static_cast<unsigned>(withLead.size())));
    }
    // The tag's value as libexif shows it; nullopt when absent.
    std::optional<std::string> text(ExifIfd ifd, ExifTag tag) const {
        ExifEntry* entry = data_ ? exif_content_get_entry(data_->ifd[ifd], tag) : nullptr;
        if (!entry) {
            return std::nullopt;
        }
        if (entry->format == EXIF_FORMAT_ASCII && entry->data) {
            const auto* text = reinterpret_cast<const char*>(entry->data);
            return std::string(text, strnlen(text, entry->size));
        }
        char value[256];
        exif_entry_get_value(entry, value, sizeof(value));
        return std::string(value);
    }
    // Reads a tag stored as LONG or SHORT; nullopt when it is absent or has no data. Any other
    // format is read as a SHORT, so ask for integer tags.
    std::optional<int> number(ExifIfd ifd, ExifTag tag) const {
        ExifEntry* entry = data_ ? exif_content_get_entry(data_->ifd[ifd], tag) : nullptr;
        if (!entry || !entry->data) {
            return std::nullopt;
        }
        // Taken from the block itself, which need not be big-endian like the one cameraExif makes.
        const ExifByteOrder order = exif_data_get_byte_order(data_.get());
        return entry->format == EXIF_FORMAT_LONG
                   ? static_cast<int>(exif_get_long(entry->data, order))
                   : exif_get_short(entry->data, order);
    }
    size_t thumbnailBytes() const { return data_ ? data_->size : 0; }
    size_t thumbnailDirectoryEntries() const { return data_ ? data_->ifd[EXIF_IFD_1]->count : 0; }

  private:
    std::unique_ptr<ExifData, detail::ExifDataDeleter> data_;
};

}  // namespace nembrix::test
