// How many pictures a stored set has, told by its files alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/AtomicFile.h"
#include "imagesets/HomographyFile.h"
#include "imagesets/StoredSetShape.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

struct ShapeCase {
    const char* what;
    int homographyPictures;             // 0: no homography file; -1: one of 300 bytes
    std::vector<int> captures;          // further captures present (3..5)
    std::vector<int> masksAndLayers;    // further difference masks and layers present
    int appearances;                    // expected
    bool homographiesUsable;            // expected
    std::vector<std::string> problems;  // expected
};

void writeShape(const std::string& base, const ShapeCase& c) {
    for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
        if (kind != kHomographyFile) {
            ASSERT_TRUE(writeFileAtomically(*ESImageDatabaseItem::fileNameFor(kind, base),
                                            std::string("content")));
        }
    }
    if (c.homographyPictures != 0) {
        const size_t size =
            c.homographyPictures < 0 ? 300 : homographyFileSize(c.homographyPictures);
        ASSERT_TRUE(writeFileAtomically(*ESImageDatabaseItem::fileNameFor(kHomographyFile, base),
                                        std::vector<uint8_t>(size, 0)));
    }
    for (const int which : c.captures) {
        ASSERT_TRUE(writeFileAtomically(
            *ESImageDatabaseItem::appearanceFileFor(AppearanceFileKind::Capture, which, base),
            std::string("picture")));
    }
    for (const int which : c.masksAndLayers) {
        for (const auto kind :
             {AppearanceFileKind::DifferenceMask, AppearanceFileKind::MaskLayer}) {
            ASSERT_TRUE(writeFileAtomically(
                *ESImageDatabaseItem::appearanceFileFor(kind, which, base), std::string("mask")));
        }
    }
}

TEST(StoredSetShape, CountComesFromTheHomographyFileAndTheFurtherMembers) {
    const ShapeCase cases[] = {
        {"a set of two as always", 2, {}, {}, 2, true, {}},
        {"a set of three", 3, {3}, {3}, 3, true, {}},
        {"a set of five", 5, {3, 4, 5}, {3, 4, 5}, 5, true, {}},
        {"a set of two without homographies", 0, {}, {}, 2, false, {}},
        {"a set of three without homographies", 0, {3}, {3}, 3, false, {}},
        {"a homography file of no set", -1, {}, {}, 2, false, {}},
        // A program that knows only sets of two rewrote the homography file of a set of four.
        {"homographies of two, pictures of four",
         2,
         {3, 4},
         {3, 4},
         4,
         false,
         {"homography file of a set of 2 pictures, set of 4 (aligned again on opening)"}},
        // The larger count holds: the missing pictures are what is wrong.
        {"homographies of five, pictures of three",
         5,
         {3},
         {3},
         5,
         true,
         {"picture 4 missing", "subject mask 4 missing", "blend mask 4 missing",
          "picture 5 missing", "subject mask 5 missing", "blend mask 5 missing"}},
        {"picture 4 without picture 3", 4, {4}, {3, 4}, 4, true, {"picture 3 missing"}},
        {"masks of picture 3 missing",
         3,
         {3},
         {},
         3,
         true,
         {"subject mask 3 missing", "blend mask 3 missing"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string base = dir.path("image4_");
        writeShape(base, c);
        const StoredSetShape shape = inspectStoredSet(ESImageDatabaseItem(1, base));
        EXPECT_EQ(shape.appearances, c.appearances) << c.what;
        EXPECT_EQ(shape.homographiesUsable, c.homographiesUsable) << c.what;
        EXPECT_EQ(shape.problems, c.problems) << c.what;
    }
}

TEST(StoredSetShape, AllFurtherMembersAreNamedForDeletion) {
    const auto files = allAppearanceFiles("/docs/image2_");
    const std::vector<std::string> expected = {
        "/docs/image2_3.jpg", "/docs/image2_mask3.jpg", "/docs/image2_maskBlended3.jpg",
        "/docs/image2_4.jpg", "/docs/image2_mask4.jpg", "/docs/image2_maskBlended4.jpg",
        "/docs/image2_5.jpg", "/docs/image2_mask5.jpg", "/docs/image2_maskBlended5.jpg"};
    EXPECT_EQ(files, expected);
}

}  // namespace
}  // namespace nembrix
