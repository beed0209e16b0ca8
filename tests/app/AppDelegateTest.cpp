/*
 * Drives an ESAppDelegate through launch, returns to the foreground and incoming URLs, and checks
 * what reaches the sharing kit, the settings and the screen. SetUp stores a valid identifier, so a
 * test that needs other settings writes them before launch(), which hands the settings to the
 * delegate and starts it. After that the tests act through Application::shared(). The run loop,
 * application and kit are process-wide, so the fixture resets them around the tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ESAppDelegate.h"
#include "common/Log.h"
#include "common/Settings.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "sharing/TestSharingEnvironment.h"
#include "test_support/TempDir.h"
#include "widgets/ESActionSheet.h"

namespace nembrix {
namespace {

constexpr double kDay = 24 * 60 * 60;
const std::string kAppId = "123456789012345";

class AppDelegateTest : public testing::Test {
  protected:
    void SetUp() override {
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        Application::reset();
        defaults_.setString("facebookAppId", kAppId);
        window_ = View::create<Window>(Screen::main().bounds());
        Application::shared().setWindow(window_);
    }
    void TearDown() override {
        delegate_.reset();
        Application::reset();
        SharingKit::configure({}, {});
    }

    void launch(std::function<ViewControllerPtr()> root = {}) {
        ESAppDelegate::Setup setup;
        setup.defaults = &defaults_;
        // The delegate's time is a fixed base plus the virtual clock, so advance(kDay) makes it a
        // day later without waiting.
        setup.now = [] { return 1.8e9 + RunLoop::main().now(); };
        setup.sharing = testSharingEnvironment(dir_);
        setup.makeRootScreen = std::move(root);
        delegate_ = std::make_shared<ESAppDelegate>(setup);
        Application::shared().setDelegate(delegate_);
        ASSERT_TRUE(delegate_->didFinishLaunching());
    }

    TempDir dir_;
    // Must stay below dir_, whose path it needs while the members are being initialised.
    Settings defaults_{dir_.path("settings.json")};
    std::shared_ptr<Window> window_;
    std::shared_ptr<ESAppDelegate> delegate_;
};

TEST_F(AppDelegateTest, LaunchConfiguresTheKitAndInstallsTheFirstScreen) {
    auto first = std::make_shared<ViewController>();
    launch([first] { return first; });
    EXPECT_EQ(window_->rootViewController(), first);
    EXPECT_EQ(SharingKit::shared().configuration().facebookAppId, kAppId);
    EXPECT_EQ(SharingKit::shared().environment().documentsDirectory, dir_.path("documents"));
    EXPECT_EQ(defaults_.getInteger("ratingUseCount"), 1);
}

// Launch is the first use; returning to the foreground counts the others. The fifth use after
// three days shows the prompt, and declining it ends the asking.
TEST_F(AppDelegateTest, RatingPromptAtTheFifthUseAfterThreeDays) {
    launch();
    // Uses 2, 3 and 4 fall on days 1, 2 and 3, so at the fourth the three days have passed and
    // only the count holds the prompt back. The fifth follows with no time between.
    for (int use = 2; use <= 4; ++use) {
        RunLoop::main().advance(kDay);
        Application::shared().willEnterForeground();
        EXPECT_FALSE(delegate_->ratingSheet()) << use;
    }
    Application::shared().willEnterForeground();
    ASSERT_TRUE(delegate_->ratingSheet());
    RunLoop::main().advance(1);
    const auto sheet = delegate_->ratingSheet();
    std::shared_ptr<Button> decline;
    for (const auto& view : sheet->sheetView()->subviews()) {
        auto button = std::dynamic_pointer_cast<Button>(view);
        if (button && button->currentTitle() == "No, thanks") {
            decline = button;
        }
    }
    ASSERT_TRUE(decline);
    // The press goes through the window at the button's centre, so the button must really be
    // reachable there.
    window_->tap(decline->convertRectTo(decline->bounds(), nullptr).center());
    RunLoop::main().advance(1);
    EXPECT_FALSE(delegate_->ratingSheet());
    // Ten days and six more uses would meet both conditions again, so a missing sheet shows that
    // the refusal was remembered.
    RunLoop::main().advance(10 * kDay);
    for (int i = 0; i < 6; ++i) {
        Application::shared().willEnterForeground();
    }
    EXPECT_FALSE(delegate_->ratingSheet());
}

TEST_F(AppDelegateTest, OnlyTheConfiguredFacebookSchemeReachesTheKit) {
    launch();
    // The answer is not a sign of login: foreign schemes get true, while a refused login gets
    // false. The second scheme has one digit too many, so matching by prefix would wrongly accept
    // it.
    const struct {
        std::string url;
        bool answer;
        bool loggedIn;
    } cases[] = {
        {"fb999999999999999://authorize#access_token=abc", true, false},
        {"fb" + kAppId + "0://authorize#access_token=abc", true, false},
        {"nembrix://open", true, false},
        {"fb" + kAppId + "://authorize#error=access_denied", false, false},
        {"fb" + kAppId + "://authorize#access_token=abc&expires_in=3600", true, true},
    };
    // The cases share one kit, so the successful login has to come last.
    for (const auto& c : cases) {
        EXPECT_EQ(Application::shared().handleIncomingURL(c.url), c.answer) << c.url;
        EXPECT_EQ(SharingKit::shared().isFacebookAuthorized(), c.loggedIn) << c.url;
    }
}

TEST_F(AppDelegateTest, MalformedIdentifierIsIgnoredAndSecretsAreNeverLogged) {
    defaults_.setString("facebookAppId", "12345-secret-ish");
    defaults_.setString("twitterConsumerSecret", "s3cr3t-consumer-secret-value");
    // Capturing starts before launch() because the identifier is judged during launch.
    ScopedLogCapture log;
    launch();
    EXPECT_TRUE(SharingKit::shared().configuration().facebookAppId.empty());
    EXPECT_EQ(SharingKit::shared().configuration().twitterConsumerSecret,
              "s3cr3t-consumer-secret-value");
    EXPECT_TRUE(log.contains("facebookAppId"));
    // The log may name the setting but must not quote its rejected value.
    EXPECT_FALSE(log.contains("secret-ish"));
    EXPECT_FALSE(log.contains("s3cr3t"));
    // Without an identifier no URL is Facebook's, not even a bare "fb".
    EXPECT_TRUE(Application::shared().handleIncomingURL("fb://authorize#access_token=abc"));
    EXPECT_FALSE(SharingKit::shared().isFacebookAuthorized());
}

}  // namespace
}  // namespace nembrix
