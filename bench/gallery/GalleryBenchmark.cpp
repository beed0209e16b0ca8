// The gallery on large stores: the grid's first screen and one screen of scrolling over 10,000
// sets (main-thread time; picture jobs run on their queue meanwhile), and the browser's resident
// memory while paging through 50 sets of full-size pictures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/Log.h"
#include "common/Settings.h"
#include "common/WorkQueue.h"
#include "gallery/ESPhotoBrowser.h"
#include "gallery/ESThumbnailTableViewController.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/ESImageDatabaseItem.h"
#include "imagesets/SqliteDatabase.h"
#include "imagesets/Thumbnails.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "widgets/ESTheme.h"

namespace fs = std::filesystem;
using namespace nembrix;

namespace {

using Clock = std::chrono::steady_clock;

// Reads the real steady clock, while Stage puts the run loop on a virtual one. The result is
// therefore the true cost of the work, whatever time the run loop believes has passed. The
// fraction of a millisecond is kept.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Scans the Linux status file of this process for its resident size. A line such as "VmRSS:
// 12345 kB" loses its six-character label, then stol skips the blanks and stops at the unit, which
// gives 12345. The result is 0 when the file can't be opened or has no such line.
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// A store of `sets` rows in a temporary documents directory; the last `withFiles` sets get a
// final picture (a copy of `picture`) and, when asked, both thumbnails.
class BenchStore {
  public:
    // Row i gets position i - 1 and the path prefix root/image<i>_, so positions count from 0 and
    // file names from 1. The directory must be new: copy_file throws if a target already exists.
    BenchStore(int sets, int withFiles, const std::string& picture, bool thumbnails) {
        std::string pattern = (fs::temp_directory_path() / "nembrix-bench-gallery-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so root_ may take the pattern only after
        // this call.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root_ = pattern;
        defaults_ = std::make_unique<Settings>(root_ + "/settings.json");
        {
            // Made once to create the tables; the rows go in with one transaction.
            ESImageDatabase empty(root_, defaults_.get());
            auto database = SqliteDatabase::open(empty.databasePath());
            // Without the explicit transaction SQLite would commit each insert by itself, which
            // makes thousands of rows very slow to add.
            database->execute("begin");
            for (int i = 1; i <= sets; ++i)
                database->execute("insert into images (position, path) values (?, ?)",
                                  {int64_t{i - 1}, root_ + "/image" + std::to_string(i) + "_"});
            database->execute("commit");
        }
        // Opened only after the commit and after the first store and its connection have gone out
        // of scope, so it starts with all the rows in place.
        store_ = std::make_unique<ESImageDatabase>(root_, defaults_.get());
        const auto source = readJpegFile(picture);
        // With 10000 sets and 16 with files, this runs from 9985 to 10000. If the sample can't be
        // read the loop is skipped, and the store keeps its rows without any pictures.
        for (int i = sets - withFiles + 1; i <= sets && source; ++i) {
            const std::string base = root_ + "/image" + std::to_string(i) + "_";
            fs::copy_file(picture, *ESImageDatabaseItem::fileNameFor(kFinalPictureFile, base));
            if (thumbnails)
                for (const bool landscape : {false, true})
                    generateThumbnailFor(
                        *source,
                        ESImageDatabaseItem::fileNameFor(
                            landscape ? kLandscapeThumbnailFile : kPortraitThumbnailFile, base),
                        landscape);
        }
    }
    ~BenchStore() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    ESImageDatabase& store() { return *store_; }

  private:
    std::string root_;
    // Must stay declared before store_, which is given a raw pointer to these settings: members
    // are destroyed in reverse order, so the store goes first.
    std::unique_ptr<Settings> defaults_;
    std::unique_ptr<ESImageDatabase> store_;
};

// A fresh application for one iteration: quiet log, virtual run loop, themed window and an empty
// root controller to present from. It is declared first in each loop body, so it is destroyed
// after the other locals there.
struct Stage {
    Stage() {
        setLogSink(std::make_shared<QuietLogSink>());
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        Application::reset();
        applyTheme();
        window = View::create<Window>(Screen::main().bounds());
        Application::shared().setWindow(window);
        camera = std::make_shared<ViewController>();
        window->setRootViewController(camera);
    }
    ~Stage() {
        // Teardown runs from the top down: first what is presented, then the root controller, then
        // the application. The second of virtual time in between lets work still waiting on the
        // run loop finish while window and camera exist.
        if (camera->presentedViewController())
            camera->dismissViewController(false);
        RunLoop::main().advance(1);
        window->setRootViewController(nullptr);
        Application::reset();
    }
    std::shared_ptr<Window> window;
    ViewControllerPtr camera;
};

const std::string kPicture = std::string(NEMBRIX_SAMPLES_DIR) + "/street/1.jpg";

void BM_GridFirstScreen10000Sets(benchmark::State& state) {
    // Built once, outside the loop, so the cost of making 10,000 rows and the thumbnails never
    // enters a measured time.
    BenchStore data(10000, 16, kPicture, true);
    double worst = 0;
    for (auto _ : state) {
        Stage stage;
        WorkQueue queue("bench-grid");
        // The clock starts after the stage and the queue are ready. It covers creating the grid,
        // presenting it without animation and forcing the layout that would otherwise wait.
        const auto start = Clock::now();
        auto grid = std::make_shared<ESThumbnailTableViewController>(&data.store(), &queue);
        stage.camera->presentViewController(std::make_shared<NavigationController>(grid), false);
        stage.window->layoutIfNeeded();
        const double ms = millisecondsSince(start);
        worst = std::max(worst, ms);
        // The library expects seconds, hence the division: 50 ms is passed on as 0.05.
        state.SetIterationTime(ms / 1000);
        // Passes an empty job through the queue before the iteration's objects go away. The time
        // is already recorded, so this wait doesn't count.
        queue.sync([] {});
    }
    state.counters["worst_ms"] = worst;
    state.counters["limit_ms"] = 100;
}
// With manual time the library reports only what SetIterationTime was given, so stage setup and
// teardown stay out of the result.
BENCHMARK(BM_GridFirstScreen10000Sets)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One screen of scrolling in 20 steps of a frame each: the longest main-thread step.
void BM_GridScrollOneScreen(benchmark::State& state) {
    BenchStore data(10000, 40, kPicture, true);
    double worst = 0;
    for (auto _ : state) {
        Stage stage;
        WorkQueue queue("bench-grid");
        auto grid = std::make_shared<ESThumbnailTableViewController>(&data.store(), &queue);
        stage.camera->presentViewController(std::make_shared<NavigationController>(grid), false);
        auto& table = *grid->tableView();
        if (grid->numRows() == 0) {
            state.SkipWithError("the grid shows no rows");
            break;
        }
        // The starting offset is whatever the grid chose when it was presented; the steps are
        // measured from there and not from zero.
        const double from = table.contentOffset().y;
        const double screen = table.bounds().height();
        double total = 0;
        for (int step = 1; step <= 20; ++step) {
            const auto start = Clock::now();
            // Moves towards smaller offsets, to a position worked out from the start so that
            // rounding doesn't add up. For a table 480 high, step 1 lies 24 above the start and
            // step 20 the full 480.
            table.setContentOffset({0, from - screen * step / 20});
            table.layoutIfNeeded();
            // Blocks handed back to the main thread are run inside the timed step, so delivering
            // finished pictures counts against it.
            RunLoop::main().drainDispatched();
            const double ms = millisecondsSince(start);
            worst = std::max(worst, ms);
            total += ms;
        }
        state.SetIterationTime(total / 1000);
        // Between iterations the queue is passed through and its last results are delivered, both
        // untimed, while the grid is still there to receive them.
        queue.sync([] {});
        RunLoop::main().drainDispatched();
    }
    state.counters["worst_step_ms"] = worst;
    state.counters["limit_ms"] = 16;
}
BENCHMARK(BM_GridScrollOneScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Pages through 50 full-size pictures (1536x1152): the most pictures decoded at once and the
// growth of the resident size over the first page.
void BM_BrowserPagingMemory(benchmark::State& state) {
    BenchStore data(50, 50, kPicture, false);
    size_t mostLoaded = 0;
    long firstPage = 0, peak = 0;
    for (auto _ : state) {
        Stage stage;
        auto browser = std::make_shared<ESPhotoBrowser>(&data.store());
        browser->wantsFullScreenLayout = false;
        browser->setInitialPageIndex(0);
        auto navigation =
            std::make_shared<NavigationController>(std::make_shared<ViewController>());
        stage.camera->presentViewController(navigation, false);
        navigation->pushViewController(browser, false);
        RunLoop::main().advance(1);
        // The baseline is taken once the first page has had a second of virtual time, so the
        // program itself, the store and that page don't count as growth.
        firstPage = residentKilobytes();
        if (!browser->pagingScrollView()) {
            state.SkipWithError("the browser shows no pages");
            break;
        }
        auto& pager = *browser->pagingScrollView();
        for (unsigned page = 1; page < 50; ++page) {
            // Page offsets are multiples of the pager's width: at a width of 320, page 3 starts at
            // 960. Page 0 is already showing, so the loop starts at 1.
            pager.setContentOffset({pager.bounds().width() * page, 0});
            // Waits until three pictures are loaded, or gives up after the time limit, so that the
            // samples below see the pager after loading and not before it.
            RunLoop::main().runUntil([&] { return browser->loadedPhotoIndexes().size() >= 3; }, 5);
            mostLoaded = std::max(mostLoaded, browser->loadedPhotoIndexes().size());
            peak = std::max(peak, residentKilobytes());
        }
        // The condition is never true, so this simply runs the loop for its full 0.2 seconds
        // before the stage is torn down.
        RunLoop::main().runUntil([] { return false; }, 0.2);
    }
    state.counters["most_pictures_decoded"] = double(mostLoaded);
    state.counters["rss_growth_MB"] = double(peak - firstPage) / 1024;
    // Four bytes a pixel: 1536 * 1152 * 4 is 7,077,888 bytes, or 6.75 MB. It gives a scale for
    // judging the growth above.
    state.counters["one_picture_MB"] = 1536.0 * 1152 * 4 / (1024 * 1024);
}
BENCHMARK(BM_BrowserPagingMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
