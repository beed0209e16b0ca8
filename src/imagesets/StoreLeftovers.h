#pragma once

#include <string>
#include <vector>

namespace nembrix {

class ESImageDatabase;

// Files of a documents directory that belong to no stored set: files named like a set's
// ("image<N>_...") whose base no row names, and half-written files ("....tmp-XXXXXX"). They are
// what a save or a deletion leaves when its program is killed, and the effect files that
// deletions of earlier versions kept.
struct StoreLeftovers {
    std::vector<std::string> names;  // file names in the directory, sorted
    // False when the store cannot vouch that the files are of no set: its list could not be
    // read, or its name counter is behind a leftover's number (the database was emptied or
    // replaced, and the files may be all that is left of its sets). `whyKept` says which.
    bool removable = true;
    std::string whyKept;
};

StoreLeftovers findStoreLeftovers(ESImageDatabase& store);

// Removes the leftovers when they are removable; the caller holds the documents directory's lock
// (DocumentsLock), so that no other program is halfway through a save. The list of sets is read
// again first, and a file younger than that reading is kept. The names removed.
std::vector<std::string> removeStoreLeftovers(ESImageDatabase& store);

}  // namespace nembrix
