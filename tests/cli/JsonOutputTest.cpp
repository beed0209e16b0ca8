// --json: one object per result and line, for scripts, from every command that lists or makes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/CliRunner.h"
#include "cli/ScenePictures.h"

namespace nembrix {
namespace {

// Runs the command line with --json and checks the answers field by field. Each line of the output
// is parsed by itself, so a line that is not one complete JSON value throws and fails the test.
// The steps build on each other in one temporary directory: the scene's pictures are written
// first, then composed, then added to a gallery home that the list and check commands read.
std::vector<nlohmann::json> objectsOf(const std::string& output) {
    std::vector<nlohmann::json> objects;
    for (const auto& line : outputLines(output)) {
        objects.push_back(nlohmann::json::parse(line));
    }
    return objects;
}

TEST(JsonOutput, ComposeEffectsAndTheGalleryAnswerInObjects) {
    TempDir dir;
    ASSERT_TRUE(writeScenePictures(dir, {200, 150}, ImageOrientationRight));
    const auto composed =
        runNembrix(dir, {"compose", dir.path("1.jpg"), dir.path("2.jpg"), dir.path("back.jpg"),
                         "-o", dir.path("out.webp"), "--mask-out", dir.path("mask.png"), "--json"});
    ASSERT_EQ(composed.exitCode, 0) << composed.errors;
    const auto photo = objectsOf(composed.output);
    // A wrong count ends the test here, because photo[0] below needs an element to read.
    ASSERT_EQ(photo.size(), 1u) << composed.output;
    EXPECT_EQ(photo[0]["photo"]["format"], "WebP");
    EXPECT_EQ(photo[0]["photo"]["orientation"], "turned upright");
    // The pictures are tagged "Right": the upright photo is higher than wide.
    EXPECT_GT(photo[0]["photo"]["height"].get<int>(), photo[0]["photo"]["width"].get<int>());
    EXPECT_EQ(photo[0]["other_files"][0]["path"], dir.path("mask.png"));
    // back() needs at least one entry, so an empty alignment must stop the test first.
    ASSERT_FALSE(photo[0]["alignment"].empty());
    EXPECT_LT(photo[0]["alignment"].back()["shift_pixels"].get<double>(), 50.0);
    EXPECT_GE(photo[0]["seconds"]["total"].get<double>(), photo[0]["seconds"]["engine"]);

    const auto effects = objectsOf(runNembrix(dir, {"effects", "--json"}).output);
    ASSERT_GT(effects.size(), 20u);
    EXPECT_EQ(effects[0]["position"], 0);
    EXPECT_TRUE(effects[0].contains("stored_name"));

    const std::string home = dir.path("home");
    ASSERT_EQ(runNembrix(dir, {"--home", home, "gallery", "add", dir.path("1.jpg"),
                               dir.path("2.jpg"), dir.path("back.jpg")})
                  .exitCode,
              0);
    const auto sets =
        objectsOf(runNembrix(dir, {"--home", home, "gallery", "list", "--json"}).output);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]["index"], 0);
    // One file of kind 8 with more than 1000 bytes is enough, wherever it stands in the list.
    bool photoListed = false;
    for (const auto& file : sets[0]["files"]) {
        photoListed = photoListed || (file["kind"] == 8 && file["bytes"].get<long long>() > 1000);
    }
    EXPECT_TRUE(photoListed) << sets[0].dump();

    const auto checked =
        runNembrix(dir, {"--home", home, "gallery", "check", "--files-only", "--json"});
    EXPECT_EQ(checked.exitCode, 0) << checked.errors;
    const auto findings = objectsOf(checked.output);
    // One stored set gives two objects: findings[0] for the set, findings[1] with the totals.
    ASSERT_EQ(findings.size(), 2u) << checked.output;
    EXPECT_EQ(findings[0]["whole"], true);
    EXPECT_EQ(findings[1]["sets"], 1);
    EXPECT_EQ(findings[1]["not_whole"], 0);
}

}  // namespace
}  // namespace nembrix
