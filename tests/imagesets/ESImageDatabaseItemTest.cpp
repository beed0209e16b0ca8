/*
 * Checks how the names of a picture set's files follow from its base name, without touching the
 * disk. A suffix chosen by kind is appended to the base: eleven numbered kinds cover the basic
 * set, and appearanceFileFor() covers pictures 3 to 5 of larger sets. Requests outside either
 * range give no name at all. Two text helpers, which judge a base name and cut a path to its last
 * component, are tested alongside.
 */
#include <gtest/gtest.h>

#include "imagesets/ESImageDatabaseItem.h"

namespace nembrix {
namespace {

TEST(ESImageDatabaseItem, FileNamesOfAllElevenKinds) {
    const std::string base = "/docs/image7_";
    const struct {
        int kind;
        const char* name;
    } cases[] = {
        {1, "/docs/image7_1.jpg"},
        {2, "/docs/image7_2.jpg"},
        {3, "/docs/image7_back.jpg"},
        {4, "/docs/image7_mask1.jpg"},
        {5, "/docs/image7_mask2.jpg"},
        {6, "/docs/image7_maskBlended.jpg"},
        {7, "/docs/image7_homography.dat"},
        {8, "/docs/image7_final.jpg"},
        {9, "/docs/image7_finalThumbP.jpg"},
        {10, "/docs/image7_finalThumbL.jpg"},
        {11, "/docs/image7_effectQueue.dat"},
    };
    // The 3 given to the item appears in none of the expected names; base and kind alone decide
    // them. The static and the member form must agree.
    const ESImageDatabaseItem item(3, base);
    for (const auto& c : cases) {
        EXPECT_EQ(ESImageDatabaseItem::fileNameFor(c.kind, base), c.name) << "kind " << c.kind;
        EXPECT_EQ(item.fileNameFor(c.kind), c.name) << "kind " << c.kind;
    }
}

TEST(ESImageDatabaseItem, KindsOutsideTheFamilyHaveNoFile) {
    // 0 and 12 are the direct neighbours of the valid range 1 to 11.
    for (const int kind : {0, 12, -1, 1000}) {
        EXPECT_EQ(ESImageDatabaseItem::fileNameFor(kind, "/docs/image1_"), std::nullopt)
            << "kind " << kind;
    }
}

TEST(ESImageDatabaseItem, FurtherMembersOfSetsOfMorePictures) {
    const std::string base = "/docs/image7_";
    // Picture 2 does have a file, image7_2.jpg, but it is reached only through fileNameFor();
    // answering it here too would give one file two routes.
    const struct {
        AppearanceFileKind kind;
        int which;
        std::optional<std::string> name;
    } cases[] = {
        {AppearanceFileKind::Capture, 3, "/docs/image7_3.jpg"},
        {AppearanceFileKind::Capture, 5, "/docs/image7_5.jpg"},
        {AppearanceFileKind::DifferenceMask, 3, "/docs/image7_mask3.jpg"},
        {AppearanceFileKind::DifferenceMask, 4, "/docs/image7_mask4.jpg"},
        {AppearanceFileKind::MaskLayer, 3, "/docs/image7_maskBlended3.jpg"},
        {AppearanceFileKind::MaskLayer, 5, "/docs/image7_maskBlended5.jpg"},
        // Pictures 1 and 2 are the eleven kinds' own; there is no picture 6.
        {AppearanceFileKind::Capture, 2, std::nullopt},
        {AppearanceFileKind::DifferenceMask, 1, std::nullopt},
        {AppearanceFileKind::MaskLayer, 6, std::nullopt},
        {AppearanceFileKind::Capture, 0, std::nullopt},
    };
    const ESImageDatabaseItem item(3, base);
    for (const auto& c : cases) {
        EXPECT_EQ(ESImageDatabaseItem::appearanceFileFor(c.kind, c.which, base), c.name) << c.which;
        EXPECT_EQ(item.appearanceFileFor(c.kind, c.which), c.name) << c.which;
    }
    // None of them is named like one of the eleven kinds.
    for (int which = kFirstExtraAppearance; which <= kLastExtraAppearance; ++which) {
        for (const auto kind : kAppearanceFileKinds) {
            for (int fileKind = kFirstFileKind; fileKind <= kLastFileKind; ++fileKind) {
                // A combination without a file gives nullopt, which differs from every name, so
                // the loops need not skip it.
                EXPECT_NE(item.appearanceFileFor(kind, which), item.fileNameFor(fileKind));
            }
        }
    }
}

TEST(ESImageDatabaseItem, WellFormedBaseNames) {
    // The accepted form is "image", at most one minus sign, at least one digit and a closing
    // underscore, with nothing before or after. So "image-3_" passes, while "image-_" lacks a
    // digit and "image--3_" has a sign too many.
    const struct {
        const char* name;
        bool wellFormed;
    } cases[] = {
        {"image1_", true},    {"image42_", true},   {"image-3_", true},
        {"image_", false},    {"image3", false},    {"image3_mask", false},
        {"Image3_", false},   {"image3x_", false},  {"..", false},
        {"", false},          {"/", false},         {"image-_", false},
        {"image--3_", false}, {"xximage3_", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWellFormedImageNameBase(c.name), c.wellFormed) << c.name;
    }
    // The length of 8 keeps the NUL after the 7 visible characters. A check that stopped at the
    // NUL would see "image3_" and accept it.
    EXPECT_FALSE(isWellFormedImageNameBase(std::string("image3_\0", 8)));
}

TEST(ESImageDatabaseItem, LastPathComponent) {
    // Trailing separators are ignored, and a path of separators alone gives "/". The component is
    // not resolved: "/a/.." gives "..", so a caller that builds file names from the result still
    // has to check it.
    const struct {
        const char* path;
        const char* last;
    } cases[] = {
        {"/old/docs/image3_", "image3_"},
        {"image3_", "image3_"},
        {"/old/docs/image3_/", "image3_"},
        {"/", "/"},
        {"", ""},
        {"///", "/"},
        {"../../etc/x", "x"},
        {"/a/..", ".."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
    }
}

}  // namespace
}  // namespace nembrix
