// Left-over files of a documents directory: what a repair may remove, and what it must keep.
#include <gtest/gtest.h>

#include <chrono>

#include "imagesets/DocumentsLock.h"
#include "imagesets/StoreFixture.h"
#include "imagesets/StoreLeftovers.h"

namespace nembrix {
namespace {

using StoreLeftoversTest = StoreFixture;

// The store a repair is given may have read its list before it took the lock (a program that
// opens its store, then waits for another one's save): that save is not left over.
TEST_F(StoreLeftoversTest, ASetSavedAfterTheListWasReadIsKept) {
    auto repairer = openStore();
    storeCompleteSet(*repairer);
    ASSERT_EQ(repairer->getNumImages(), 1);

    auto saver = openStore();
    const std::string saved = storeCompleteSet(*saver);
    // A save cut short after this one: its files are left over for real.
    const auto cut = saver->getUniqueImageNameBase();
    ASSERT_TRUE(cut);
    writeFiles(documentsPath(*cut), {kFirstCaptureFile, kFinalPictureFile});

    DocumentsLock lock(documents(), std::chrono::milliseconds(0));
    ASSERT_TRUE(lock.held());
    const auto removed = removeStoreLeftovers(*repairer);
    EXPECT_EQ(removed, (std::vector<std::string>{*cut + "1.jpg", *cut + "final.jpg"}));
    for (int kind = kFirstFileKind; kind <= kLastFileKind; ++kind) {
        EXPECT_TRUE(fileExists(*ESImageDatabaseItem::fileNameFor(kind, saved))) << kind;
    }
    EXPECT_EQ(repairer->getNumImages(), 2);
}

}  // namespace
}  // namespace nembrix
