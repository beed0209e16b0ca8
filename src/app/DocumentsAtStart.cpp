#include "app/DocumentsAtStart.h"

#include <ctime>
#include <filesystem>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "imagesets/CaptureFolder.h"
#include "imagesets/DocumentsLock.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/SaveProblem.h"
#include "imagesets/StoreLeftovers.h"
#include "platform/SystemActionSheet.h"
#include "widgets/ESActionSheet.h"

namespace nembrix {

namespace {

constexpr const char* kIncompleteNoticeKey = "incompleteLibraryNoticed";

void alert(const std::string& title, const std::string& message) {
    std::make_shared<AlertView>(title, message, "Close")->show();
}

// "images.db.damaged-20261215-161502" beside the database.
std::string asideName(const std::string& databasePath) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    return databasePath + ".damaged-" + stamp;
}

std::shared_ptr<ESActionSheet> offerToMoveAside(const DocumentsAtStart& what, View& parent) {
    ESImageDatabase& store = *what.store;
    const std::string path = store.databasePath();
    const std::string aside = asideName(path);
    auto sheet = ESActionSheet::create();
    sheet->setTitle("The photo library at " + path +
                    " is damaged and no photo can be added to it.\nMove it aside (it is kept as " +
                    lastPathComponent(aside) + ") and start an empty one?");
    View* sheetParent = &parent;
    sheet->addEntryWithTitle(
        "Move Aside", nullptr, true, [what, sheetParent, path, aside](ESActionSheet& s) {
            ESImageDatabase& store = *what.store;
            s.close();
            std::error_code error;
            std::filesystem::rename(path, aside, error);
            if (error) {
                alert("Photo library not moved",
                      "The photo library at " + path +
                          " could not be moved aside: " + error.message() + ".");
                return;
            }
            ESLog("Damaged photo library moved aside to %s", aside.c_str());
            store.invalidate();
            // The rest of the checks now, on the empty library: an unfinished photo is offered at
            // once, not one start later.
            checkDocumentsAtStart(what, *sheetParent);
        });
    sheet->addEntryWithTitle("Leave It", nullptr, false, [](ESActionSheet& s) { s.close(); });
    sheet->showInView(parent);
    return sheet;
}

std::shared_ptr<ESActionSheet> offerToFinish(const DocumentsAtStart& what,
                                             const std::string& folder, View& parent) {
    auto sheet = ESActionSheet::create();
    sheet->setTitle(
        "A photo was not finished when Nembrix last ended.\nFinish it from its "
        "pictures?");
    ESCapturedImageSet* set = what.set;
    const auto handOver = what.handOver;
    sheet->addEntryWithTitle("Finish", nullptr, false, [set, handOver, folder](ESActionSheet& s) {
        s.close();
        if (!set->adoptTemporaryFiles(folder)) {
            alert("Photo not finished", "Its pictures in " + folder + " can't be read.");
            return;
        }
        if (handOver) {
            handOver();
        }
    });
    sheet->addEntryWithTitle("Discard", nullptr, true, [folder](ESActionSheet& s) {
        s.close();
        if (auto adopted = CaptureFolder::adopt(folder)) {
            adopted->remove();
        }
    });
    sheet->showInView(parent);
    return sheet;
}

}  // namespace

std::shared_ptr<ESActionSheet> checkDocumentsAtStart(const DocumentsAtStart& what,
                                                     View& sheetParent) {
    if (const SaveProblem problem = SaveProblem::checkDirectory(what.directory)) {
        alert("Photos can't be kept", problem.message +
                                          " You can still take photos; saving works again once "
                                          "the folder is usable.");
        return nullptr;
    }
    if (!what.store) {
        return nullptr;
    }
    ESImageDatabase& store = *what.store;
    store.loadFromDb();
    if (store.loadFailed()) {
        switch (store.lastFailure()) {
            case ESImageDatabase::Failure::Damaged:
                return offerToMoveAside(what, sheetParent);
            case ESImageDatabase::Failure::Busy:
                alert("Photo library in use", SaveProblem::libraryInUse(what.directory).message);
                return nullptr;
            default:
                alert("Photo library unreadable", "The photo library at " + store.databasePath() +
                                                      " can't be read: " + store.lastError() + ".");
                return nullptr;
        }
    }
    // Left-overs go only while no other program is changing the folder (it would be halfway
    // through a save of its own).
    std::string incomplete;
    {
        DocumentsLock lock(what.directory, std::chrono::milliseconds(0));
        if (lock.held()) {
            const auto removed = removeStoreLeftovers(store);
            if (!removed.empty()) {
                ESLog("Removed %zu files of sets whose save or deletion was cut short",
                      removed.size());
            }
            const StoreLeftovers kept = findStoreLeftovers(store);
            if (!kept.removable && !kept.names.empty()) {
                incomplete = "The photo library at " + store.databasePath() +
                             " lists fewer photos than " + what.directory +
                             " holds: " + std::to_string(kept.names.size()) +
                             " files of photos it no longer lists are kept there.";
            }
        }
    }
    // The same incomplete library is told once: the files stay, and so would the alert.
    if (!incomplete.empty() && what.settings) {
        if (what.settings->getString(kIncompleteNoticeKey) == incomplete)
            incomplete.clear();
        else
            what.settings->setString(kIncompleteNoticeKey, incomplete);
    }
    const auto unfinished = CaptureFolder::abandoned(what.directory);
    if (unfinished.empty() || !what.set) {
        if (!incomplete.empty()) {
            alert("Photo library incomplete", incomplete);
        }
        return nullptr;
    }
    if (incomplete.empty()) {
        return offerToFinish(what, unfinished.front(), sheetParent);
    }
    // One thing at a time: the offer comes when the alert is closed.
    View* parent = &sheetParent;
    const std::string folder = unfinished.front();
    std::make_shared<AlertView>("Photo library incomplete", incomplete, "Close",
                                [what, folder, parent] { offerToFinish(what, folder, *parent); })
        ->show();
    return nullptr;
}

}  // namespace nembrix
