#pragma once

#include <memory>
#include <string>

#include "common/Settings.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "platform/NavigationController.h"
#include "platform/Window.h"

namespace nembrix {

class ESImageEditor;

// Everything a snapshot of the editing screens needs, in a scratch documents directory that is
// removed afterwards: a store, an image set that can hold the processed plant sample, and a
// phone-sized window with the status bar shown. The shell's snapshots use it too.
class EditorSnapshotScene {
  public:
    EditorSnapshotScene();
    ~EditorSnapshotScene();
    EditorSnapshotScene(const EditorSnapshotScene&) = delete;
    EditorSnapshotScene& operator=(const EditorSnapshotScene&) = delete;

    ESCapturedImageSet& set() { return set_; }
    ESImageDatabase& store() { return store_; }
    Window& window() { return *window_; }

    // Captures the sample at half size and processes it as the processing screen does; false
    // (with a log line) when the sample is missing or cannot be processed.
    bool processSample(bool withBackground);
    // The same with pictures 1..`pictures` of the sample and its background, as a set of that
    // many appearances.
    bool processSampleOf(int pictures);
    // The processed sample saved into the store, as the editor's Save does; the set is cleared.
    bool storeSample();

    // The editor showing the processed sample, as after the processing screen.
    std::shared_ptr<ESImageEditor> showEditor();
    void show(ViewControllerPtr screen);

    // Lets handed-over work and animations finish, and lays the screen out as a frame would.
    void settle(double seconds = 1.0);
    bool write(const std::string& path);

  private:
    std::string directory_;
    Settings userDefaults_;
    ESImageDatabase store_;
    ESCapturedImageSet set_;
    std::shared_ptr<Window> window_;
    std::shared_ptr<NavigationController> navigation_;
};

}  // namespace nembrix
