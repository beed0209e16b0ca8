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
