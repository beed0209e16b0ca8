/*
 * Checks the documents folder at start and puts what it finds to the user, one question at a time.
 * The order is fixed: a usable folder, a readable library, left-over files, then an unfinished
 * photo; a failure in the first two ends the run. The sheets return at once and their buttons
 * continue the chain later, so the callbacks hold copies of the settings struct and strings. The
 * store, set and parent view behind the plain pointers must outlive the sheets. DocumentsLock
 * guards both the look at left-overs and their removal.
 */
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

// Holds the text of the last notice rather than a flag, so a changed state is told again.
constexpr const char* kIncompleteNoticeKey = "incompleteLibraryNoticed";

void alert(const std::string& title, const std::string& message) {
    std::make_shared<AlertView>(title, message, "Close")->show();
}

// "images.db.damaged-20261215-161502" beside the database.
std::string asideName(const std::string& databasePath) {
    // The stamp takes 15 characters and the terminator, so 32 leave room. localtime_r fills a
    // struct of our own instead of the shared one localtime uses.
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    return databasePath + ".damaged-" + stamp;
}

// Needs what.store. "Leave It" ends the checks for this start, so an unfinished photo is not
// offered behind a damaged library.
std::shared_ptr<ESActionSheet> offerToMoveAside(const DocumentsAtStart& what, View& parent) {
    ESImageDatabase& store = *what.store;
    const std::string path = store.databasePath();
    // Chosen once, so the name shown in the title is the one the rename uses, however long the
    // sheet stays open.
    const std::string aside = asideName(path);
    auto sheet = ESActionSheet::create();
    sheet->setTitle("The photo library at " + path +
                    " is damaged and no photo can be added to it.\nMove it aside (it is kept as " +
                    lastPathComponent(aside) + ") and start an empty one?");
    // A pointer, since capturing the reference by value would try to copy the view itself.
    View* sheetParent = &parent;
    sheet->addEntryWithTitle(
        "Move Aside", nullptr, true, [what, sheetParent, path, aside](ESActionSheet& s) {
            ESImageDatabase& store = *what.store;
            s.close();
            std::error_code error;
            // The error_code overload reports failure without throwing out of the button's
            // callback. The new name is in the same folder, so nothing has to be copied across
            // file systems.
            std::filesystem::rename(path, aside, error);
            if (error) {
                alert("Photo library not moved",
                      "The photo library at " + path +
                          " could not be moved aside: " + error.message() + ".");
                return;
            }
            ESLog("Damaged photo library moved aside to %s", aside.c_str());
            // Has to follow the rename and precede the new round of checks, which loads the store
            // again from the path that is now free.
            store.invalidate();
            // The rest of the checks now, on the empty library: an unfinished photo is offered at
            // once, not one start later.
            checkDocumentsAtStart(what, *sheetParent);
        });
    sheet->addEntryWithTitle("Leave It", nullptr, false, [](ESActionSheet& s) { s.close(); });
    sheet->showInView(parent);
    return sheet;
}

// Needs what.set; checkDocumentsAtStart tests it before coming here. Only a set that could adopt
// the files is handed over, otherwise the user is told and the capture screen stays as it is.
std::shared_ptr<ESActionSheet> offerToFinish(const DocumentsAtStart& what,
                                             const std::string& folder, View& parent) {
    auto sheet = ESActionSheet::create();
    sheet->setTitle(
        "A photo was not finished when Nembrix last ended.\nFinish it from its "
        "pictures?");
    ESCapturedImageSet* set = what.set;
    // Copied, because the button may be pressed after the caller's struct is gone. It may be
    // empty, hence the test before the call.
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
        // Removal goes through an adopted folder, so nothing is deleted when adopting fails.
        if (auto adopted = CaptureFolder::adopt(folder)) {
            adopted->remove();
        }
    });
    sheet->showInView(parent);
    return sheet;
}

// The notice is both the text shown and the value compared with the settings; repairable chooses
// between a sheet with a Repair button and a plain alert.
struct Leftovers {
    std::string notice;  // what the user is told; empty: nothing to tell
    bool repairable = false;
};

// Called with the documents lock held, as a save in progress would look like left-overs. The
// wording contains the count and, for files that stay, the reason, so a change in either makes a
// new notice.
Leftovers describeLeftovers(ESImageDatabase& store, const std::string& directory) {
    const StoreLeftovers left = findStoreLeftovers(store);
    Leftovers found;
    if (left.names.empty()) {
        return found;
    }
    const std::string count = std::to_string(left.names.size());
    found.repairable = left.removable;
    found.notice = "The photo library at " + store.databasePath() + " lists fewer photos than " +
                   directory + " holds: ";
    if (left.removable) {
        found.notice += count +
                        " files of photos whose save or deletion was cut short are there.\n"
                        "Repair removes them; Leave It keeps them.";
    } else {
        found.notice +=
            count + " files of photos it no longer lists are kept there (" + left.whyKept + ").";
    }
    return found;
}

// "Repair" removes what `nembrix gallery check --repair` removes, by the same rule; "Leave It"
// keeps every file. Either way `then` follows.
std::shared_ptr<ESActionSheet> offerToRepair(const DocumentsAtStart& what,
                                             const std::string& notice,
                                             const std::function<void()>& then, View& parent) {
    auto sheet = ESActionSheet::create();
    sheet->setTitle(notice);
    // Copied out of the struct because the callbacks run after this function has returned.
    ESImageDatabase* store = what.store;
    const std::string directory = what.directory;
    sheet->addEntryWithTitle("Repair", nullptr, true, [store, directory, then](ESActionSheet& s) {
        s.close();
        // The lock from the check was released before the sheet appeared, so it is taken anew. A
        // wait of 0 keeps the button from blocking when another program holds it. It lasts until
        // the callback returns, including the call of then.
        DocumentsLock lock(directory, std::chrono::milliseconds(0));
        if (!lock.held()) {
            alert("Photo library in use", SaveProblem::libraryInUse(directory).message);
        } else {
            // Goes by the store as it is now, not by the list behind the notice, which may have
            // aged while the sheet was open.
            const auto removed = removeStoreLeftovers(*store);
            ESLog("Removed %zu files of sets whose save or deletion was cut short", removed.size());
        }
        // Reached after a refused lock too, so the unfinished photo is still offered when the
        // repair could not run.
        if (then) {
            then();
        }
    });
    sheet->addEntryWithTitle("Leave It", nullptr, false, [then](ESActionSheet& s) {
        s.close();
        if (then) {
            then();
        }
    });
    sheet->showInView(parent);
    return sheet;
}

}  // namespace

// Returns the sheet it opened, or null when it showed an alert or had nothing to ask. A sheet
// opened later from a button is not reported to the caller.
std::shared_ptr<ESActionSheet> checkDocumentsAtStart(const DocumentsAtStart& what,
                                                     View& sheetParent) {
    // The problem converts to true when there is one. Nothing further is tried then, since the
    // library lives in that folder.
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
    // Only a damaged library leads to a question. One that is busy or unreadable for another
    // reason is left untouched, and the remaining checks are skipped.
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
    // Left-overs are looked at only while no other program is changing the folder (it would be
    // halfway through a save of its own).
    Leftovers found;
    {
        // Tries once without waiting. If the lock is taken, found stays empty and the left-overs
        // wait for a later start, but the unfinished photo is still offered.
        DocumentsLock lock(what.directory, std::chrono::milliseconds(0));
        if (lock.held()) {
            found = describeLeftovers(store, what.directory);
        }
    }
    // The same state is told once: the files stay, and so would the question.
    if (!found.notice.empty() && what.settings) {
        // Clearing the notice also drops the repair offer. If 3 files were reported last time, 3
        // again stay silent while 5 are reported; without settings the notice is shown at each
        // start.
        if (what.settings->getString(kIncompleteNoticeKey) == found.notice)
            found.notice.clear();
        else
            what.settings->setString(kIncompleteNoticeKey, found.notice);
    }
    const auto unfinished = CaptureFolder::abandoned(what.directory);
    // One thing at a time: the unfinished photo is offered once the library's state is told.
    View* parent = &sheetParent;
    // Stays empty when there is nothing to finish, which the code below and offerToRepair test
    // for.
    std::function<void()> offerUnfinished;
    if (!unfinished.empty() && what.set) {
        // One folder per run, even when several were abandoned.
        const std::string folder = unfinished.front();
        offerUnfinished = [what, folder, parent] { offerToFinish(what, folder, *parent); };
    }
    if (found.notice.empty()) {
        // Called directly instead of through offerUnfinished, whose sheet would be lost to the
        // caller.
        return offerUnfinished ? offerToFinish(what, unfinished.front(), sheetParent) : nullptr;
    }
    if (found.repairable) {
        return offerToRepair(what, found.notice, offerUnfinished, sheetParent);
    }
    // Files that can't be removed leave nothing to decide, so an alert is enough; the offer to
    // finish is passed along to follow it.
    std::make_shared<AlertView>("Photo library incomplete", found.notice, "Close", offerUnfinished)
        ->show();
    return nullptr;
}

}  // namespace nembrix
