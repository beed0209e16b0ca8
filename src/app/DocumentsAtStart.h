#pragma once

#include <functional>
#include <memory>
#include <string>

namespace nembrix {

class ESActionSheet;
class ESCapturedImageSet;
class ESImageDatabase;
class Settings;
class View;

// What the application looks at in its documents folder when it starts, and what it tells the
// user, one alert or sheet at a time; the capture screen stays usable whatever it finds, and
// nothing is overwritten or deleted without the user's word:
// - a folder that cannot keep photos (missing, a file, read-only): an alert naming it and why;
// - a photo library that is damaged: a sheet offering to move it aside (kept, renamed with the
//   date) and start an empty one, or to leave it;
// - a library another program holds, or one that cannot be read: an alert;
// - a library emptied or replaced while its photos' files are still there: an alert (the files
//   stay);
// - files of sets whose save or deletion was cut short: a sheet offering to repair (remove them,
//   by the rule of the command line's repair, under the folder's lock) or to leave them (the
//   same left-overs are not asked about again);
// - a new set whose program ended before it was saved: a sheet offering to finish it from its
//   pictures (handed to processing and the editor) or to discard it.
struct DocumentsAtStart {
    std::string directory;
    ESImageDatabase* store = nullptr;   // the store in `directory`
    ESCapturedImageSet* set = nullptr;  // receives an unfinished set's pictures
    // Presents processing and the editor for `set` (the capture screen's hand-over).
    std::function<void()> handOver;
    // Remembers what was told, so the same incomplete library is told once (none: every start).
    Settings* settings = nullptr;
};

// Runs the checks above; the sheet it shows, if any (for tests), else null.
std::shared_ptr<ESActionSheet> checkDocumentsAtStart(const DocumentsAtStart& what,
                                                     View& sheetParent);

}  // namespace nembrix
