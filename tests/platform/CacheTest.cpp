/*
 * Checks a cache bounded by a number of entries and a total cost, which drops the entries unused
 * for longest. A table of steps follows the count and cost after each operation. The last test
 * ties caches to the application: a memory warning empties them and also goes to the view
 * controllers on a navigation stack.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Application.h"
#include "platform/Cache.h"
#include "platform/NavigationController.h"
#include "platform/RunLoop.h"

using namespace nembrix;

TEST(CacheTest, KeepsTheMostRecentlyUsedWithinCountAndCost) {
    // One step on the cache and the totals expected after it. The steps build on each other, so
    // changing one shifts the expected totals of those after it. The cost counts only for 's'.
    struct Op {
        char kind;  // 's' set, 'g' get, 'r' remove
        int key;
        size_t cost;
        size_t count, totalCost;  // after the step
    };
    // Limits: 3 entries, cost 10.
    const Op ops[] = {
        {'s', 1, 2, 1, 2},   {'s', 2, 2, 2, 4},
        {'s', 3, 2, 3, 6},   {'g', 1, 0, 3, 6},  // reading makes 1 the newest: 2, 3, 1
        {'s', 4, 2, 3, 6},                       // the fourth pushes out the oldest, 2: 3, 1, 4
        {'s', 5, 7, 2, 9},                       // 6 + 7 is over 10: 3, then 1 go: 4, 5
        {'s', 4, 1, 2, 8},    // setting again replaces the value and its cost: 5, 4
        {'r', 5, 0, 1, 1},    // 4
        {'s', 6, 40, 1, 40},  // alone over the cost limit: still kept, 4 goes
    };
    Cache<int, std::string> cache(3, 10);
    for (const Op& op : ops) {
        if (op.kind == 's')
            cache.setObject(op.key, std::string("v").append(std::to_string(op.key)), op.cost);
        else if (op.kind == 'g')
            EXPECT_EQ(cache.objectForKey(op.key), std::string("v").append(std::to_string(op.key)));
        else
            cache.removeObjectForKey(op.key);
        // Checked after each step, so an eviction that comes too early or too late is pinned to
        // its step.
        EXPECT_EQ(cache.count(), op.count) << op.kind << op.key;
        EXPECT_EQ(cache.totalCost(), op.totalCost) << op.kind << op.key;
    }
    // The entry of cost 40 pushed out the rest and is itself kept, so a single object over the
    // limit can still be cached.
    EXPECT_EQ(cache.objectForKey(6), "v6");
    for (int gone : {1, 2, 3, 4, 5})
        EXPECT_FALSE(cache.objectForKey(gone)) << gone;
}

// Here only the count limits the cache. Reading 1 makes 2 the oldest, so adding 3 drops 2,
// although 1 was set first.
TEST(CacheTest, EvictsInTheOrderOfUse) {
    Cache<int, int> cache(2);
    cache.setObject(1, 10);
    cache.setObject(2, 20);
    EXPECT_EQ(cache.objectForKey(1), 10);
    cache.setObject(3, 30);
    EXPECT_FALSE(cache.objectForKey(2));
    EXPECT_EQ(cache.objectForKey(1), 10);
    EXPECT_EQ(cache.objectForKey(3), 30);
}

namespace {
// Counts the warnings it gets, so that a screen left out or told twice is noticed.
class Forgetful : public ViewController {
  public:
    int warnings = 0;
    void didReceiveMemoryWarning() override { ++warnings; }
};
}  // namespace

TEST(CacheTest, AMemoryWarningEmptiesCachesAndReachesEveryScreen) {
    // Run loop and application are shared by the whole process, so each starts afresh here.
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    Application::reset();
    auto window = View::create<Window>(Rect{0, 0, 320, 568});
    Application::shared().setWindow(window);
    auto below = std::make_shared<Forgetful>(), top = std::make_shared<Forgetful>();
    // `below` is covered by `top`, yet it has to be warned as well.
    auto nav = std::make_shared<NavigationController>(below);
    nav->pushViewController(top, false);
    window->setRootViewController(nav);

    Cache<int, std::string> cache(36);
    // The entries are set on another thread, to show that the warning clears them all the same.
    // The join comes before the count, so the two threads never use the cache at once. Fifty
    // entries against a limit of 36 leave 36.
    std::thread filler([&] {
        for (int i = 0; i < 50; ++i)
            cache.setObject(i, "preview");
    });
    filler.join();
    EXPECT_EQ(cache.count(), 36u);
    Application::shared().didReceiveMemoryWarning();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(below->warnings, 1);
    EXPECT_EQ(top->warnings, 1);
    // The cache still works afterwards, and one that is gone hears nothing.
    cache.setObject(1, "again");
    EXPECT_EQ(cache.count(), 1u);
    { Cache<int, int> shortLived; }
    // Sent after shortLived was destroyed: the warning must not reach for it, while the
    // longer-lived cache is emptied a second time.
    Application::shared().didReceiveMemoryWarning();
    EXPECT_EQ(cache.count(), 0u);
}
