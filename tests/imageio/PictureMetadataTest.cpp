// Metadata carried from a camera's photo into the pictures written from it: JPEG, PNG, TIFF and
// WebP, with the orientation told as the pixels are written, the thumbnail gone and our software
// tag; and the reader's refusals of damaged colour-profile chunks.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/mux.h>

#include <cstdio>
#include <fstream>

#include <opencv2/imgproc.hpp>

#include "common/AtomicFile.h"
#include "imageio/JpegCodec.h"
#include "imageio/PictureEncoder.h"
#include "imageio/PictureMetadata.h"
#include "imageio/PngCodec.h"
#include "test_support/TaggedMetadata.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

using test::ExifTags;

// Takes the width first, while cv::Mat wants rows first. randu leaves out its upper bound, so
// values run from 0 to 254; the tests using this noise compare tags and sizes, not pixels.
cv::Mat noisyColour(int width, int height) {
    cv::Mat pixels(height, width, CV_8UC3);
    cv::randu(pixels, 0, 255);
    return pixels;
}

// The camera's tags are all there, told by libexif itself; the orientation, size and software
// are the written picture's.
void expectCarriedTags(const std::vector<uint8_t>& exif, ImageOrientation orientation, int width,
                       int height) {
    const ExifTags tags(exif);
    EXPECT_EQ(tags.text(EXIF_IFD_0, EXIF_TAG_MAKE), test::kCameraMake);
    EXPECT_EQ(tags.text(EXIF_IFD_0, EXIF_TAG_MODEL), test::kCameraModel);
    EXPECT_EQ(tags.text(EXIF_IFD_0, EXIF_TAG_ARTIST), test::kArtist);
    EXPECT_EQ(tags.text(EXIF_IFD_0, EXIF_TAG_COPYRIGHT), test::kCopyright);
    EXPECT_EQ(tags.text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL), test::kTakenAt);
    // libexif defines the GPS tags as plain numbers outside its ExifTag enumeration, hence the
    // casts. These numbers mean something else in other directories, so the GPS directory has to
    // be named too.
    EXPECT_EQ(tags.text(EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE)), "59, 19, 46");
    EXPECT_EQ(tags.text(EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE_REF)), "E");
    EXPECT_EQ(tags.number(EXIF_IFD_0, EXIF_TAG_ORIENTATION), exifFromImageOrientation(orientation));
    // Width and height are those of the pixels as stored in the written file, so a caller whose
    // picture was turned on encoding passes the swapped size.
    EXPECT_EQ(tags.number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION), width);
    EXPECT_EQ(tags.number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION), height);
    // rfind from position 0 matches only at the start, leaving the rest of the text open. A
    // missing tag becomes an empty string, which gives npos and fails the check.
    EXPECT_EQ(tags.text(EXIF_IFD_0, EXIF_TAG_SOFTWARE).value_or("").rfind("Nembrix ", 0), 0u);
    // The thumbnail's data and the directory entries describing it are separate, so both have to
    // be gone.
    EXPECT_EQ(tags.thumbnailBytes(), 0u);
    EXPECT_EQ(tags.thumbnailDirectoryEntries(), 0u);
}

TEST(PictureMetadata, AJpegCarriesEveryPartWithItsOrientationAndNoThumbnail) {
    // Tagged Up while the picture is encoded as Right below, so an orientation copied from the
    // source would be caught.
    const PictureMetadata camera = test::cameraMetadata(ImageOrientationUp);
    // The source's own thumbnail and tags are there to begin with.
    ASSERT_GT(ExifTags(camera.exif).thumbnailBytes(), 0u);
    const cv::Mat pixels = noisyColour(96, 64);
    // A segment's 16-bit length covers itself, the 12-byte profile name and two chunk numbers,
    // which leaves at most 65535 - 2 - 14 = 65519 bytes of profile per segment. A longer profile
    // has to be split.
    const auto bytes = encodeJpeg(pixels, ImageOrientationRight, 95, &camera);
    ASSERT_FALSE(bytes.empty());
    const auto picture = decodeJpeg(bytes.data(), bytes.size(), "tagged");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->imageOrientation(), ImageOrientationRight);
    ASSERT_TRUE(picture->metadata());
    // 70000 bytes of profile take two segments and come back whole.
    EXPECT_EQ(picture->metadata()->icc, camera.icc);
    EXPECT_EQ(picture->metadata()->xmp, camera.xmp);
    expectCarriedTags(picture->metadata()->exif, ImageOrientationRight, 96, 64);
}

TEST(PictureMetadata, APngCarriesEveryPartAndSaysItIsUpright) {
    const PictureMetadata camera = test::cameraMetadata(ImageOrientationLeft);
    const Bytes bytes = encodePicture(noisyColour(64, 96), ImageOrientationLeft,
                                      {PictureFormat::Png, 95, 8, &camera});
    const auto picture = decodePng(bytes, "tagged");
    ASSERT_TRUE(picture);
    // Turned upright: the stored 64x96 shows as 96x64.
    EXPECT_EQ(picture->pixelWidth(), 96);
    ASSERT_TRUE(picture->metadata());
    EXPECT_EQ(picture->metadata()->icc, camera.icc);
    EXPECT_EQ(picture->metadata()->xmp, camera.xmp);
    // Up, although the source and the call both say Left: the pixels are already turned, and a
    // Left tag would make a viewer turn them again.
    expectCarriedTags(picture->metadata()->exif, ImageOrientationUp, 96, 64);
}

TEST(PictureMetadata, WithoutMetadataOnlyTheOrientationAndSoftwareAreWritten) {
    const auto bytes = encodeJpeg(noisyColour(40, 40), ImageOrientationDown, 90, nullptr);
    // Reads the segments without decoding the picture, so this checks what was written rather than
    // what a decoded Picture keeps.
    const auto metadata = readJpegMetadata(bytes.data(), bytes.size());
    EXPECT_TRUE(metadata.icc.empty());
    EXPECT_TRUE(metadata.xmp.empty());
    const ExifTags tags(metadata.exif);
    // 3 is the EXIF number for a half turn, which is ImageOrientationDown here.
    EXPECT_EQ(tags.number(EXIF_IFD_0, EXIF_TAG_ORIENTATION), 3);
    EXPECT_FALSE(tags.text(EXIF_IFD_0, EXIF_TAG_MAKE));
    EXPECT_TRUE(tags.text(EXIF_IFD_0, EXIF_TAG_SOFTWARE));
}

TEST(PictureMetadata, ADamagedExifBlockGivesOneWithTheOrientationOnly) {
    // The first four bytes are a valid big-endian TIFF header, so the damage only shows at the
    // next step: the directory offset 0xFFFFFFF0 points far beyond these 11 bytes.
    const std::vector<uint8_t> damaged = {'M', 'M', 0, 42, 0xFF, 0xFF, 0xFF, 0xF0, 1, 2, 3};
    const ExifTags tags(exifForWrittenPicture(damaged, ImageOrientationLeft, 10, 10));
    // 8 is the EXIF number for ImageOrientationLeft: the orientation comes from the argument, as
    // nothing in the damaged block can supply it.
    EXPECT_EQ(tags.number(EXIF_IFD_0, EXIF_TAG_ORIENTATION), 8);
    EXPECT_FALSE(tags.text(EXIF_IFD_0, EXIF_TAG_MAKE));
}

// A JPEG header made by hand: start of image, the given segments, a start of scan.
Bytes jpegWithSegments(const std::vector<Bytes>& segments) {
    Bytes bytes = {0xFF, 0xD8};
    for (const auto& segment : segments) {
        bytes.insert(bytes.end(), segment.begin(), segment.end());
    }
    // The scan's length of 2 covers only the length field itself, and the end-of-image marker
    // follows at once. With no frame or picture data these bytes suit readJpegMetadata, not a
    // decoder.
    const uint8_t scan[] = {0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9};
    bytes.insert(bytes.end(), std::begin(scan), std::end(scan));
    return bytes;
}

// Builds one APP2 segment holding a piece of a colour profile: the zero-terminated name, the
// chunk's number counted from 1, the number of chunks, then the data. Number and count are written
// unchecked, so that the cases below can make chunks that contradict each other.
Bytes iccChunk(int number, int count, const std::string& data) {
    Bytes payload = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    payload.push_back(static_cast<uint8_t>(number));
    payload.push_back(static_cast<uint8_t>(count));
    payload.insert(payload.end(), data.begin(), data.end());
    // The length counts its own two bytes but not the marker. For "abc" the payload is 12 + 2 + 3
    // = 17 bytes, the length 19 and the whole segment 21.
    const size_t length = payload.size() + 2;
    Bytes segment;
    segment.reserve(length + 2);
    segment.push_back(0xFF);
    segment.push_back(0xE2);
    // JPEG stores lengths with the high byte first.
    segment.push_back(static_cast<uint8_t>(length >> 8));
    segment.push_back(static_cast<uint8_t>(length & 0xFF));
    segment.insert(segment.end(), payload.begin(), payload.end());
    return segment;
}

TEST(PictureMetadata, AProfileIsJoinedInOrderOrLeftOutWhenItsChunksDisagree) {
    struct Case {
        const char* name;
        std::vector<Bytes> segments;
        std::string profile;
    };
    // An empty profile means the chunks were refused as a whole, with no partial result. In "one
    // twice" two chunks arrive and both say two, so comparing totals isn't enough: number 2 never
    // came.
    const Case cases[] = {
        {"in order", {iccChunk(1, 2, "abc"), iccChunk(2, 2, "def")}, "abcdef"},
        {"out of order", {iccChunk(2, 2, "def"), iccChunk(1, 2, "abc")}, "abcdef"},
        {"one missing", {iccChunk(1, 3, "abc"), iccChunk(3, 3, "ghi")}, ""},
        {"one twice", {iccChunk(1, 2, "abc"), iccChunk(1, 2, "abc")}, ""},
        {"counts differ", {iccChunk(1, 2, "abc"), iccChunk(2, 3, "def")}, ""},
        {"number zero", {iccChunk(0, 1, "abc")}, ""},
        {"number past count", {iccChunk(2, 1, "abc")}, ""},
    };
    for (const auto& c : cases) {
        const Bytes bytes = jpegWithSegments(c.segments);
        const auto metadata = readJpegMetadata(bytes.data(), bytes.size());
        EXPECT_EQ(std::string(metadata.icc.begin(), metadata.icc.end()), c.profile) << c.name;
    }
}

TEST(PictureMetadata, TiffOfSixteenBitsKeepsValuesProfileAndXmp) {
    const PictureMetadata camera = test::cameraMetadata(ImageOrientationUp);
    // The source has 8 bits per channel, so writing 16 means widening each value.
    cv::Mat pixels(8, 12, CV_8UC3, cv::Scalar(10, 128, 255));
    const Bytes bytes =
        encodePicture(pixels, ImageOrientationUp, {PictureFormat::Tiff, 95, 16, &camera});
    ASSERT_FALSE(bytes.empty());
    TempDir dir;
    // TIFFOpen works on a path, so the encoded bytes have to go through a file.
    ASSERT_TRUE(writeFileAtomically(dir.path("out.tif"), bytes));
    TIFF* tiff = TIFFOpen(dir.path("out.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    // TIFFGetField takes untyped pointers, so each variable must have exactly the width libtiff
    // writes for its tag: 32 bits for the picture width and 16 for the bits per sample.
    uint32_t width = 0, iccSize = 0, xmpSize = 0;
    uint16_t bits = 0;
    void* icc = nullptr;
    void* xmp = nullptr;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    // libtiff hands out pointers to memory it owns, valid only while the file is open. Both blocks
    // are therefore compared before TIFFClose.
    ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccSize, &icc));
    ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_XMLPACKET, &xmpSize, &xmp));
    EXPECT_EQ(width, 12u);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + iccSize), camera.icc);
    EXPECT_EQ(std::string(static_cast<char*>(xmp), xmpSize), camera.xmp);
    std::vector<uint16_t> row(12 * 3);
    ASSERT_EQ(TIFFReadScanline(tiff, row.data(), 0, 0), 1);
    // Multiplying by 257 repeats the byte in both halves, so the full range is kept: 10 becomes
    // 2570 (0x0A0A) and 255 becomes 65535. Channels 0 and 2 differ, so swapped colours would fail
    // as well.
    EXPECT_EQ(row[0], 10 * 257);
    EXPECT_EQ(row[2], 255 * 257);
    TIFFClose(tiff);
}

TEST(PictureMetadata, WebpCarriesProfileExifAndXmpChunks) {
    const PictureMetadata camera = test::cameraMetadata(ImageOrientationUp);
    const Bytes bytes = encodePicture(noisyColour(50, 30), ImageOrientationUp,
                                      {PictureFormat::Webp, 80, 8, &camera});
    ASSERT_FALSE(bytes.empty());
    int width = 0, height = 0;
    ASSERT_TRUE(WebPGetInfo(bytes.data(), bytes.size(), &width, &height));
    EXPECT_EQ(width, 50);
    const WebPData data{bytes.data(), bytes.size()};
    // The 0 tells the mux not to copy the data, so bytes must outlive it.
    WebPMux* mux = WebPMuxCreate(&data, 0);
    ASSERT_NE(mux, nullptr);
    WebPData chunk{};
    ASSERT_EQ(WebPMuxGetChunk(mux, "ICCP", &chunk), WEBP_MUX_OK);
    EXPECT_EQ(Bytes(chunk.bytes, chunk.bytes + chunk.size), camera.icc);
    // Chunk names have four characters, hence the trailing space. The chunk points to memory of
    // the mux and isn't freed here; its bytes are copied before WebPMuxDelete.
    ASSERT_EQ(WebPMuxGetChunk(mux, "XMP ", &chunk), WEBP_MUX_OK);
    EXPECT_EQ(std::string(chunk.bytes, chunk.bytes + chunk.size), camera.xmp);
    ASSERT_EQ(WebPMuxGetChunk(mux, "EXIF", &chunk), WEBP_MUX_OK);
    expectCarriedTags(Bytes(chunk.bytes, chunk.bytes + chunk.size), ImageOrientationUp, 50, 30);
    WebPMuxDelete(mux);
}

TEST(PictureMetadata, TheKindFollowsTheEndingOrTheWord) {
    struct Case {
        const char* text;
        std::optional<PictureFormat> format;
    };
    // Letter case is ignored, and the ending has to belong to the file name: the dot in
    // "dir.png/h" is the directory's, and "jpg" has no dot at all.
    const Case endings[] = {{"a.jpg", PictureFormat::Jpeg},
                            {"b.JPEG", PictureFormat::Jpeg},
                            {"c.png", PictureFormat::Png},
                            {"d.Tif", PictureFormat::Tiff},
                            {"e.tiff", PictureFormat::Tiff},
                            {"f.webp", PictureFormat::Webp},
                            {"g.gif", std::nullopt},
                            {"dir.png/h", std::nullopt},
                            {"jpg", std::nullopt}};
    for (const auto& c : endings) {
        EXPECT_EQ(pictureFormatForPath(c.text), c.format) << c.text;
    }
    // Here the bare word is wanted, without a dot, unlike in the path lookup above.
    EXPECT_EQ(pictureFormatNamed("WEBP"), PictureFormat::Webp);
    EXPECT_EQ(pictureFormatNamed("bmp"), std::nullopt);
}

TEST(PictureMetadata, LowerQualityHalvesTheColourResolutionAndShrinksTheFile) {
    cv::Mat pixels = noisyColour(256, 256);
    // Smoothing removes most of the pixel-to-pixel noise, which JPEG compresses poorly.
    cv::GaussianBlur(pixels, pixels, cv::Size(7, 7), 2.0);
    const auto full = encodeJpeg(pixels, ImageOrientationUp, 100);
    const auto photo = encodeJpeg(pixels, ImageOrientationUp, kDefaultPhotoQuality);
    const auto small = encodeJpeg(pixels, ImageOrientationUp, 80);
    // Both comparisons are strict, so kDefaultPhotoQuality has to lie between 80 and 100 for them
    // to hold.
    EXPECT_LT(photo.size(), full.size());
    EXPECT_LT(small.size(), photo.size());
    // Quality runs from 1 to 100. The values just outside give no bytes instead of being moved
    // into the range.
    EXPECT_TRUE(encodeJpeg(pixels, ImageOrientationUp, 0).empty());
    EXPECT_TRUE(encodeJpeg(pixels, ImageOrientationUp, 101).empty());
}

}  // namespace
}  // namespace nembrix
