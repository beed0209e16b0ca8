// A photographer's pictures through every command that writes a photo: the first picture's
// camera, date, place, author, XMP and colour profile arrive in the result; --strip leaves them
// out; the output's kind, quality and destination are the user's choice.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/CliRunner.h"
#include "cli/ScenePictures.h"
#include "common/AtomicFile.h"
#include "imageio/JpegCodec.h"
#include "imageio/PngCodec.h"
#include "test_support/TaggedMetadata.h"

namespace nembrix {
namespace {

using test::ExifTags;

class Metadata : public ::testing::Test {
  protected:
    // A scene of three pictures tagged "Right" as a camera held upright tags them; picture 1
    // carries the camera's metadata, picture 2 another author's, the background none.
    void SetUp() override {
        const SyntheticScene scene = makeSyntheticScene({240, 180});
        camera = test::cameraMetadata(ImageOrientationRight);
        PictureMetadata other;
        other.xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">someone else</x:xmpmeta>";
        ASSERT_TRUE(
            writeJpegFile(dir.path("1.jpg"), scene.picture1, ImageOrientationRight, 92, &camera));
        ASSERT_TRUE(
            writeJpegFile(dir.path("2.jpg"), scene.picture2, ImageOrientationRight, 92, &other));
        ASSERT_TRUE(
            writeJpegFile(dir.path("back.jpg"), scene.background, ImageOrientationRight, 92));
    }

    std::vector<std::string> compose(const std::string& out) const {
        return {"compose", dir.path("1.jpg"), dir.path("2.jpg"), dir.path("back.jpg"), "-o", out};
    }

    // The metadata of a written JPEG or PNG, read back by the library's readers.
    static std::shared_ptr<const PictureMetadata> metadataOf(const std::string& path) {
        const auto picture = readPictureFile(path);
        return picture ? picture->metadata() : nullptr;
    }

    void expectCameraMetadata(const std::string& path, ImageOrientation orientation) const {
        SCOPED_TRACE(path);
        const auto metadata = metadataOf(path);
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->icc, camera.icc);
        EXPECT_EQ(metadata->xmp, camera.xmp);
        const ExifTags tags(metadata->exif);
        EXPECT_EQ(tags.text(EXIF_IFD_0, EXIF_TAG_MAKE), test::kCameraMake);
        EXPECT_EQ(tags.text(EXIF_IFD_0, EXIF_TAG_MODEL), test::kCameraModel);
        EXPECT_EQ(tags.text(EXIF_IFD_0, EXIF_TAG_ARTIST), test::kArtist);
        EXPECT_EQ(tags.text(EXIF_IFD_0, EXIF_TAG_COPYRIGHT), test::kCopyright);
        EXPECT_EQ(tags.text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL), test::kTakenAt);
        EXPECT_EQ(tags.text(EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE)),
                  "59, 19, 46");
        EXPECT_EQ(tags.number(EXIF_IFD_0, EXIF_TAG_ORIENTATION),
                  exifFromImageOrientation(orientation));
        EXPECT_EQ(tags.text(EXIF_IFD_0, EXIF_TAG_SOFTWARE).value_or("").rfind("Nembrix ", 0), 0u);
        EXPECT_EQ(tags.thumbnailBytes(), 0u);
    }

    TempDir dir;
    PictureMetadata camera;
};

TEST_F(Metadata, ComposedPhotosCarryTheFirstPicturesTagsAndProfile) {
    // A JPEG keeps the tag "Right" for its stored pixels; a PNG is turned upright and says "Up".
    const struct {
        const char* name;
        ImageOrientation orientation;
    } outputs[] = {{"out.jpg", ImageOrientationRight}, {"out.png", ImageOrientationUp}};
    for (const auto& output : outputs) {
        const auto outcome = runNembrix(dir, compose(dir.path(output.name)));
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
        expectCameraMetadata(dir.path(output.name), output.orientation);
    }
}

TEST_F(Metadata, EffectReencodeAndTheStoredSetCarryItToo) {
    ASSERT_EQ(
        runNembrix(dir, {"effect", "ColorInvertEffect", dir.path("1.jpg"), dir.path("effect.jpg")})
            .exitCode,
        0);
    expectCameraMetadata(dir.path("effect.jpg"), ImageOrientationRight);
    ASSERT_EQ(runNembrix(dir, {"reencode", dir.path("1.jpg"), dir.path("again.png")}).exitCode, 0);
    expectCameraMetadata(dir.path("again.png"), ImageOrientationUp);
    // A set stored as the application stores it, then exported.
    const std::string home = dir.path("home");
    const auto added = runNembrix(dir, {"--home", home, "gallery", "add", dir.path("1.jpg"),
                                        dir.path("2.jpg"), dir.path("back.jpg")});
    ASSERT_EQ(added.exitCode, 0) << added.errors;
    const auto exported =
        runNembrix(dir, {"--home", home, "gallery", "export", "0", dir.path("export.jpg")});
    ASSERT_EQ(exported.exitCode, 0) << exported.errors;
    expectCameraMetadata(dir.path("export.jpg"), ImageOrientationUp);
}

TEST_F(Metadata, StripLeavesEverythingOutButTheOrientation) {
    for (const char* name : {"stripped.jpg", "stripped.png"}) {
        auto words = compose(dir.path(name));
        words.push_back("--strip");
        ASSERT_EQ(runNembrix(dir, words).exitCode, 0);
        const auto metadata = metadataOf(dir.path(name));
        if (metadata) {
            EXPECT_TRUE(metadata->icc.empty()) << name;
            EXPECT_TRUE(metadata->xmp.empty()) << name;
            EXPECT_FALSE(ExifTags(metadata->exif).text(EXIF_IFD_0, EXIF_TAG_MAKE)) << name;
        }
    }
    const auto jpeg = readJpegFile(dir.path("stripped.jpg"));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->imageOrientation(), ImageOrientationRight);
}

TEST_F(Metadata, QualityFormatAndStandardOutputAreTheUsersChoice) {
    // The default quality is lower than the old fixed 100, so the photo is smaller.
    auto best = compose(dir.path("q100.jpg"));
    best.insert(best.end(), {"--quality", "100"});
    ASSERT_EQ(runNembrix(dir, best).exitCode, 0);
    ASSERT_EQ(runNembrix(dir, compose(dir.path("default.jpg"))).exitCode, 0);
    EXPECT_LT(std::filesystem::file_size(dir.path("default.jpg")),
              std::filesystem::file_size(dir.path("q100.jpg")));

    // TIFF and WebP by their endings; the same photo on standard output with --format.
    for (const char* name : {"out.tif", "out.webp"}) {
        const auto outcome = runNembrix(dir, compose(dir.path(name)));
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
        EXPECT_GT(std::filesystem::file_size(dir.path(name)), 1000u) << name;
    }
    auto piped = compose("-");
    piped.insert(piped.end(), {"--format", "png"});
    const auto outcome = runNembrix(dir, piped);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const Bytes bytes(outcome.output.begin(), outcome.output.end());
    const auto picture = decodePng(bytes, "stdout");
    ASSERT_TRUE(picture);
    EXPECT_NE(outcome.errors.find("-: "), std::string::npos) << outcome.errors;
}

}  // namespace
}  // namespace nembrix
