// Ctrl-C or SIGTERM at every moment of the commands that make something, from the program's first
// instant on: the command ends with exit 5 and keeps nothing it made.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "cli/CliRunner.h"
#include "cli/ScenePictures.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "imagesets/ESImageDatabase.h"
#include "test_support/ChildProcess.h"

namespace nembrix {
namespace {

// Every file of the documents folder (and inside its subfolders) with its content, but for the
// lock and the database.
std::map<std::string, Bytes> contents(const std::string& directory) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
        const std::string relative = entry.path().lexically_relative(directory).string();
        // The store's file may change (its name counter moves on); its list of sets may not.
        if (entry.is_regular_file() && relative != "nembrix.lock" && relative != "images.db") {
            files[relative] = readFileBytes(entry.path().string()).value_or(Bytes{});
        } else if (entry.is_directory()) {
            files[relative + "/"] = {};
        }
    }
    return files;
}

struct Moment {
    const char* command;  // "add", "open" or "compose"
    const char* moment;   // where the command waits for the signal
    int signal;
};

class Interrupts : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(writeScenePictures(dir, {320, 240}, ImageOrientationUp));
        makeDirectories(home());
        // One stored set to reopen; the store and its lock file exist from here on.
        ASSERT_EQ(runNembrix(dir, {"--home", home(), "gallery", "add", dir.path("1.jpg"),
                                   dir.path("2.jpg"), dir.path("back.jpg")})
                      .exitCode,
                  0);
    }

    std::string home() const { return dir.path("home"); }

    std::vector<std::string> words(const char* command) const {
        if (std::string(command) == "add") {
            return {"--home",
                    home(),
                    "gallery",
                    "add",
                    dir.path("1.jpg"),
                    dir.path("2.jpg"),
                    dir.path("back.jpg")};
        }
        if (std::string(command) == "open") {
            return {"--home", home(), "gallery", "open", "0", "--effect", "ColorInvertEffect"};
        }
        return {"compose", dir.path("1.jpg"),  dir.path("2.jpg"), dir.path("back.jpg"),
                "-o",      dir.path("out.jpg")};
    }

    TempDir dir;
    TempDir isolation;
};

TEST_F(Interrupts, ASignalAtAnyMomentEndsWithExit5AndKeepsNothing) {
    const Moment moments[] = {
        {"add", "launch", SIGTERM},     {"add", "start", SIGINT},
        {"add", "decoding", SIGTERM},   {"add", "engine", SIGINT},
        {"add", "saving", SIGTERM},     {"open", "start", SIGTERM},
        {"open", "engine", SIGINT},     {"open", "saving", SIGINT},
        {"compose", "start", SIGINT},   {"compose", "decoding", SIGINT},
        {"compose", "engine", SIGTERM}, {"compose", "saving", SIGINT},
        {"compose", "launch", SIGINT},
    };
    // Two moments in a row are never the same: the child's stderr file is reused, and the text
    // the last child left there must not count as the next one's.
    for (const Moment& m : moments) {
        SCOPED_TRACE(std::string(m.command) + " at " + m.moment);
        const auto before = contents(home());
        ChildProcess child(NEMBRIX_CLI, words(m.command),
                           {"NEMBRIX_PAUSE_AT=" + std::string(m.moment),
                            "NEMBRIX_CONFIG_HOME=" + isolation.path("config"),
                            "XDG_STATE_HOME=" + isolation.path("state")},
                           dir.path("child"));
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(
            child.waitForErrorText(std::string("paused at ") + m.moment, std::chrono::seconds(120)))
            << child.errors();
        child.signal(m.signal);
        EXPECT_EQ(child.exitCode(), 5) << child.errors();
        EXPECT_NE(child.errors().find("stopped"), std::string::npos) << child.errors();
        EXPECT_EQ(child.output(), "");
        // No new set, no file of one, no changed file of the stored set.
        EXPECT_EQ(ESImageDatabase(home()).getNumImages(), 1);
        const auto after = contents(home());
        EXPECT_EQ(after.size(), before.size());
        for (const auto& [name, bytes] : after) {
            const auto old = before.find(name);
            EXPECT_TRUE(old != before.end() && old->second == bytes) << name << " changed";
        }
        EXPECT_FALSE(std::filesystem::exists(dir.path("out.jpg")));
    }
}

}  // namespace
}  // namespace nembrix
