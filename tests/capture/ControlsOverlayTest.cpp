#include <cstdlib>

#include "capture/CaptureFixture.h"
#include "capture/ESControlsOverlay.h"
#include "common/Settings.h"

using namespace nembrix;

// The desktop's keyboard and mouse controls: over the info overlay on the first start, gone for
// good after one tap, and back from the info overlay's button.
class ControlsOverlayTest : public CaptureFixture {
  protected:
    void SetUp() override {
        ::setenv("NEMBRIX_CONFIG_HOME", config.root().c_str(), 1);
        ESControlsOverlay::setOffered(true);
        CaptureFixture::SetUp();
    }
    void TearDown() override {
        CaptureFixture::TearDown();
        ESControlsOverlay::setOffered(false);
        ::unsetenv("NEMBRIX_CONFIG_HOME");
    }
    // A new capture screen, as at the next start of the application.
    void startAgain() {
        window->setRootViewController(nullptr);
        screen = std::make_shared<ESCameraCaptureViewController>(set.get(), store.get(),
                                                                 promotion.get());
        screen->setHandOver([](ESCameraCaptureViewController&) {});
        window->setRootViewController(screen);
        settle();
    }
    // The topmost view a tap in the middle of the screen reaches.
    View* hitInTheMiddle() { return window->hitTest({160, 300}, nullptr); }
    bool controlsShown() const {
        return screen->controlsOverlay() && screen->controlsOverlay()->isShown() &&
               !screen->controlsOverlay()->view()->isHidden();
    }
    TempDir config;
};

TEST_F(ControlsOverlayTest, FirstStartShowsThemOverTheInfoUntilATap) {
    ASSERT_TRUE(controlsShown());
    EXPECT_TRUE(screen->infoOverlayShown());
    EXPECT_TRUE(hitInTheMiddle()->isDescendantOf(screen->controlsOverlay()->view().get()))
        << "the controls lie over everything";
    EXPECT_FALSE(ESControlsOverlay::wasSeen());

    window->tap({160, 300});
    settle();
    EXPECT_FALSE(controlsShown());
    EXPECT_TRUE(ESControlsOverlay::wasSeen());
    EXPECT_EQ(Settings::shared().getInteger("desktopControlsSeen"), 1);
    // The info overlay is next, and the next tap closes it as before.
    EXPECT_TRUE(hitInTheMiddle()->isDescendantOf(screen->infoOverlayView()->view().get()));

    startAgain();
    EXPECT_FALSE(screen->controlsOverlay()) << "seen once: not shown at the next start";
}

TEST_F(ControlsOverlayTest, EscTakesThemAwayAndTheInfoButtonBringsThemBack) {
    ASSERT_TRUE(controlsShown());
    EXPECT_TRUE(window->pressKey({kKeyEscape}));
    settle();
    EXPECT_FALSE(controlsShown());

    const auto& button = screen->infoOverlayView()->controlsButton();
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isHidden()) << "offered: the info overlay has the button";
    button->sendActionsForControlEvents(ControlEventTouchUpInside);
    settle();
    EXPECT_TRUE(controlsShown());
    // Esc closes the topmost first: the controls, then the info overlay.
    EXPECT_TRUE(window->pressKey({kKeyEscape}));
    settle();
    EXPECT_FALSE(controlsShown());
    EXPECT_TRUE(window->pressKey({kKeyEscape}));
    settle();
    EXPECT_TRUE(screen->infoOverlayView()->view()->isHidden());
}

// Where they are not offered (a phone, every other test) nothing of them shows.
using NotOfferedTest = CaptureFixture;
TEST_F(NotOfferedTest, ControlsAreNeverShownAndHaveNoButton) {
    EXPECT_FALSE(screen->controlsOverlay());
    EXPECT_TRUE(screen->infoOverlayView()->controlsButton()->isHidden());
}
