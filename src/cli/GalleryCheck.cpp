// `nembrix gallery check`: is every stored set whole, and is nothing left over?
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <opencv2/core.hpp>
#include <set>

#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/GalleryImageSetCommands.h"
#include "common/Paths.h"
#include "imageio/JpegCodec.h"
#include "imagesets/CaptureFolder.h"
#include "imagesets/DocumentsLock.h"
#include "imagesets/ESCapturedImageSet.h"
#include "imagesets/ESImageDatabase.h"
#include "imagesets/StoreLeftovers.h"
#include "imagesets/StoredSetShape.h"

namespace nembrix::cli {

namespace {

// A reopened set's render may differ from its stored photo by JPEG noise only.
constexpr double kMaxMeanDifference = 4.0;

cv::Size pictureSize(const std::optional<Picture>& picture) {
    return picture ? cv::Size(picture->pixelWidth(), picture->pixelHeight()) : cv::Size();
}

std::string sizeText(cv::Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The problems of one set's files, empty when it is whole: all its captures (as many as it has
// pictures, StoredSetShape) of one size, its subject masks of one size, its blend masks of its
// photo's size, the photo no larger than the captures, a whole homography file of as many
// pictures.
std::vector<std::string> fileProblems(const ESImageDatabaseItem& item) {
    std::vector<std::string> problems;
    const auto read = [&](int kind) { return readJpegFile(*item.fileNameFor(kind)); };
    const cv::Size first = pictureSize(read(kFirstCaptureFile));
    const cv::Size photo = pictureSize(read(kFinalPictureFile));
    if (first.empty() || photo.empty()) {
        problems.push_back("its first picture or its photo cannot be read");
        return problems;
    }
    const StoredSetShape shape = inspectStoredSet(item);
    const cv::Size second = pictureSize(readJpegFile(*item.captureFileFor(2, shape.appearances)));
    if (second != first) {
        problems.push_back("second picture " + sizeText(second) + ", first " + sizeText(first));
    }
    if (fileExists(*item.fileNameFor(kBackgroundCaptureFile)) &&
        pictureSize(read(kBackgroundCaptureFile)) != first) {
        problems.push_back("background of another size than the pictures");
    }
    const cv::Size mask1 = pictureSize(read(kMask1File));
    if (mask1.empty() || pictureSize(read(kMask2File)) != mask1) {
        problems.push_back("subject masks missing or of different sizes");
    }
    if (pictureSize(read(kBlendedMaskFile)) != photo) {
        problems.push_back("blend mask of another size than the photo " + sizeText(photo));
    }
    if (photo.width > first.width || photo.height > first.height) {
        problems.push_back("photo " + sizeText(photo) + " larger than its pictures");
    }
    problems.insert(problems.end(), shape.problems.begin(), shape.problems.end());
    if (shape.appearances > 2 && !fileExists(*item.fileNameFor(kBackgroundCaptureFile))) {
        problems.push_back(std::to_string(shape.appearances) + " pictures without a background");
    }
    for (int which = kFirstExtraAppearance; which <= shape.appearances; ++which) {
        const auto sizeOf = [&](AppearanceFileKind kind) -> std::optional<cv::Size> {
            const std::string path = *item.appearanceFileFor(kind, which);
            return fileExists(path) ? std::optional(pictureSize(readJpegFile(path)))
                                    : std::nullopt;  // reported missing above
        };
        const std::string number = std::to_string(which);
        if (const auto size = sizeOf(AppearanceFileKind::Capture); size && *size != first) {
            problems.push_back("picture " + number + " " + sizeText(*size) + ", first " +
                               sizeText(first));
        }
        if (const auto size = sizeOf(AppearanceFileKind::DifferenceMask); size && *size != mask1) {
            problems.push_back("subject mask " + number + " of another size than mask 1");
        }
        if (const auto size = sizeOf(AppearanceFileKind::MaskLayer); size && *size != photo) {
            problems.push_back("blend mask " + number + " of another size than the photo " +
                               sizeText(photo));
        }
    }
    if (!shape.homographyPictures) {
        problems.push_back("homography file missing or cut short");
    }
    return problems;
}

// Reopens the set from its files as the editor does and renders it again: the stored photo must
// come back.
std::optional<std::string> reopenProblem(ESImageDatabase& store, int index) {
    ESCapturedImageSet set(&store);
    std::optional<std::string> problem;
    set.queue().sync([&] {
        if (!set.process(index, nullptr)) {
            problem = "it cannot be reopened";
            return;
        }
        set.renderWithMasks(set.getFinalMaskLayers());
        const auto rendered = set.getFinalImageFiltered();
        const auto stored = readJpegFile(*store.getImageAt(index)->fileNameFor(kFinalPictureFile));
        if (!rendered || !stored || rendered->pixels().size() != stored->pixels().size()) {
            problem = "reopened, it renders a photo of another size";
            return;
        }
        const double difference = cv::norm(rendered->CVMat(), stored->CVMat(), cv::NORM_L1) /
                                  static_cast<double>(stored->pixels().total() * 3);
        if (difference > kMaxMeanDifference) {
            char text[96];
            std::snprintf(text, sizeof(text), "reopened, its photo differs by %.1f per channel",
                          difference);
            problem = text;
        }
    });
    return problem;  // no clear(): it would remove temporary captures that are not its own
}

}  // namespace

int runGalleryCheck(ESImageDatabase& store, const std::vector<std::string>& arguments) {
    const auto split = splitArguments(arguments, {}, {"--files-only", "--repair", "--json"});
    if (!split.error.empty() || !split.positional.empty()) {
        std::fprintf(stderr, "nembrix: %s\nusage: nembrix gallery %s\n", split.error.c_str(),
                     kGalleryCheckUsage);
        return kExitUsage;
    }
    // Repairing changes the folder: it waits for other programs' changes like every change. A
    // plain check shares the lock, so no save or deletion is halfway through while it reads.
    const bool repair = split.has("--repair");
    const std::string directory = store.documentsDirectory();
    DocumentsLock lock(
        directory, storeWaitLimit(),
        [&directory] {
            std::fprintf(stderr, "nembrix: waiting for another nembrix to finish with %s\n",
                         directory.c_str());
        },
        repair ? DocumentsLock::Access::Exclusive : DocumentsLock::Access::Shared);
    // A folder this program cannot write and that has no lock file was never changed by a
    // nembrix of this user: it is read as it is.
    if (!lock.held() && (repair || ::access(directory.c_str(), W_OK) == 0)) {
        return fail(kExitFailure, lock.error());
    }
    // The list was read when the store was opened, maybe before a change that ended while this
    // check waited: only the list read under the lock tells which files are a set's.
    store.invalidate();
    store.loadFromDb();
    if (store.loadFailed()) {
        return fail(kExitFailure,
                    "can't read the store " + store.databasePath() + ": " + store.lastError());
    }
    // Each result: a tab-separated line, or with --json one object per line.
    const bool json = split.has("--json");
    const auto say = [json](const std::string& line, const nlohmann::json& object) {
        std::printf("%s\n", json ? object.dump().c_str() : line.c_str());
    };
    int troubled = 0;
    const int count = store.getNumImages();
    for (int index = 0; index < count; ++index) {
        const auto item = *store.getImageAt(index);
        auto problems = fileProblems(item);
        if (problems.empty() && !split.has("--files-only")) {
            if (auto problem = reopenProblem(store, index)) {
                problems.push_back(*problem);
            }
        }
        std::string line = std::to_string(index) + "\t" + item.baseName() + "\t";
        for (size_t i = 0; i < problems.size(); ++i) {
            line += (i ? "; " : "") + problems[i];
        }
        say(problems.empty() ? line + "whole" : line, {{"index", index},
                                                       {"base_name", item.baseName()},
                                                       {"whole", problems.empty()},
                                                       {"problems", problems}});
        troubled += problems.empty() ? 0 : 1;
    }
    auto left = findStoreLeftovers(store);
    if (split.has("--repair") && left.removable) {
        for (const auto& name : removeStoreLeftovers(store)) {
            say("removed\t" + name, {{"removed", name}});
        }
        left = findStoreLeftovers(store);
    }
    for (const auto& name : left.names) {
        say("left over\t" + name, {{"left_over", name}});
    }
    if (!left.names.empty() && !left.removable) {
        say("# left-over files kept: " + left.whyKept, {{"left_over_kept_because", left.whyKept}});
    }
    // A new set whose program ended before it was saved: its pictures wait for the application,
    // which offers to finish it; a repair removes them (their folder's lock is free, so no running
    // program owns them).
    for (const auto& folder : CaptureFolder::abandoned(directory)) {
        const std::string name = lastPathComponent(folder);
        if (repair) {
            if (auto adopted = CaptureFolder::adopt(folder)) {
                say("removing\t" + name + "\tpictures of a set whose program ended before saving it",
                    {{"removing", name}});
                std::fflush(stdout);
                adopted->remove();
                say("removed\t" + name, {{"removed", name}});
                continue;
            }
        }
        say("unfinished set\t" + name, {{"unfinished_set", name}});
    }
    say("# sets: " + std::to_string(count) + ", not whole: " + std::to_string(troubled) +
            ", files left over: " + std::to_string(left.names.size()),
        {{"sets", count}, {"not_whole", troubled}, {"left_over_files", left.names.size()}});
    return troubled == 0 && left.names.empty() ? kExitOk : kExitFailure;
}

}  // namespace nembrix::cli
