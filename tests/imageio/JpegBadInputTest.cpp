#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <turbojpeg.h>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "imageio/JpegCodec.h"
#include "imageio/JpegMarkers.h"
#include "test_support/Pictures.h"
#include "test_support/TempDir.h"

using namespace nembrix;

namespace {

Bytes goodJpeg(ImageOrientation orientation = ImageOrientationUp) {
    return encodeJpeg(makeTestCard(32, 24), orientation);
}

// Overwrites the frame size in the start-of-frame segment.
Bytes withFrameSize(Bytes bytes, uint16_t width, uint16_t height) {
    forEachJpegSegment(bytes.data(), bytes.size(), [&](const JpegSegment& segment) {
        if (segment.marker == 0xC0 || segment.marker == 0xC2) {
            uint8_t* frame = bytes.data() + segment.payloadOffset;
            frame[1] = height >> 8;
            frame[2] = height & 0xFF;
            frame[3] = width >> 8;
            frame[4] = width & 0xFF;
            return false;
        }
        return true;
    });
    return bytes;
}

// The orientation entry of IFD0, little-endian: tag 0x0112, type SHORT, count 1.
size_t orientationValueOffset(const Bytes& bytes) {
    const uint8_t entry[] = {0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00};
    const auto it = std::search(bytes.begin(), bytes.end(), std::begin(entry), std::end(entry));
    return it == bytes.end() ? 0 : static_cast<size_t>(it - bytes.begin()) + sizeof(entry);
}

struct BadFile {
    const char* name;
    std::function<Bytes()> make;  // nullptr content means "no file at all"
    const char* logFragment;
};

}  // namespace

TEST(JpegBadInput, EachGivesNoPictureAndOneLogLine) {
    const BadFile cases[] = {
        {"missing", nullptr, "missing or unreadable"},
        {"empty", [] { return Bytes{}; }, "empty"},
        {"text",
         [] {
             return Bytes{'h', 'e', 'l', 'l', 'o'};
         },
         "not a JPEG"},
        {"png-signature", [] { return Bytes{0x89, 'P', 'N', 'G', 0, 0, 0, 0}; }, "not a JPEG"},
        {"truncated",
         [] {
             auto b = goodJpeg();
             b.resize(b.size() * 2 / 3);
             return b;
         },
         "Can't read"},
        {"header-only",
         [] {
             auto b = goodJpeg();
             b.resize(200);
             return b;
         },
         "Can't read"},
        {"bomb", [] { return withFrameSize(goodJpeg(), 60000, 60000); }, "limit"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.path(std::string(c.name) + ".jpg");
        if (c.make) {
            ASSERT_TRUE(writeFileAtomically(path, c.make()));
        }
        ScopedLogCapture capture;
        EXPECT_FALSE(readJpegFile(path)) << c.name;
        ASSERT_EQ(capture.lines().size(), 1u) << c.name;
        EXPECT_NE(capture.lines()[0].find(c.logFragment), std::string::npos)
            << c.name << ": " << capture.lines()[0];
        EXPECT_NE(capture.lines()[0].find(path), std::string::npos) << c.name;
    }
}

TEST(JpegBadInput, PixelLimitIsCheckedBeforeDecoding) {
    const auto bytes = goodJpeg();  // 32x24 = 768 pixels
    ScopedLogCapture capture;
    EXPECT_FALSE(decodeJpeg(bytes.data(), bytes.size(), "small limit", 767));
    EXPECT_TRUE(decodeJpeg(bytes.data(), bytes.size(), "exact limit", 768));
}

TEST(JpegBadInput, OrientationOutsideRangeIsTakenAsUp) {
    for (uint16_t value : {0, 9, 0xFFFF}) {
        auto bytes = goodJpeg(ImageOrientationRight);
        const size_t at = orientationValueOffset(bytes);
        ASSERT_NE(at, 0u);
        bytes[at] = value & 0xFF;
        bytes[at + 1] = value >> 8;
        ScopedLogCapture capture;
        const auto picture = decodeJpeg(bytes.data(), bytes.size(), "odd tag");
        ASSERT_TRUE(picture) << value;
        EXPECT_EQ(picture->imageOrientation(), ImageOrientationUp);
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_NE(capture.lines()[0].find("outside 1..8"), std::string::npos);
    }
}

TEST(JpegBadInput, CorruptExifBlockIsTakenAsUp) {
    auto bytes = goodJpeg(ImageOrientationLeft);
    const auto exif = findExifSegment(bytes.data(), bytes.size());
    ASSERT_TRUE(exif);
    // Spoil the TIFF byte-order mark right after "Exif\0\0".
    bytes[exif->payloadOffset + 6] = 'X';
    bytes[exif->payloadOffset + 7] = 'Y';
    ScopedLogCapture capture;
    const auto picture = decodeJpeg(bytes.data(), bytes.size(), "corrupt exif");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->imageOrientation(), ImageOrientationUp);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_NE(capture.lines()[0].find("corrupt EXIF"), std::string::npos) << capture.lines()[0];
}

TEST(JpegBadInput, PictureWithoutExifIsUpAndSilent) {
    auto bytes = goodJpeg(ImageOrientationDown);
    const auto exif = findExifSegment(bytes.data(), bytes.size());
    ASSERT_TRUE(exif);
    // Remove the whole APP1 segment (marker and length included).
    bytes.erase(bytes.begin() + static_cast<long>(exif->payloadOffset) - 4,
                bytes.begin() + static_cast<long>(exif->payloadOffset + exif->payloadSize));
    ScopedLogCapture capture;
    const auto picture = decodeJpeg(bytes.data(), bytes.size(), "plain");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->imageOrientation(), ImageOrientationUp);
    EXPECT_TRUE(capture.lines().empty());
}

namespace {

// A progressive JPEG as TurboJPEG writes it (10 scans for colour).
Bytes progressiveJpeg() {
    const cv::Mat card = makeTestCard(64, 48);
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int result =
        tjCompress2(handle, card.data, card.cols, static_cast<int>(card.step[0]), card.rows,
                    TJPF_RGBX, &buffer, &size, TJSAMP_444, 90, TJFLAG_PROGRESSIVE);
    Bytes bytes;
    if (result == 0) {
        bytes.assign(buffer, buffer + size);
    }
    tjFree(buffer);
    tjDestroy(handle);
    return bytes;
}

// The file with its last scan (start-of-scan segment and data) repeated `copies` more times.
Bytes withLastScanRepeated(const Bytes& jpeg, int copies) {
    size_t lastScan = 0;
    for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            lastScan = i;
        }
    }
    const size_t end = jpeg.size() - 2;  // the end-of-image marker
    Bytes result(jpeg.begin(), jpeg.begin() + end);
    for (int i = 0; i < copies; ++i) {
        result.insert(result.end(), jpeg.begin() + lastScan, jpeg.begin() + end);
    }
    result.insert(result.end(), jpeg.begin() + end, jpeg.end());
    return result;
}

}  // namespace

TEST(JpegBadInput, ScansAreCountedPastStuffedBytesAndRestarts) {
    const Bytes baseline = goodJpeg();
    EXPECT_EQ(countJpegScans(baseline.data(), baseline.size()), 1u);
    const Bytes progressive = progressiveJpeg();
    ASSERT_FALSE(progressive.empty());
    EXPECT_EQ(countJpegScans(progressive.data(), progressive.size()), 10u);
    // Start of image, two scans whose data holds a stuffed 0xFF, a restart and fill bytes, a
    // comment between them, end of image; then bytes after the end that are not counted.
    const Bytes crafted{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x03, 0x01, 0x12, 0xFF, 0x00, 0x34,
                        0xFF, 0xD3, 0x56, 0xFF, 0xFF, 0xFE, 0x00, 0x03, 0x41, 0xFF, 0xDA,
                        0x00, 0x02, 0x78, 0xFF, 0xD9, 0xFF, 0xDA, 0x00, 0x02};
    EXPECT_EQ(countJpegScans(crafted.data(), crafted.size()), 2u);
    // A scan length running past the end stops the count.
    const Bytes cut{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x03, 0x01, 0xFF, 0xDA, 0x40, 0x00};
    EXPECT_EQ(countJpegScans(cut.data(), cut.size()), 1u);
}

// Each scan of a progressive file walks every block again: a file of many scans is refused
// before any decoding, one of the usual 10 decodes.
TEST(JpegBadInput, ProgressiveFileOfTooManyScansIsRefused) {
    const Bytes progressive = progressiveJpeg();
    ASSERT_FALSE(progressive.empty());
    {
        ScopedLogCapture log;
        EXPECT_TRUE(decodeJpeg(progressive.data(), progressive.size(), "ten scans"));
    }
    const Bytes many = withLastScanRepeated(progressive, 91);
    ASSERT_EQ(countJpegScans(many.data(), many.size()), 101u);
    ScopedLogCapture log;
    EXPECT_FALSE(decodeJpeg(many.data(), many.size(), "many scans"));
    EXPECT_TRUE(log.contains("101 scans is more than the limit of 100")) << log.lines().size();
    // At the limit the count lets the file through to the decoder (which may still refuse a
    // repeated scan for its own reasons).
    const Bytes hundred = withLastScanRepeated(progressive, 90);
    log.clear();
    decodeJpeg(hundred.data(), hundred.size(), "a hundred scans");
    EXPECT_FALSE(log.contains("scans is more than the limit"));
}
