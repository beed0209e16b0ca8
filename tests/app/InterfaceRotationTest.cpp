/*
 * Turns a simulated device and checks that the interface and window size follow only where the
 * screen in front allows it. Each case builds its own window, with a portrait-only root under a
 * presented screen whose mask varies. The second test covers the order of turning by itself.
 */
#include <gtest/gtest.h>

#include "app/InterfaceRotation.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

namespace nembrix {
namespace {

class Turnable : public ViewController {
  public:
    explicit Turnable(unsigned mask) : mask_(mask) {}
    // The mask is the only thing in which the root and the front screen differ.
    unsigned supportedInterfaceOrientations() const override { return mask_; }

  private:
    unsigned mask_;
};

TEST(InterfaceRotation, InterfaceFollowsTheDeviceWhereTheFrontScreenAllows) {
    const struct {
        unsigned frontMask;
        int device;
        int interface;
        Size window;
    } cases[] = {
        {OrientationMaskAll, 3, 3, {568, 320}},
        {OrientationMaskAll, 4, 4, {568, 320}},
        {OrientationMaskAll, 2, 2, {320, 568}},
        {OrientationMaskAll, 5, 1, {320, 568}},       // face up keeps the interface
        {OrientationMaskPortrait, 3, 1, {320, 568}},  // a portrait-only screen stays upright
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << c.device << " mask " << c.frontMask);
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        Application::reset();
        auto window = View::create<Window>(Screen::main().bounds());
        Application::shared().setWindow(window);
        auto root = std::make_shared<Turnable>(OrientationMaskPortrait);
        window->setRootViewController(root);
        // The screen in front decides, not the root under it.
        root->presentViewController(std::make_shared<Turnable>(c.frontMask), false);
        // Nothing is called on this object; it only has to exist before the device turns for the
        // interface to follow.
        InterfaceRotation rotation;
        Application::shared().setDeviceOrientation(c.device);
        EXPECT_EQ(Application::shared().statusBarOrientation(), c.interface);
        EXPECT_EQ(window->bounds().size, c.window);
    }
    Application::reset();
}

TEST(InterfaceRotation, TurningClockwiseVisitsAllFourAndReturns) {
    int o = 1;
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        o = nextDeviceOrientationClockwise(o);
        seen.push_back(o);
    }
    // Starting at 1, the turns go 1 to 4, 4 to 2, 2 to 3 and 3 back to 1.
    EXPECT_EQ(seen, (std::vector<int>{4, 2, 3, 1}));
    // A value outside these four starts again at 1.
    EXPECT_EQ(nextDeviceOrientationClockwise(6), 1);
}

}  // namespace
}  // namespace nembrix
