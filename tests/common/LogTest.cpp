#include <gtest/gtest.h>

#include "common/Log.h"

#include <filesystem>
#include <fstream>

#include "test_support/TempDir.h"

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

// A matrix or a run of old format strings' newlines must not leave lines without a time in the
// file: each line of a message is a log line of its own, blank ones dropped.
TEST(Log, EveryLineOfAMessageIsALineOfItsOwn) {
    ScopedLogCapture capture;
    ESLog("homography: \n[1, 0, 2;\n 0, 1, 3;\n 0, 0, 1]");
    ESLog("corners: %d x %d\n\n", 4, 5);
    ESLog("\n");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"homography: ", "[1, 0, 2;", " 0, 1, 3;",
                                                         " 0, 0, 1]", "corners: 4 x 5"}));
}

// Debug detail is dropped unless it is turned on (the programs' --verbose); captures see it.
TEST(Log, DebugLinesOnlyWhileTurnedOn) {
    auto sink = std::make_shared<CapturingLogSink>();
    auto previous = setLogSink(sink);
    const bool wasOn = isLogDebugEnabled();
    setLogDebugEnabled(false);
    ESLogDebug("point: %d x %d", 1, 2);
    ESLog("Insertion into database succeeded");
    setLogDebugEnabled(true);
    ESLogDebug("point: %d x %d", 3, 4);
    EXPECT_EQ(sink->lines(),
              (std::vector<std::string>{"Insertion into database succeeded", "point: 3 x 4"}));
    setLogDebugEnabled(false);
    {
        ScopedLogCapture capture;
        ESLogDebug("valid src point");
        EXPECT_TRUE(capture.contains("valid src point"));
    }
    EXPECT_FALSE(isLogDebugEnabled()) << "the capture puts the setting back";
    setLogDebugEnabled(wasOn);
    setLogSink(previous);
}

TEST(FileLogSink, AppendsStampedLinesAndRotatesBySize) {
    TempDir dir;
    const std::string path = dir.path("state/nembrix/nembrix.log");
    {
        FileLogSink quiet(path);
        EXPECT_FALSE(std::filesystem::exists(dir.path("state"))) << "made before the first line";
    }
    FileLogSink sink(path, 200);
    for (int i = 0; i < 12; ++i) {
        sink.write("line " + std::to_string(i));
    }
    const auto read = [](const std::string& file) {
        std::ifstream stream(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(stream, line);) {
            lines.push_back(line);
        }
        return lines;
    };
    const auto current = read(path), previous = read(path + ".1");
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(previous.empty());
    EXPECT_LE(std::filesystem::file_size(path + ".1"), 200u + 64u);
    // The newest line ends the current file; every line keeps its stamp and text whole.
    EXPECT_NE(current.back().find("] line 11"), std::string::npos) << current.back();
    for (const auto& line : previous) {
        EXPECT_EQ(line.find(" ["), 19u) << line;  // "YYYY-MM-DD HH:MM:SS [pid] ..."
    }
}
