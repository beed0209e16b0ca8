// Every named screen state the application draws passes the screen check: what a person sees in
// `nembrix-app --snapshot NAME` is reachable, readable and not cut off.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>

#include "app/ShellSnapshots.h"
#include "common/Log.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "test_support/ScreenCheck.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

// GoogleTest calls this while it registers the suite, before a test body runs, so a state added to
// the catalogue gets its own test with no change here.
std::vector<std::string> snapshotNames() {
    return makeApplicationSnapshotCatalogue().names();
}

class SnapshotStates : public ::testing::TestWithParam<std::string> {};

TEST_P(SnapshotStates, PassTheScreenCheck) {
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path("config").c_str(), 1);
    // The virtual clock starts afresh for each state, so timers left by an earlier one cannot fire
    // into this drawing.
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    const SnapshotCatalogue catalogue = makeApplicationSnapshotCatalogue();
    std::vector<std::string> problems;
    int drawn = 0;
    // Findings are only collected while the view tree is being drawn; they are reported once the
    // picture has been written.
    setBitmapRenderInspector([&](View& root) {
        ++drawn;
        ScreenCheck check;
        for (auto& problem : check.look(root, GetParam()))
            problems.push_back(std::move(problem));
    });
    ASSERT_TRUE(catalogue.write(GetParam(), dir.path("state.png")));
    setBitmapRenderInspector({});
    // Without this count, a state that never reached the inspector would pass with an empty
    // problem list.
    EXPECT_GT(drawn, 0);
    for (const auto& problem : problems)
        ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(Named, SnapshotStates, ::testing::ValuesIn(snapshotNames()),
                         [](const auto& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "a-b" becomes "a_b".
                             for (char c : info.param)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
}  // namespace nembrix
