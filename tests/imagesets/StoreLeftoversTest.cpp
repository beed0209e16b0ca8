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

// Deletions of earlier versions kept a set's effect file: with no set to apply to, it is left
// over like any other file of the set.
TEST_F(StoreLeftoversTest, AnEffectFileWithoutItsSetIsLeftOver) {
    auto store = openStore();
    const std::string kept = storeCompleteSet(*store);
    const auto gone = store->getUniqueImageNameBase();
    ASSERT_TRUE(gone);
    writeFiles(documentsPath(*gone), {kEffectQueueFile});

    EXPECT_EQ(findStoreLeftovers(*store).names,
              std::vector<std::string>{*gone + "effectQueue.dat"});
    DocumentsLock lock(documents(), std::chrono::milliseconds(0));
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(removeStoreLeftovers(*store), std::vector<std::string>{*gone + "effectQueue.dat"});
    EXPECT_TRUE(fileExists(*ESImageDatabaseItem::fileNameFor(kEffectQueueFile, kept)));
}

}  // namespace
}  // namespace nembrix
