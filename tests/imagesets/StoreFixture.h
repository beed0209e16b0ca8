#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "imagesets/ESImageDatabase.h"
#include "test_support/TempDir.h"

namespace nembrix {

// A documents directory and user defaults of its own for each test.
class StoreFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ::unsetenv(Settings::environmentName("lastImageNameBase").c_str());
        makeDirectories(documents());
    }

    std::string documents() const { return temp_.path("documents"); }
    std::string documentsPath(const std::string& name) const { return documents() + "/" + name; }

    std::unique_ptr<ESImageDatabase> openStore() {
        return std::make_unique<ESImageDatabase>(documents(), &userDefaults_);
    }

    // Writes a small file for each kind in `kinds` of the set with path base `base`.
    static void writeFiles(const std::string& base, std::initializer_list<int> kinds) {
        for (const int kind : kinds) {
            ASSERT_TRUE(writeFileAtomically(*ESImageDatabaseItem::fileNameFor(kind, base),
                                            std::string("content")));
        }
    }

    // Takes a fresh base name, writes all eleven files and stores the set; returns the path base.
    std::string storeCompleteSet(ESImageDatabase& store) {
        const auto base = store.getUniqueImageNameBase();
        EXPECT_TRUE(base.has_value());
        const std::string path = documentsPath(base.value_or("none"));
        writeFiles(path, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        EXPECT_TRUE(store.insertImage(path));
        return path;
    }

    TempDir temp_;
    Settings userDefaults_{temp_.path("settings.json")};
};

}  // namespace nembrix
