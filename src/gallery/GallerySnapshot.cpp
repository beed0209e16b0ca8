/*
 * Draws the gallery's screens into PNG files for the snapshot catalogue. Every entry works in its
 * own SnapshotGallery, whose constructor fills a temporary store and opens a window, and whose
 * destructor takes both down. The grid and browser entries present a screen there and call
 * settle() until loading and animations have come through, while the framed thumbnail puts its
 * views on the window directly. write() draws the window as it stands, so everything to be seen
 * has to arrive before it. The gallery resets the shared Application at both ends, so two must not
 * be alive at once.
 */
#include "gallery/GallerySnapshot.h"

#include <algorithm>
#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Resources.h"
#include "common/Settings.h"
#include "common/WorkQueue.h"
#include "gallery/ESPhotoBrowser.h"
#include "gallery/ESThumbnailTableViewController.h"
#include "gallery/ThumbnailFrame.h"
#include "imageio/JpegCodec.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/ESImageDatabaseItem.h"
#include "imagesets/Thumbnails.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "widgets/ESTheme.h"
#include "widgets/SnapshotCatalogue.h"

namespace nembrix {

namespace {

// Twice the number of samples: each is used once as it is and once mirrored.
constexpr int kSets = 12;

// A temporary documents directory with stored sets made from the sample pictures, and a
// phone-sized window whose root stands in for the capture screen. Cleans up after itself.
class SnapshotGallery {
  public:
    // The order counts: the settings and the store need the directory, the sets have to be stored
    // before a screen reads them, and the Application is reset before it is given the new window.
    SnapshotGallery() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "nembrix-gallery-XXXXXX").string();
        // mkdtemp() replaces the X's in the buffer itself, so only afterwards does the pattern
        // hold the real path.
        if (::mkdtemp(pattern.data()))
            dir_ = pattern;
        settings_ = std::make_unique<Settings>(dir_ + "/settings.json");
        store_ = std::make_unique<ESImageDatabase>(dir_, settings_.get());
        fillStore();
        applyTheme();
        Application::reset();
        window_ = View::create<Window>(Screen::main().bounds());
        Application::shared().setWindow(window_);
        camera_ = std::make_shared<ViewController>();
        window_->setRootViewController(camera_);
    }
    // Screens are dismissed and the queue is run out while the store still exists, since jobs may
    // be using it; the directory is deleted after that.
    ~SnapshotGallery() {
        if (camera_->presentedViewController())
            camera_->dismissViewController(false);
        RunLoop::main().advance(1);
        queue_.sync([] {});
        window_->setRootViewController(nullptr);
        Application::reset();
        // The overload with an error code does not throw for a file it can't delete; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    ESImageDatabase& store() { return *store_; }
    WorkQueue& queue() { return queue_; }
    const std::shared_ptr<Window>& window() const { return window_; }

    void present(ViewControllerPtr screen) {
        camera_->presentViewController(std::move(screen), false);
        settle();
    }
    // Lets the work queue finish and its results and animations arrive.
    void settle() {
        // Several rounds, because the result of one job can start another. The empty job waits for
        // those queued before it, the condition that is never true keeps the run loop going for
        // the full 0.05 s, and advance() moves delayed calls and animations on, 2 s over the four
        // rounds.
        for (int i = 0; i < 4; ++i) {
            queue_.sync([] {});
            RunLoop::main().runUntil([] { return false; }, 0.05);
            RunLoop::main().drainDispatched();
            RunLoop::main().advance(0.5);
        }
    }
    bool write(const std::string& path) {
        return writeSnapshotPng(*window_, Screen::main().scale, path);
    }

  private:
    void fillStore() {
        const char* samples[] = {"street/1.jpg",     "plant-aloe/1.jpg", "street/2.jpg",
                                 "plant-aloe/2.jpg", "street/back.jpg",  "plant-aloe/back.jpg"};
        for (int i = 0; i < kSets; ++i) {
            auto picture = readJpegFile(joinPath(sampleDirectory(), samples[i % 6]));
            // A missing sample is noted and skipped, so the store can end up with fewer than kSets
            // sets.
            if (!picture) {
                noteMissingResource(std::string("samples/") + samples[i % 6]);
                continue;
            }
            // Each sample keeps its proportions and orientation tag, as a final picture would.
            const double f = 640.0 / std::max(picture->pixelWidth(), picture->pixelHeight());
            cv::Mat small;
            // The factor brings the longer side to 640: a picture of 3264 by 2448 gets f = 0.196
            // and becomes 640 by 480.
            cv::resize(picture->pixels(), small, {}, f, f, cv::INTER_AREA);
            // The later sets are mirrored as shown, so the grid does not repeat itself.
            const bool swapped = areCoordinatesSwapped(picture->imageOrientation());
            // The pixels are stored unrotated. When the orientation swaps the axes, left and right
            // as shown run along the stored columns, so the flip has to be top to bottom (0)
            // instead of left to right (1).
            if (i >= 6)
                cv::flip(small, small, swapped ? 0 : 1);
            const Picture final(small, picture->imageOrientation());
            const std::string base =
                dir_ + "/" + store_->getUniqueImageNameBase().value_or("image");
            // The picture and both thumbnails are written under the base name before
            // insertImage(), so the set has its files by the time the store lists it.
            writeJpegFile(*ESImageDatabaseItem::fileNameFor(kFinalPictureFile, base), final);
            for (const bool landscape : {false, true})
                generateThumbnailFor(
                    final,
                    ESImageDatabaseItem::fileNameFor(
                        landscape ? kLandscapeThumbnailFile : kPortraitThumbnailFile, base),
                    landscape);
            store_->insertImage(base);
        }
    }

    // Members are destroyed in reverse order: the queue goes before the store its jobs may use,
    // and the store before the settings it was given a pointer to.
    std::string dir_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<ESImageDatabase> store_;
    WorkQueue queue_{"snapshot-gallery"};
    std::shared_ptr<Window> window_;
    ViewControllerPtr camera_;
};

bool writeGrid(const std::string& path, bool selecting) {
    SnapshotGallery gallery;
    auto grid =
        std::make_shared<ESThumbnailTableViewController>(&gallery.store(), &gallery.queue());
    gallery.present(std::make_shared<NavigationController>(grid));
    if (selecting) {
        grid->onAction();
        // Only cells on screen are searched, so items 9 and 10 are marked only if their rows are
        // visible. The touch goes straight to the grid, without passing through the cell.
        for (const auto& [row, cell] : grid->tableView()->visibleCells()) {
            // The cast is unchecked: every row of this table has to be an ESThumbnailViewCell.
            auto c = std::static_pointer_cast<ESThumbnailViewCell>(cell);
            for (int i = 0; i < c->numVisibleItems; ++i)
                if (auto* place = c->imageViewAtPos(i);
                    place && (place->itemIndex == 9 || place->itemIndex == 10))
                    grid->imageTouchesBegan(*place);
        }
        gallery.settle();
    }
    return gallery.write(path);
}

bool writeBrowser(const std::string& path, bool barsHidden) {
    SnapshotGallery gallery;
    auto browser = std::make_shared<ESPhotoBrowser>(&gallery.store());
    browser->wantsFullScreenLayout = false;
    browser->setInitialPageIndex(1);
    // The browser is pushed over a plain screen instead of being the root, so the navigation has
    // something to go back to.
    auto navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    gallery.present(navigation);
    navigation->pushViewController(browser, false);
    gallery.settle();
    // Page 1 has a neighbour on either side, hence three photos. After 5 s without them the
    // snapshot is drawn with what has loaded.
    RunLoop::main().runUntil([&] { return browser->loadedPhotoIndexes().size() >= 3; }, 5);
    gallery.settle();
    // Has to outlast the browser's delay for hiding its bars; with a longer delay they would still
    // be in the picture.
    if (barsHidden)
        RunLoop::main().advance(6);
    return gallery.write(path);
}

// Both framed pictures of one set at their size on the gallery background, and the portrait one
// at twice its size to show the frame's edge.
bool writeFramedThumbnail(const std::string& path) {
    SnapshotGallery gallery;
    const auto& window = gallery.window();
    auto root = View::create<View>(window->bounds());
    root->setBackgroundPattern(Image::named("backgroundSmall"));
    window->addSubview(root);
    double y = 20;
    for (const bool landscape : {false, true}) {
        const auto thumbnail = loadThumbnail(0, landscape, gallery.store());
        const ImagePtr canvas = createMask(landscape);
        if (!thumbnail || !canvas) {
            ESLog("framed-thumbnail: no thumbnail or frame");
            return false;
        }
        const ImagePtr thumbImage = Image::fromPicture(*thumbnail);
        const ImagePtr framed = blendMask(*canvas, thumbImage.get());
        const Size s = framed->size();
        auto view = View::create<ImageView>(framed);
        // Centred across the window: at 320 points wide, a framed picture of 100 starts at x = 110
        // and its double at x = 60.
        view->setFrame({(window->bounds().width() - s.width) / 2, y, s.width, s.height});
        root->addSubview(view);
        y += s.height + 16;
        if (!landscape) {
            auto large = View::create<ImageView>(framed);
            large->setFrame({(window->bounds().width() - 2 * s.width) / 2,
                             window->bounds().height() - 2 * s.height - 20, 2 * s.width,
                             2 * s.height});
            root->addSubview(large);
        }
    }
    RunLoop::main().advance(0.5);
    return gallery.write(path);
}

}  // namespace

void addGallerySnapshots(SnapshotCatalogue& catalogue) {
    // An entry is given only the path, so the lambda fixes the flag that tells the two looks of a
    // screen apart.
    catalogue.add("gallery-grid", [](const std::string& path) { return writeGrid(path, false); });
    catalogue.add("gallery-select", [](const std::string& path) { return writeGrid(path, true); });
    catalogue.add("photo-browser",
                  [](const std::string& path) { return writeBrowser(path, false); });
    catalogue.add("photo-browser-bars-hidden",
                  [](const std::string& path) { return writeBrowser(path, true); });
    catalogue.add("framed-thumbnail", writeFramedThumbnail);
}

}  // namespace nembrix
