/*
 * Turns the cause of a failed save into a kind and a sentence for the user. For a failed write the
 * errno decides, and where the folder itself may be to blame it is examined first, so that the
 * message names the real obstacle. A default-constructed result means no problem and tests false,
 * which is how the folder check reports success.
 */
#include "imagesets/SaveProblem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nembrix {

SaveProblem SaveProblem::diskFull() {
    return {Kind::DiskFull, "The disk is full. Free some space, then save again."};
}

SaveProblem SaveProblem::libraryDamaged(const std::string& databasePath) {
    return {Kind::LibraryDamaged, "The photo library at " + databasePath +
                                      " is damaged, so no photo can be added to it."};
}

SaveProblem SaveProblem::libraryInUse(const std::string& directory) {
    return {Kind::LibraryInUse, "Another program is using the photo library at " + directory +
                                    ". Try again when it has finished."};
}

SaveProblem SaveProblem::libraryUnusable(const std::string& directory, const std::string& reason) {
    // The reason lands in mid-sentence and the full stop is added here, so pass it without one.
    return {Kind::LibraryUnusable,
            "The photo library folder " + directory + " can't be used: " + reason + "."};
}

SaveProblem SaveProblem::capturesMissing(const std::string& where) {
    return {Kind::CapturesMissing, "The captured pictures of this photo are missing from " + where +
                                       ", so it can't be saved whole."};
}

SaveProblem SaveProblem::stopped() {
    return {Kind::Stopped, "Saving was stopped; nothing was stored."};
}

SaveProblem SaveProblem::other(const std::string& what) {
    return {Kind::Other, "The photo could not be saved: " + what + "."};
}

SaveProblem SaveProblem::fromWriteError(int error, const std::string& directory,
                                        const std::string& file) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:  // a file-size limit says the same to this program
            return diskFull();
        case EACCES:
        case EPERM:
        case EROFS:
        case ENOTDIR:
        case ENOENT:
            // These errors can come from the folder or from the file alone. A read-only folder
            // yields "it is read-only"; if the folder passes, the message names the file and the
            // errno instead, still as LibraryUnusable.
            if (auto problem = checkDirectory(directory)) {
                return problem;
            }
            return libraryUnusable(directory,
                                   file + " can't be written (" + std::strerror(error) + ")");
        default:
            return other(file + " can't be written (" +
                         std::string(error ? std::strerror(error) : "unknown error") + ")");
    }
}

SaveProblem SaveProblem::checkDirectory(const std::string& directory) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0) {
        return libraryUnusable(directory, std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode)) {
        return libraryUnusable(directory, "it is a file, not a folder");
    }
    // Creating a file in a folder takes both write and search permission, so both are asked for.
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        return libraryUnusable(directory, "it is read-only");
    }
    return {};
}

}  // namespace nembrix
