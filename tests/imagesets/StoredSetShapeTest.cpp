// How many pictures a stored set has, told by its files alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/AtomicFile.h"
#include "imagesets/HomographyFile.h"
#include "imagesets/StoredSetShape.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

// One set as it lies on disk, followed by the verdict expected for it. The cases fill the fields
// by position, so a field added or moved here means changing each row of the table below.
struct ShapeCase {
    const char* what;
    int homographyPictures;             // 0: no homography file; -1: one of 300 bytes
    std::vector<int> captures;          // further captures present (3..5)
    std::vector<int> masksAndLayers;    // further difference masks and layers present
    const char* secondCapture;          // "2.jpg", "2m.jpg", "both" or "none"
    int appearances;                    // expected
    bool homographiesUsable;            // expected
    std::vector<std::string> problems;  // expected
};

// Lays out the files of one case under `base`. The ASSERT macros return from this helper alone, so
// after a failed write the calling test still runs its own checks.
void writeShape(const std::string& base, const ShapeCase& c) {
    for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
        // These two kinds are what the cases vary, so they are written further down. The other
        // kinds are present in each case, which keeps them out of the expected problems.
        if (kind != kHomographyFile && kind != kSecondCaptureFile) {
            ASSERT_TRUE(writeFileAtomically(*ESImageDatabaseItem::fileNameFor(kind, base),
                                            std::string("content")));
        }
    }
    // The bytes are all zero because the size alone has to tell how many pictures the file belongs
    // to. A size of 300 is expected to match no set: that case comes out as two pictures with
    // unusable homographies.
    if (c.homographyPictures != 0) {
        const size_t size =
            c.homographyPictures < 0 ? 300 : homographyFileSize(c.homographyPictures);
        ASSERT_TRUE(writeFileAtomically(*ESImageDatabaseItem::fileNameFor(kHomographyFile, base),
                                        std::vector<uint8_t>(size, 0)));
    }
    // A std::string makes the comparisons below compare text; two char pointers would compare
    // addresses.
    const std::string second = c.secondCapture;
    for (const char* name : {"2.jpg", "2m.jpg"}) {
        if (second == name || second == "both") {
            ASSERT_TRUE(writeFileAtomically(base + name, std::string("picture")));
        }
    }
    for (const int which : c.captures) {
        ASSERT_TRUE(writeFileAtomically(
            *ESImageDatabaseItem::appearanceFileFor(AppearanceFileKind::Capture, which, base),
            std::string("picture")));
    }
    // Mask and layer of a picture are written as a pair, so a number left out of the list shows up
    // as two problems, "subject mask 3 missing" and "blend mask 3 missing".
    for (const int which : c.masksAndLayers) {
        for (const auto kind :
             {AppearanceFileKind::DifferenceMask, AppearanceFileKind::MaskLayer}) {
            ASSERT_TRUE(writeFileAtomically(
                *ESImageDatabaseItem::appearanceFileFor(kind, which, base), std::string("mask")));
        }
    }
}

// The expected count is the largest one that any trace on disk speaks for. A homography file of 2
// beside pictures 3 and 4 gives 4, one of 5 beside picture 3 gives 5, and "2m.jpg" beside a file
// of 2 gives 3. The homographies are usable just when their file is of that final count; an absent
// file makes them unusable without being listed as a problem.
TEST(StoredSetShape, CountComesFromTheHomographyFileAndTheFurtherMembers) {
    const ShapeCase cases[] = {
        {"a set of two as always", 2, {}, {}, "2.jpg", 2, true, {}},
        {"a set of three", 3, {3}, {3}, "2m.jpg", 3, true, {}},
        {"a set of five", 5, {3, 4, 5}, {3, 4, 5}, "2m.jpg", 5, true, {}},
        {"a set of two without homographies", 0, {}, {}, "2.jpg", 2, false, {}},
        {"a set of three without homographies", 0, {3}, {3}, "2m.jpg", 3, false, {}},
        {"a homography file of no set", -1, {}, {}, "2.jpg", 2, false, {}},
        // A program that knows only sets of two rewrote the homography file of a set of four.
        {"homographies of two, pictures of four",
         2,
         {3, 4},
         {3, 4},
         "2m.jpg",
         4,
         false,
         {"homography file of a set of 2 pictures, set of 4 (aligned again on opening)"}},
        // The larger count holds: the missing pictures are what is wrong.
        {"homographies of five, pictures of three",
         5,
         {3},
         {3},
         "2m.jpg",
         5,
         true,
         {"picture 4 missing", "subject mask 4 missing", "blend mask 4 missing",
          "picture 5 missing", "subject mask 5 missing", "blend mask 5 missing"}},
        {"picture 4 without picture 3", 4, {4}, {3, 4}, "2m.jpg", 4, true, {"picture 3 missing"}},
        {"masks of picture 3 missing",
         3,
         {3},
         {},
         "2m.jpg",
         3,
         true,
         {"subject mask 3 missing", "blend mask 3 missing"}},
        // Picture 2's name tells a set of more than two on its own.
        {"picture 2 of many, nothing else of a set of three",
         2,
         {},
         {},
         "2m.jpg",
         3,
         false,
         {"homography file of a set of 2 pictures, set of 3 (aligned again on opening)",
          "picture 3 missing", "subject mask 3 missing", "blend mask 3 missing"}},
        {"set of three with picture 2 named as in a set of two",
         3,
         {3},
         {3},
         "2.jpg",
         3,
         true,
         {"picture 2 stored as in a set of two"}},
        {"set of three without picture 2", 3, {3}, {3}, "none", 3, true, {"picture 2 missing"}},
        {"picture 2 under both names",
         3,
         {3},
         {3},
         "both",
         3,
         true,
         {"picture 2 stored twice, as in a set of two and of more"}},
    };
    // Each case gets a directory of its own, as files left from the case before would raise the
    // count.
    for (const auto& c : cases) {
        TempDir dir;
        // The digit in this name is part of the set's name and not a count: the same base serves
        // sets of 2, 3, 4 and 5.
        const std::string base = dir.path("image4_");
        writeShape(base, c);
        const StoredSetShape shape = inspectStoredSet(ESImageDatabaseItem(1, base));
        EXPECT_EQ(shape.appearances, c.appearances) << c.what;
        EXPECT_EQ(shape.homographiesUsable, c.homographiesUsable) << c.what;
        // Whole lists are compared, so the order counts too: the homography line first, then
        // picture, subject mask and blend mask for each number in turn.
        EXPECT_EQ(shape.problems, c.problems) << c.what;
    }
}

// The names are built from the base alone, with no such files written. Picture 2 is listed just
// under its "2m.jpg" name; "2.jpg" is not among the further members.
TEST(StoredSetShape, AllFurtherMembersAreNamedForDeletion) {
    const auto files = allAppearanceFiles("/docs/image2_");
    const std::vector<std::string> expected = {
        "/docs/image2_2m.jpg",           "/docs/image2_3.jpg", "/docs/image2_mask3.jpg",
        "/docs/image2_maskBlended3.jpg", "/docs/image2_4.jpg", "/docs/image2_mask4.jpg",
        "/docs/image2_maskBlended4.jpg", "/docs/image2_5.jpg", "/docs/image2_mask5.jpg",
        "/docs/image2_maskBlended5.jpg"};
    EXPECT_EQ(files, expected);
}

// Picture 2 is "2.jpg" in a set of two and "2m.jpg" in the sets of 3 and 5 tried here. No name
// comes back for a picture below 1 or above the count (3 of 2, 0 of 3, 4 of 3), nor for the counts
// 1 and 6, even though picture 2 would fit into a set of six.
TEST(StoredSetShape, PictureTwoIsNamedByTheSizeOfItsSet) {
    const struct {
        int which;
        int count;
        std::optional<std::string> expected;
    } cases[] = {
        {1, 2, "/docs/image2_1.jpg"},  {2, 2, "/docs/image2_2.jpg"}, {1, 3, "/docs/image2_1.jpg"},
        {2, 3, "/docs/image2_2m.jpg"}, {3, 3, "/docs/image2_3.jpg"}, {2, 5, "/docs/image2_2m.jpg"},
        {5, 5, "/docs/image2_5.jpg"},  {3, 2, std::nullopt},         {0, 3, std::nullopt},
        {4, 3, std::nullopt},          {2, 1, std::nullopt},         {2, 6, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ESImageDatabaseItem::captureFileFor(c.which, c.count, "/docs/image2_"),
                  c.expected)
            << "picture " << c.which << " of " << c.count;
    }
}

}  // namespace
}  // namespace nembrix
