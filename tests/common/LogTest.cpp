#include <gtest/gtest.h>

#include "common/Log.h"

using namespace nembrix;

TEST(Log, FormatsPrintfStyleIntoTheInstalledSink) {
    ScopedLogCapture capture;
    ESLog("Can't open item at position %d!", 7);
    ESLog("Insertion into database failed: %s", "disk full");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Can't open item at position 7!");
    EXPECT_EQ(lines[1], "Insertion into database failed: disk full");
}

TEST(Log, CaptureRestoresThePreviousSink) {
    ScopedLogCapture outer;
    {
        ScopedLogCapture inner;
        ESLog("inner");
        EXPECT_TRUE(inner.contains("inner"));
    }
    ESLog("outer");
    EXPECT_FALSE(outer.contains("inner"));
    EXPECT_TRUE(outer.contains("outer"));
}

TEST(Log, LongLinesAreKeptWhole) {
    ScopedLogCapture capture;
    const std::string long_text(5000, 'x');
    ESLog("%s|", long_text.c_str());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].size(), 5001u);
}
