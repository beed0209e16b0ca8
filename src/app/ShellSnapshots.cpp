/*
 * Draws snapshots of the editor as a user reaches it from a stored set, and gathers the
 * application's snapshots in one catalogue. A snapshot stores a sample set, walks from the gallery
 * through the browser to the editor, and writes the picture only if every step arrived. The steps
 * depend on settling the scene between them, since each looks for what the previous one put on
 * screen.
 */
#include "app/ShellSnapshots.h"

#include "capture/CaptureSnapshots.h"
#include "common/Log.h"
#include "editor/ESImageEditor.h"
#include "editor/EditorSnapshotScene.h"
#include "editor/EditorSnapshots.h"
#include "gallery/ESPhotoBrowser.h"
#include "gallery/ESThumbnailTableViewController.h"
#include "gallery/GallerySnapshot.h"
#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "sharing/ShareSnapshot.h"
#include "widgets/SnapshotCatalogue.h"
#include "widgets/WidgetsSnapshot.h"

namespace nembrix {

namespace {

// The gallery opened over the camera, its only thumbnail tapped, Edit pressed in the browser;
// true once the editor shows the reprocessed set.
bool openEditorThroughTheGallery(EditorSnapshotScene& scene) {
    // A plain controller is enough here, as it only has to present the gallery.
    auto camera = std::make_shared<ViewController>();
    scene.window().setRootViewController(camera);
    // The maker is set on the class, not on one browser, and refers to `scene`; the caller has to
    // remove it before the scene ends.
    ESPhotoBrowser::setEditorMaker([&scene](int index, ViewControllerPtr browser) {
        auto editor = std::make_shared<ESImageEditor>(&scene.set(), &scene.store());
        editor->currentImage = index;
        editor->browser = std::move(browser);
        return editor;
    });
    auto grid =
        std::make_shared<ESThumbnailTableViewController>(&scene.store(), &scene.set().queue());
    auto navigation = std::make_shared<NavigationController>(grid);
    camera->presentViewController(navigation, false);
    scene.settle();
    scene.settle();
    const auto& cells = grid->tableView()->visibleCells();
    // An empty table gives null here, which becomes an ordinary failure below. The cast relies on
    // this grid's cells being thumbnail cells.
    auto* thumbnail = cells.empty()
                          ? nullptr
                          : std::static_pointer_cast<ESThumbnailViewCell>(cells.begin()->second)
                                ->imageViewAtPos(0);
    if (!thumbnail)
        return false;
    // Taps the middle of the thumbnail through the window, so the browser is opened by touch
    // handling and not by a direct call. The cast below then tells whether it really came up.
    scene.window().tap(thumbnail->convertRectTo(thumbnail->bounds(), nullptr).center());
    scene.settle();
    auto* browser = dynamic_cast<ESPhotoBrowser*>(navigation->topViewController());
    if (!browser)
        return false;
    browser->onEdit();
    // Several rounds give the reprocessing time to finish before the result is checked.
    for (int i = 0; i < 4; ++i)
        scene.settle();
    // The set is reprocessed: it has its final picture again.
    return dynamic_cast<ESImageEditor*>(navigation->topViewController()) &&
           !scene.set().getFinalImage().empty();
}

bool storedSetEditorSnapshot(const std::string& path, bool landscape) {
    EditorSnapshotScene scene;
    // The gallery is opened only if the sample was stored.
    const bool opened = scene.storeSample() && openEditorThroughTheGallery(scene);
    // Done on success and failure alike, because the maker must not outlive `scene`.
    ESPhotoBrowser::setEditorMaker(nullptr);
    if (!opened) {
        ESLog("snapshot: the stored set's editor could not be opened");
        return false;
    }
    // Turned only after the editor is open, so the walk through the gallery is the same for both
    // snapshots; the extra settling lets the new orientation take effect before writing.
    if (landscape) {
        Application::shared().setStatusBarOrientation(InterfaceOrientationLandscapeLeft);
        scene.settle();
    }
    return scene.write(path);
}

}  // namespace

// Registers the two variants under their own names; the scene is built only when an entry is run.
void addShellSnapshots(SnapshotCatalogue& catalogue) {
    catalogue.add("editor-stored",
                  [](const std::string& path) { return storedSetEditorSnapshot(path, false); });
    catalogue.add("editor-stored-landscape",
                  [](const std::string& path) { return storedSetEditorSnapshot(path, true); });
}

SnapshotCatalogue makeApplicationSnapshotCatalogue() {
    SnapshotCatalogue catalogue;
    addWidgetsSnapshots(catalogue);
    addCaptureSnapshots(catalogue);
    addEditorSnapshots(catalogue);
    addSharingSnapshots(catalogue);
    addGallerySnapshots(catalogue);
    addShellSnapshots(catalogue);
    return catalogue;
}

}  // namespace nembrix
