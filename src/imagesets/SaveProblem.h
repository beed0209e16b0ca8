#pragma once

#include <string>

namespace nembrix {

// Why a save stored nothing, with the sentence a user is shown: what happened and what to do.
struct SaveProblem {
    enum class Kind {
        None,
        DiskFull,         // no room left for a file
        LibraryDamaged,   // images.db is not a database or is damaged
        LibraryInUse,     // another program holds the documents directory or the database
        LibraryUnusable,  // the documents directory is missing, not a folder, or read-only
        CapturesMissing,  // the set's captures are gone, so it would be stored without them
        Stopped,          // a stop was asked before the set was stored
        Other,
    };
    Kind kind = Kind::None;
    std::string message;

    explicit operator bool() const { return kind != Kind::None; }

    static SaveProblem diskFull();
    static SaveProblem libraryDamaged(const std::string& databasePath);
    static SaveProblem libraryInUse(const std::string& directory);
    static SaveProblem libraryUnusable(const std::string& directory, const std::string& reason);
    static SaveProblem capturesMissing(const std::string& where);
    static SaveProblem stopped();
    static SaveProblem other(const std::string& what);

    // The problem a failed write of a file in `directory` stands for, from the errno it left.
    static SaveProblem fromWriteError(int error, const std::string& directory,
                                      const std::string& file);
    // Why `directory` cannot take a set, or nothing when it is a writable folder.
    static SaveProblem checkDirectory(const std::string& directory);
};

}  // namespace nembrix
