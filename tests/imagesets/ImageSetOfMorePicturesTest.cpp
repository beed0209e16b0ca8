// Image sets of three to five subject pictures: captures, temporary files, the stored family of
// files, reopening, deletion and left-overs.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "imageio/JpegCodec.h"
#include "imagesets/CaptureFolder.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/ExtraAppearances.h"
#include "imagesets/StoreLeftovers.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

// Built on first use and shared by the tests, which only read it.
const SyntheticScene& scene() {
    static const SyntheticScene instance = makeSyntheticScene({320, 240});
    return instance;
}

// The matrix is passed as it is; the quarter turn is only noted as orientation, which is why a
// stored capture is still 320 wide.
std::shared_ptr<ESCapturedImage> captureOf(const cv::Mat& matrix) {
    return ESCapturedImage::initWithUIImage(Picture(matrix, ImageOrientationRight));
}

// A file of a set's family ("image<N>_..."), not the store's own "images.db".
bool isSetFile(const std::string& name) {
    // The character after "image" decides: "image0_3.jpg" has the digit 0 there, "images.db" an s.
    // The size check comes before that character is read.
    return name.rfind("image", 0) == 0 && name.size() > 5 && std::isdigit(name[5]);
}

// The mean absolute difference per channel value, in grey levels. For a 320x240 grey picture a
// summed difference of 38400 gives 38400 / 76800 = 0.5. Tests compare it with a small bound
// because JPEG doesn't return exact pixels.
double meanDifference(const cv::Mat& a, const cv::Mat& b) {
    return cv::norm(a, b, cv::NORM_L1) / static_cast<double>(a.total() * a.channels());
}

// Gives each test an empty folder with a store and a capture set in it. The usual path is
// capture(), then processAndSave(), then a look at the files through member() and file() or a
// second ESCapturedImageSet on the same store.
class ImageSetOfMorePictures : public ::testing::Test {
  protected:
    ImageSetOfMorePictures() : store(dir.root()), set(&store, dir.root()) {}

    // Captures a new set of `count` pictures with its background and writes its temporary files.
    void capture(ESCapturedImageSet& target, int count) {
        // The count has to be set first, since setImage ignores pictures beyond it.
        target.setAppearanceCount(count);
        target.setImage(1, captureOf(scene().picture1));
        target.setImage(2, captureOf(scene().picture2));
        // Empty for a count of 2, and the loop below then doesn't run. Otherwise element 0 is
        // picture 3.
        const auto extra = extraAppearances(scene(), count);
        for (int which = 3; which <= count; ++which) {
            target.setImage(which, captureOf(extra[static_cast<size_t>(which - 3)]));
        }
        target.setImageBack(captureOf(scene().background));
        target.storeCapturedOrientation(ImageOrientationRight);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(target.writeTemporaryFiles());
    }

    // Processes the captured new set, renders it under its layers and saves it.
    SaveOutcome processAndSave(ESCapturedImageSet& target) {
        // -1 stands for the new set made of the captures; an index from 0 up opens that stored set
        // instead.
        if (!target.process(-1, nullptr)) {
            return SaveOutcome::Failed;
        }
        return renderAndSave(target);
    }

    // Renders the processed set under its layers and saves it.
    SaveOutcome renderAndSave(ESCapturedImageSet& target) {
        // Rendering comes before the photo is fetched, and the photo and mask that are saved come
        // from the same layers.
        target.renderWithMasks(target.getFinalMaskLayers());
        const auto final = target.getFinalImageFiltered();
        if (!final) {
            return SaveOutcome::Failed;
        }
        return target.saveSet(
            *final, Picture::imageWithCVMat(target.getFinalMask(), target.capturedOrientation()));
    }

    // Returns a path whether or not the file exists, so tests can also check for absence. The
    // index must be that of a listed set, as the results are dereferenced unchecked.
    std::string member(int index, AppearanceFileKind kind, int which) {
        return *store.getImageAt(index)->appearanceFileFor(kind, which);
    }
    std::string file(int index, int kind) { return *store.getImageAt(index)->fileNameFor(kind); }

    // The order of these members matters: the store and the set are built from the folder, the set
    // keeps using the store, and destruction runs the other way round, with the folder last.
    TempDir dir;
    ESImageDatabase store;
    ESCapturedImageSet set;
};

TEST_F(ImageSetOfMorePictures, CountIsClampedAndDropsPicturesBeyondIt) {
    // The count is kept within 2 to 5: 1 and -4 become 2, 6 becomes 5.
    const struct { int asked, count; } cases[] = {{1, 2}, {2, 2}, {3, 3}, {5, 5}, {6, 5}, {-4, 2}};
    for (const auto& c : cases) {
        set.setAppearanceCount(c.asked);
        EXPECT_EQ(set.appearanceCount(), c.count) << c.asked;
    }
    set.setAppearanceCount(5);
    for (int which = 1; which <= 5; ++which) {
        set.setImage(which, captureOf(scene().picture1));
    }
    // Going from 5 down to 3 drops pictures 4 and 5 at once and leaves 1 to 3 in place.
    set.setAppearanceCount(3);
    EXPECT_TRUE(set.image(3));
    EXPECT_FALSE(set.image(4));
    EXPECT_FALSE(set.image(0));
    set.setImage(4, captureOf(scene().picture1));  // beyond the count: ignored
    EXPECT_FALSE(set.image(4));
    EXPECT_EQ(set.image(1), set.image1());
    EXPECT_EQ(set.image(2), set.image2());
}

TEST_F(ImageSetOfMorePictures, FurtherPicturesMakeTheSetNotEmptyUntilCleared) {
    set.setAppearanceCount(4);
    EXPECT_TRUE(set.isEmpty());
    // Picture 4 alone is enough, though 1 to 3 are unset; raising the count alone was not.
    set.setImage(4, captureOf(scene().picture1));
    EXPECT_FALSE(set.isEmpty());
    set.clear();
    EXPECT_TRUE(set.isEmpty());
    EXPECT_FALSE(set.image(4));
    EXPECT_EQ(set.appearanceCount(), 4);  // the next capture's choice stays
}

TEST_F(ImageSetOfMorePictures, TemporaryCapturesOfFurtherPicturesAreWrittenAndAdopted) {
    capture(set, 4);
    const std::string folder = set.temporaryFolder();
    for (const char* name :
         {"temp_1.jpg", "temp_2.jpg", "temp_3.jpg", "temp_4.jpg", "temp_back.jpg"}) {
        EXPECT_TRUE(fileExists(folder + "/" + name)) << name;
    }
    EXPECT_FALSE(fileExists(folder + "/temp_5.jpg"));
    // After writing, the capture in memory also knows the path of its temporary file.
    EXPECT_EQ(set.image(4)->imagePath(), set.temporaryFilePath("temp_4.jpg"));

    // The program ends before saving: another set takes the folder over, with all four pictures.
    const std::string copy = dir.path("captures-copy");
    // A copy is adopted because `set` is still alive and goes on using the original folder.
    std::filesystem::copy(folder, copy);
    ESCapturedImageSet other(&store, dir.root());
    ASSERT_TRUE(other.adoptTemporaryFiles(copy));
    // Nobody told `other` a count; it follows from the temp_<N>.jpg files found in the folder.
    EXPECT_EQ(other.appearanceCount(), 4);
    for (int which = 1; which <= 4; ++which) {
        ASSERT_TRUE(other.image(which)) << which;
        EXPECT_EQ(other.image(which)->imagePath(),
                  copy + "/temp_" + std::to_string(which) + ".jpg");
    }
    EXPECT_TRUE(other.imageBack());
    // An adopted folder belongs to the adopter, which removes the folder itself along with its
    // files. The original is left to `set`.
    other.removeTemporaryFiles();
    EXPECT_FALSE(std::filesystem::exists(copy));
    set.removeTemporaryFiles();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(ImageSetOfMorePictures, FolderOfMorePicturesWithoutBackgroundIsNotAdopted) {
    capture(set, 3);
    const std::string copy = dir.path("captures-nobackground");
    std::filesystem::copy(set.temporaryFolder(), copy);
    std::filesystem::remove(copy + "/temp_back.jpg");
    ESCapturedImageSet other(&store, dir.root());
    // More than two pictures can't be processed without the background, so adoption is refused as
    // a whole and `other` stays empty.
    EXPECT_FALSE(other.adoptTemporaryFiles(copy));
    EXPECT_TRUE(other.isEmpty());
    EXPECT_TRUE(fileExists(copy + "/temp_3.jpg"));  // kept for a program that can use it
}

TEST_F(ImageSetOfMorePictures, MorePicturesWithoutBackgroundAreNotProcessed) {
    set.setAppearanceCount(3);
    set.setImage(1, captureOf(scene().picture1));
    set.setImage(2, captureOf(scene().picture2));
    set.setImage(3, captureOf(extraAppearances(scene(), 3)[0]));
    EXPECT_FALSE(set.process(-1, nullptr));
    // Passing nullptr takes picture 3 out again while the count stays 3. With the background now
    // present, the missing picture is the only reason left to refuse.
    set.setImage(3, nullptr);
    set.setImageBack(captureOf(scene().background));
    EXPECT_FALSE(set.process(-1, nullptr));  // picture 3 missing
    EXPECT_TRUE(set.capturesWereUnreadable());
}

TEST_F(ImageSetOfMorePictures, SetOfThreeIsStoredWithItsFurtherMembersAndReopens) {
    capture(set, 3);
    ASSERT_EQ(processAndSave(set), SaveOutcome::Inserted);
    ASSERT_EQ(store.getNumImages(), 1);
    for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
        // Picture 2 of a set of more than two is "2m.jpg", so a program that knows only sets of
        // two cannot open the set and overwrite it.
        EXPECT_EQ(fileExists(file(0, kind)), kind != kSecondCaptureFile) << kind;
    }
    // The file name of picture 2 depends on the size of the set, hence the second argument:
    // picture 2 of 3.
    const std::string picture2 = *store.getImageAt(0)->captureFileFor(2, 3);
    EXPECT_EQ(lastPathComponent(picture2), store.getImageAt(0)->baseName() + "2m.jpg");
    EXPECT_TRUE(fileExists(picture2));
    for (const auto kind : kAppearanceFileKinds) {
        EXPECT_TRUE(fileExists(member(0, kind, 3)));
        EXPECT_FALSE(fileExists(member(0, kind, 4)));
    }
    // Three pictures have six matrices: 6 * 72 = 432 bytes.
    EXPECT_EQ(std::filesystem::file_size(file(0, kHomographyFile)), 432u);
    EXPECT_TRUE(CaptureFolder::abandoned(dir.root()).empty());

    const auto photo = readJpegFile(file(0, kFinalPictureFile));
    const auto layer3 = readJpegFile(member(0, AppearanceFileKind::MaskLayer, 3));
    const auto mask3 = readJpegFile(member(0, AppearanceFileKind::DifferenceMask, 3));
    const auto mask1 = readJpegFile(file(0, kMask1File));
    ASSERT_TRUE(photo && layer3 && mask3 && mask1);
    EXPECT_TRUE(layer3->isGrey());
    // A layer has the size of the photo, while the difference masks share a size among themselves.
    EXPECT_EQ(layer3->pixels().size(), photo->pixels().size());
    EXPECT_EQ(mask3->pixels().size(), mask1->pixels().size());
    const auto picture3 = readJpegFile(member(0, AppearanceFileKind::Capture, 3));
    ASSERT_TRUE(picture3);
    EXPECT_EQ(picture3->pixelWidth(), 320);
    EXPECT_EQ(picture3->imageOrientation(), ImageOrientationRight);

    // Reopened from its files: three pictures, its stored layers, the same photo.
    ESCapturedImageSet reopened(&store, dir.root());
    ASSERT_TRUE(reopened.process(0, nullptr));
    EXPECT_EQ(reopened.appearanceCount(), 3);
    const auto layers = reopened.getFinalMaskLayers();
    // There is one layer fewer than pictures, as picture 1 has none: layers[0] belongs to picture
    // 2 and layers[1] to picture 3.
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_LT(meanDifference(layers[1], layer3->CVGrayscaleMat()), 0.5);
    EXPECT_EQ(reopened.allHomographies().size(), 6u);
    reopened.renderWithMasks(layers);
    const auto rendered = reopened.getFinalImageFiltered();
    ASSERT_TRUE(rendered);
    // The bound is wider than for the layer, since the photo is rendered anew from captures that
    // went through JPEG and is compared with a photo that did too.
    EXPECT_LT(meanDifference(rendered->CVMat(), photo->CVMat()), 4.0);
}

TEST_F(ImageSetOfMorePictures, UpdateRewritesTheLayersAndKeepsTheRest) {
    capture(set, 3);
    ASSERT_EQ(processAndSave(set), SaveOutcome::Inserted);
    // Read before the update, so the comparison below shows that the file kept its exact bytes.
    const auto homographyBytes = readFileBytes(file(0, kHomographyFile));
    ESCapturedImageSet reopened(&store, dir.root());
    ASSERT_TRUE(reopened.process(0, nullptr));
    auto layers = reopened.getFinalMaskLayers();
    // Assigning a new matrix leaves alone any pixels the old one shares with other cv::Mat
    // headers; the set learns of the change through setFinalMaskLayers.
    layers[1] = cv::Mat(layers[1].size(), CV_8UC1, cv::Scalar(0));  // picture 3 shows nowhere
    reopened.setFinalMaskLayers(layers);
    // A set opened from the store replaces its own entry, hence Updated and not Inserted.
    ASSERT_EQ(renderAndSave(reopened), SaveOutcome::Updated);
    const auto layer3 = readJpegFile(member(0, AppearanceFileKind::MaskLayer, 3));
    ASSERT_TRUE(layer3);
    double highest = 0;
    cv::minMaxLoc(layer3->CVGrayscaleMat(), nullptr, &highest);
    // Not compared with 0, because JPEG may return a black area slightly off black.
    EXPECT_LT(highest, 8);
    EXPECT_EQ(readFileBytes(file(0, kHomographyFile)), homographyBytes);
    EXPECT_TRUE(fileExists(member(0, AppearanceFileKind::Capture, 3)));
    EXPECT_TRUE(fileExists(*store.getImageAt(0)->captureFileFor(2, 3)));
    // An update must not bring back the plain name of picture 2 either.
    EXPECT_FALSE(fileExists(file(0, kSecondCaptureFile)));
}

TEST_F(ImageSetOfMorePictures, SetOfTwoHasNoFurtherMembers) {
    capture(set, 2);
    ASSERT_EQ(processAndSave(set), SaveOutcome::Inserted);
    EXPECT_EQ(std::filesystem::file_size(file(0, kHomographyFile)), 288u);
    // Goes through the names really in the folder, so a further member is found without asking the
    // store for its path.
    for (const auto& name : dir.fileNames()) {
        EXPECT_EQ(name.find("maskBlended3"), std::string::npos) << name;
        EXPECT_EQ(name.find("2m.jpg"), std::string::npos) << name;
        EXPECT_NE(name, "image0_3.jpg");
        EXPECT_NE(name, "image1_3.jpg");
    }
    ESCapturedImageSet reopened(&store, dir.root());
    ASSERT_TRUE(reopened.process(0, nullptr));
    EXPECT_EQ(reopened.appearanceCount(), 2);
    EXPECT_EQ(reopened.getFinalMaskLayers().size(), 1u);
}

TEST_F(ImageSetOfMorePictures, StoppedSaveOfFiveLeavesNothing) {
    capture(set, 5);
    // The check returns false, which stops the save before it is committed; files written by then
    // have to be taken back.
    set.setSaveCommitCheck([] { return false; });
    EXPECT_EQ(processAndSave(set), SaveOutcome::Failed);
    EXPECT_EQ(store.getNumImages(), 0);
    for (const auto& name : dir.fileNames()) {
        EXPECT_FALSE(isSetFile(name)) << name;
    }
    // The temporary captures stay for another try.
    EXPECT_TRUE(fileExists(set.temporaryFilePath("temp_5.jpg")));
}

TEST_F(ImageSetOfMorePictures, FurtherMembersAreTheSetsOwnUntilItIsDeleted) {
    capture(set, 4);
    ASSERT_EQ(processAndSave(set), SaveOutcome::Inserted);
    // While the set is listed, the files of pictures 3 and 4 must count as its own, or a clean-up
    // would take them for left-overs.
    EXPECT_TRUE(findStoreLeftovers(store).names.empty());
    // The path is fetched before the removal, as the store can't give it once the entry is gone.
    const std::string picture4 = member(0, AppearanceFileKind::Capture, 4);
    ASSERT_TRUE(store.removeImageAt(0));
    EXPECT_FALSE(fileExists(picture4));
    for (const auto& name : dir.fileNames()) {
        EXPECT_FALSE(isSetFile(name)) << name;
    }
}

TEST_F(ImageSetOfMorePictures, FurtherMembersOfNoListedSetAreLeftOvers) {
    capture(set, 3);
    ASSERT_EQ(processAndSave(set), SaveOutcome::Inserted);
    // A file of picture 3 whose set is gone.
    const auto next = store.getUniqueImageNameBase();
    // A base name no stored set uses, so the file copied to it belongs to no entry.
    ASSERT_TRUE(next);
    std::filesystem::copy_file(member(0, AppearanceFileKind::Capture, 3),
                               dir.path(*next + "3.jpg"));
    const auto leftovers = findStoreLeftovers(store);
    // Just the copied file is reported; the listed set's own picture 3 is not.
    EXPECT_EQ(leftovers.names, std::vector<std::string>{*next + "3.jpg"});
}

}  // namespace
}  // namespace nembrix
