/*
 * Checks which targets are passed on to xdg-open and what is shown when it cannot be started. A
 * recording launcher takes the place of starting a process, so the tests see the exact argument
 * list and choose the answer. One test calls the opener directly; the other installs it in the
 * shared application and goes through openURL, which needs a window for the alert.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/Application.h"
#include "platform/DesktopOpener.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SystemActionSheet.h"
#include "platform/Window.h"
#include "test_support/TempDir.h"

using namespace nembrix;

namespace {
// A launcher that records what it was asked to start and answers as told.
struct RecordingLauncher {
    // Shared with the returned function, so calls made through an opener's launcher still show up
    // in the recorder.
    std::shared_ptr<std::vector<std::vector<std::string>>> calls =
        std::make_shared<std::vector<std::vector<std::string>>>();
    bool starts = true;
    // The answer is copied here, so `starts` has to be set before this is called; later changes
    // have no effect on the launcher.
    DesktopOpener::Launcher launcher() const {
        return [calls = calls, starts = starts](const std::vector<std::string>& argv) {
            calls->push_back(argv);
            return starts;
        };
    }
};
}  // namespace

TEST(DesktopOpenerTest, OnlyWebAndMailAddressesAndExistingFilesReachTheHandler) {
    TempDir dir;
    const std::string draft = dir.path("Nembrix 2026-01-02.eml");
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // any case runs.
    std::ofstream(draft) << "Subject: hi\r\n";
    const struct {
        std::string target;
        DesktopOpener::Result expected;
    } cases[] = {
        {"https://example.org/page?x=1&y=2", DesktopOpener::Result::Opened},
        {"HTTP://example.org", DesktopOpener::Result::Opened},
        {"mailto:someone@example.org", DesktopOpener::Result::Opened},
        {draft, DesktopOpener::Result::Opened},
        {"", DesktopOpener::Result::Refused},
        {"https://", DesktopOpener::Result::Refused},
        {"--help", DesktopOpener::Result::Refused},
        {"-https://example.org", DesktopOpener::Result::Refused},
        {"javascript:alert(1)", DesktopOpener::Result::Refused},
        {"file:///etc/passwd", DesktopOpener::Result::Refused},
        {"https://example.org/\nsecond line", DesktopOpener::Result::Refused},
        {dir.path("missing.eml"), DesktopOpener::Result::Refused},
        {dir.root(), DesktopOpener::Result::Refused},  // a folder is not a file
    };
    for (const auto& c : cases) {
        // A new recorder for each case keeps the call count to this target alone.
        RecordingLauncher recorder;
        DesktopOpener opener(recorder.launcher());
        EXPECT_EQ(opener.open(c.target), c.expected) << c.target;
        if (c.expected == DesktopOpener::Result::Opened) {
            ASSERT_EQ(recorder.calls->size(), 1u) << c.target;
            // The target is one argument of its own, so the spaces in the draft's file name do not
            // split it.
            EXPECT_EQ(recorder.calls->front(), (std::vector<std::string>{"xdg-open", c.target}));
        } else {
            EXPECT_TRUE(recorder.calls->empty()) << c.target;
        }
    }
}

TEST(DesktopOpenerTest, WithoutAHandlerTheLinkIsShownInAnAlert) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    Application::reset();
    auto window = View::create<Window>(Screen::main().bounds());
    Application::shared().setWindow(window);

    RecordingLauncher missing;
    missing.starts = false;
    installDesktopURLOpener(DesktopOpener(missing.launcher()));
    EXPECT_FALSE(Application::shared().openURL("https://example.org/rate"));
    // One recorded call tells a failed start from a refused address, which would never reach the
    // launcher.
    ASSERT_EQ(missing.calls->size(), 1u) << "the handler was tried";
    auto alerts = AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts.front()->message().find("https://example.org/rate"), std::string::npos);
    // Closed here so that the later check for no alerts speaks only for the second attempt.
    alerts.front()->dismiss();

    RecordingLauncher present;
    // Installing again replaces the failing opener.
    installDesktopURLOpener(DesktopOpener(present.launcher()));
    EXPECT_TRUE(Application::shared().openURL("https://example.org/rate"));
    EXPECT_TRUE(AlertView::visibleAlerts().empty()) << "nothing to say when it opened";
    Application::reset();
}
