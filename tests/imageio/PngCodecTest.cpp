/*
 * Checks reading and writing of PNG data against two independent sources: files made by OpenCV and
 * files made directly with libpng for layouts OpenCV does not write. Reading must reduce the
 * layouts tried here to 8-bit grey or red-green-blue-alpha, and failed reads must leave one log
 * line. Writing must give the same bytes as OpenCV's encoder. Matrices passed to OpenCV are
 * blue-green-red, those passed to or from the codec are red-green-blue, so expected values swap
 * the first and third channel.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "imageio/PngCodec.h"
#include "test_support/TempDir.h"

using namespace nembrix;

namespace {

// A PNG in a layout neither our writer nor OpenCV's makes (palette, grey with alpha, low bit
// depths, interlacing), written with libpng. `rows` holds the packed rows as the file stores them.
struct RawPng {
    // The test tables fill this struct by position, so the order of the fields matters; a new
    // field belongs at the end, with a default.
    int width, height, colourType, bitDepth;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette = {};
    // One alpha for each palette entry, in palette order; left empty, the file gets no
    // transparency chunk.
    std::vector<uint8_t> paletteAlpha = {};
    // Only the gray member is looked at, and 0 means no transparent value, so black can't be asked
    // for as the transparent grey.
    png_color_16 transparentGrey = {};
    bool interlaced = false;
};

// Returns the encoded file as bytes, or an empty result when libpng reports an error.
Bytes encodeRaw(const RawPng& raw) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    for (const auto& row : raw.rows) {
        // libpng takes non-const row pointers, hence the cast. They point into raw.rows, which
        // must stay unchanged until the image is written.
        rows.push_back(const_cast<png_bytep>(row.data()));
    }
    // libpng reports errors by jumping back here with a non-zero value, which leads to the else
    // branch. The containers are created before this point so that the jump skips none of their
    // destructors.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, size_t size) {
                auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
                bytes->insert(bytes->end(), data, data + size);
            },
            nullptr);
        // The header comes first: it fixes the colour type and bit depth by which the palette and
        // transparency set below are judged.
        png_set_IHDR(png, info, raw.width, raw.height, raw.bitDepth, raw.colourType,
                     raw.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!raw.palette.empty()) {
            png_set_PLTE(png, info, raw.palette.data(), int(raw.palette.size()));
        }
        if (!raw.paletteAlpha.empty()) {
            png_set_tRNS(png, info, raw.paletteAlpha.data(), int(raw.paletteAlpha.size()), nullptr);
        } else if (raw.colourType == PNG_COLOR_TYPE_GRAY && raw.transparentGrey.gray != 0) {
            png_set_tRNS(png, info, nullptr, 1, &raw.transparentGrey);
        }
        // Palette and transparency must be set by now, since this call writes the chunks that
        // precede the pixels. png_write_image then runs all interlace passes itself.
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, info);
    } else {
        // Drops what was written before the error, so that no partial file is returned.
        out.clear();
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

TEST(PngCodec, ColourComesOutInRedGreenBlueAlphaOrder) {
    TempDir dir;
    // OpenCV writes blue-green-red: pure red is (0, 0, 255) there.
    cv::Mat bgra(2, 2, CV_8UC4, cv::Scalar(0, 0, 255, 128));
    ASSERT_TRUE(cv::imwrite(dir.path("red.png"), bgra));
    cv::Mat bgr(2, 2, CV_8UC3, cv::Scalar(255, 0, 0));
    ASSERT_TRUE(cv::imwrite(dir.path("blue.png"), bgr));

    // Blue-green-red-alpha (0, 0, 255, 128) must be read as (255, 0, 0, 128). The second file has
    // no alpha, and reading adds 255.
    const auto red = readPngFile(dir.path("red.png"));
    ASSERT_TRUE(red);
    EXPECT_TRUE(red->hasAlpha());
    EXPECT_EQ(red->pixels().at<cv::Vec4b>(1, 1), cv::Vec4b(255, 0, 0, 128));
    const auto blue = readPictureFile(dir.path("blue.png"));
    ASSERT_TRUE(blue);
    EXPECT_EQ(blue->pixels().at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 255, 255));
}

TEST(PngCodec, SixteenBitValuesAreRoundedToEightBits) {
    TempDir dir;
    // 256 x 256 pixels hold each 16-bit value once: value v sits in row v / 256, column v % 256.
    cv::Mat every(256, 256, CV_16UC1);
    for (int v = 0; v < 65536; ++v) {
        every.at<uint16_t>(v / 256, v % 256) = uint16_t(v);
    }
    ASSERT_TRUE(cv::imwrite(dir.path("grey16.png"), every));
    const auto grey = readPngFile(dir.path("grey16.png"));
    ASSERT_TRUE(grey);
    ASSERT_TRUE(grey->isGrey());
    for (int v = 0; v < 65536; ++v) {
        // 65535 / 257 is exactly 255, so the full range maps onto 0 to 255. Value 128 gives 0.498
        // and becomes 0, 129 gives 0.502 and becomes 1; just taking the upper byte would give 0
        // for both.
        ASSERT_EQ(grey->pixels().at<uchar>(v / 256, v % 256), cvRound(v / 257.0)) << v;
    }
    // Blue 1000 / 257 = 3.89 becomes 4, green 30000 / 257 = 116.7 becomes 117, and alpha 128
    // becomes 0.
    cv::Mat bgra16(1, 1, CV_16UC4, cv::Scalar(1000, 30000, 65535, 128));
    ASSERT_TRUE(cv::imwrite(dir.path("colour16.png"), bgra16));
    const auto colour = readPngFile(dir.path("colour16.png"));
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->pixels().at<cv::Vec4b>(0, 0), cv::Vec4b(255, 117, 4, 0));
}

TEST(PngCodec, EveryLayoutComesOutAsGreyOrRedGreenBlueAlpha) {
    const png_color red{255, 0, 0}, blue{0, 0, 255};
    // Low bit depths pack pixels from the high bits down: 0x40 at two bits is index 1, then 0, so
    // blue comes before red; 0x80 at one bit is 1, then 0, stretched to 255 and 0. In the
    // transparent palette, index 1 takes the second alpha, 40.
    struct Case {
        const char* name;
        RawPng raw;
        int channels;
        std::vector<uint8_t> firstPixels;  // the first two pixels, channel by channel
    } cases[] = {
        {"palette",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}}, {red, blue}},
         4,
         {255, 0, 0, 255, 0, 0, 255, 255}},
        {"palette with transparency",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{1, 0}}, {red, blue}, {255, 40}},
         4,
         {0, 0, 255, 40, 255, 0, 0, 255}},
        {"two-bit palette",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 2, {{0x40}}, {red, blue}},
         4,
         {0, 0, 255, 255, 255, 0, 0, 255}},
        {"grey with alpha",
         {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{10, 20, 30, 40}}},
         4,
         {10, 10, 10, 20, 30, 30, 30, 40}},
        {"one-bit grey", {2, 1, PNG_COLOR_TYPE_GRAY, 1, {{0x80}}}, 1, {255, 0}},
        // A transparent grey value is ignored: grey pictures have no alpha.
        {"grey with a transparent value",
         {2, 1, PNG_COLOR_TYPE_GRAY, 8, {{7, 9}}, {}, {}, png_color_16{0, 0, 0, 0, 7}},
         1,
         {7, 9}},
        {"red-green-blue",
         {2, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}}},
         4,
         {1, 2, 3, 255, 4, 5, 6, 255}},
    };
    for (const auto& c : cases) {
        const auto picture = decodePng(encodeRaw(c.raw), c.name);
        ASSERT_TRUE(picture) << c.name;
        // A hard stop here keeps the raw read below inside the row: two pixels times the channel
        // count is exactly the length of firstPixels.
        ASSERT_EQ(picture->pixels().channels(), c.channels) << c.name;
        const uchar* first = picture->pixels().ptr<uchar>(0);
        EXPECT_EQ(std::vector<uint8_t>(first, first + c.firstPixels.size()), c.firstPixels)
            << c.name;
        // Four channels count as having alpha even when the file had none and each value is 255.
        EXPECT_EQ(picture->hasAlpha(), c.channels == 4) << c.name;
    }
}

TEST(PngCodec, InterlacedFilesComeOutWhole) {
    RawPng raw{9, 9, PNG_COLOR_TYPE_GRAY, 8, {}};
    // The values 0 to 80 are all different, so a misplaced pixel shows. Nine is one more than the
    // 8 x 8 interlace pattern, so the last row and column fall into an incomplete block.
    cv::Mat expected(9, 9, CV_8UC1);
    for (int y = 0; y < 9; ++y) {
        raw.rows.emplace_back();
        for (int x = 0; x < 9; ++x) {
            raw.rows.back().push_back(uint8_t(y * 9 + x));
            expected.at<uchar>(y, x) = uchar(y * 9 + x);
        }
    }
    raw.interlaced = true;
    const auto picture = decodePng(encodeRaw(raw), "interlaced");
    ASSERT_TRUE(picture);
    EXPECT_EQ(cv::norm(picture->pixels(), expected, cv::NORM_INF), 0.0);
}

// Masks written before the writer moved to libpng must come out byte for byte the same, so a
// stored set's files do not change with the program: the reference is OpenCV's encoder.
TEST(PngCodec, WrittenFilesMatchTheEarlierWriterByteForByte) {
    TempDir dir;
    cv::Mat mask(300, 401, CV_8UC1, cv::Scalar(0));
    cv::circle(mask, {200, 150}, 90, cv::Scalar(255), -1, cv::LINE_AA);
    cv::GaussianBlur(mask, mask, {31, 31}, 0);
    cv::Mat noise(120, 77, CV_8UC3);
    cv::randu(noise, 0, 256);
    cv::Mat rgba(64, 64, CV_8UC4);
    cv::randu(rgba, 0, 256);
    // The left half is one flat colour and the right half stays random, so the encoders meet both
    // well and badly compressible data in the same rows.
    rgba(cv::Rect(0, 0, 32, 64)).setTo(cv::Scalar(10, 200, 30, 255));
    const struct {
        const char* name;
        cv::Mat pixels;
        // The conversion that gives OpenCV its blue-green-red order, or -1 for grey, which needs
        // none.
        int fromRgb;
    } cases[] = {
        {"mask", mask, -1}, {"rgb", noise, cv::COLOR_RGB2BGR}, {"rgba", rgba, cv::COLOR_RGBA2BGRA}};
    for (const auto& c : cases) {
        const std::string path = dir.path(std::string(c.name) + ".png");
        ASSERT_TRUE(writePngFile(path, c.pixels)) << c.name;
        // This shares the memory of c.pixels, and the conversion may write into it, so the file
        // has to be written before this point.
        cv::Mat ordered = c.pixels;
        if (c.fromRgb >= 0) {
            cv::cvtColor(c.pixels, ordered, c.fromRgb);
        }
        std::vector<uint8_t> reference;
        ASSERT_TRUE(cv::imencode(".png", ordered, reference));
        EXPECT_EQ(*readFileBytes(path), reference) << c.name;
    }
}

TEST(PngCodec, WriteThenReadIsExact) {
    TempDir dir;
    // Alpha is random too, so colours multiplied by alpha on the way would not come back exact.
    cv::Mat rgba(5, 7, CV_8UC4);
    cv::randu(rgba, 0, 256);
    ASSERT_TRUE(writePngFile(dir.path("a.png"), rgba));
    const auto back = readPngFile(dir.path("a.png"));
    ASSERT_TRUE(back);
    EXPECT_EQ(cv::norm(back->pixels(), rgba, cv::NORM_INF), 0.0);

    cv::Mat grey(3, 3, CV_8UC1, cv::Scalar(9));
    ASSERT_TRUE(writePngFile(dir.path("g.png"), grey));
    const auto greyBack = readPngFile(dir.path("g.png"));
    ASSERT_TRUE(greyBack);
    EXPECT_TRUE(greyBack->isGrey());
}

TEST(PngCodec, BadFilesGiveNoPictureAndALogLine) {
    TempDir dir;
    ASSERT_TRUE(writeFileAtomically(dir.path("junk.png"), std::string("not a png at all")));
    cv::Mat ok(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    ASSERT_TRUE(writePngFile(dir.path("cut.png"), ok));
    auto bytes = *readFileBytes(dir.path("cut.png"));
    // The signature (8 bytes) and the header chunk (25 bytes) survive the cut; the pixel data does
    // not.
    bytes.resize(40);
    ASSERT_TRUE(writeFileAtomically(dir.path("cut.png"), bytes));
    // Damaged data in the middle of the pixels (the checksum of the data chunk no longer fits)
    // and a file cut after its pixel data (no end chunk) give no picture either.
    cv::Mat larger(40, 40, CV_8UC3);
    // Random pixels hardly compress, so the middle byte of the file lies well inside the pixel
    // data.
    cv::randu(larger, 0, 256);
    ASSERT_TRUE(writePngFile(dir.path("whole.png"), larger));
    const Bytes whole = *readFileBytes(dir.path("whole.png"));
    Bytes damaged = whole;
    // An exclusive or with a non-zero value is certain to change the byte.
    damaged[damaged.size() / 2] ^= 0x55;
    ASSERT_TRUE(writeFileAtomically(dir.path("damaged.png"), damaged));
    // The end chunk is 12 bytes long: length, type and checksum of four bytes each, with no data.
    ASSERT_TRUE(writeFileAtomically(dir.path("noend.png"), Bytes(whole.begin(), whole.end() - 12)));
    for (const char* name : {"missing.png", "junk.png", "cut.png", "damaged.png", "noend.png"}) {
        // A new capture for each file, so that the count of one belongs to this file alone.
        ScopedLogCapture capture;
        EXPECT_FALSE(readPngFile(dir.path(name))) << name;
        EXPECT_EQ(capture.lines().size(), 1u) << name;
    }
    ScopedLogCapture capture;
    EXPECT_FALSE(readPngFile(dir.path("cut.png"), 15)) << "16 pixels over a limit of 15";
}
