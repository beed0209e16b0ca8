/*
 * Composes one photo from several pictures of the same scene. The words are checked in full before
 * any picture is decoded; then readInputs decodes and reduces the pictures, composePhoto runs the
 * stitcher and renders, and writeOutputs saves the files, with a ComposeReport filled along the
 * way. Each step returns an exit code and has already reported its own failure, so runCompose only
 * passes the code on. The progress bar is shared by all steps and may be null. Files are written
 * only after commitToFinishing agrees, so a run stopped before that point leaves no output.
 */
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "ImageProcessing/ImageStitcher.h"
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/ComposeReport.h"
#include "cli/PhotoOutput.h"
#include "cli/PictureInputs.h"
#include "cli/ProcessingSupport.h"
#include "common/Log.h"
#include "imageio/JpegCodec.h"
#include "imageio/PictureProblems.h"
#include "imageio/PngCodec.h"

namespace nembrix::cli {

namespace {

// Composes one photo from two to five subject pictures and the empty background (optional
// with two).
int runCompose(const std::vector<std::string>& arguments);

constexpr const char* kComposeHelp =
    "Composes one photo in which the subject appears two to five times. PICTURE1, PICTURE2 (and\n"
    "up to PICTURE5) show the subject in different places, BACKGROUND the empty scene; all from\n"
    "one place, of one size. More than two pictures need the background, given with\n"
    "--background; with two pictures it may also follow them as a third word, as in\n"
    "'compose 1.jpg 2.jpg back.jpg'. Where subjects overlap, the later picture shows.\n"
    "Pictures are halved until no side is above 2000 pixels, as the camera screen does. The\n"
    "photo is cropped to the area every aligned picture covers, so it may be a little smaller.\n"
    "\n"
    "  -o OUT.jpg        the photo: a JPEG with the first picture's orientation tag, or a PNG,\n"
    "                    TIFF or WebP turned upright, by OUT's ending; '-' writes it to\n"
    "                    standard output (with --format); never one of the inputs, nor the mask\n"
    "                    (the first picture's metadata goes with it unless --strip)\n"
    "  --json            say what was made as one JSON object on stdout: paths, sizes, the\n"
    "                    alignment of each picture, timings\n"
    "  --background B    the empty scene (needed with more than two pictures)\n"
    "  --option 1|2      two pictures without a background: which of the two placements\n"
    "                    (default 1)\n"
    "  --mask-out M.png  also write the blend mask (255 shows picture 2, 0 picture 1); with\n"
    "                    more pictures, also mask layer k = 3..N as Mk.png (M3.png, ...): 255\n"
    "                    shows picture k over what the masks before it show\n"
    "  --previews-out P  two pictures only: also write both placements as Poption1.jpg and\n"
    "                    Poption2.jpg\n"
    "  --analysis-resolution 500|1000\n"
    "                    the longer side the analysis works at (default: the hardware model's)\n"
    "  --                ends the options: later words are pictures even if they start with -\n";

// Needs to be defined ahead of registration, which keeps just the c_str() pointer; initialisation
// within one source file follows the order of definition.
const std::string composeHelp = std::string(kComposeHelp) + photoOutputHelp(kDefaultPhotoQuality);

const CommandRegistration registration{
    {"compose",
     "compose PICTURE1 PICTURE2 [PICTURE3 .. PICTURE5] [--background BACKGROUND | BACKGROUND] "
     "-o OUT.jpg|- [--quality N] [--format KIND] [--bits 8|16] [--strip] [--json] "
     "[--option 1|2] [--mask-out MASK.png] [--previews-out PREFIX] "
     "[--analysis-resolution 500|1000]",
     &runCompose, composeHelp.c_str()}};

// An empty string or a 0 means that the option was not given. This works because parseArguments
// refuses an empty value for any option that takes one.
struct ComposeOptions {
    PictureInputs inputs;
    std::string output;
    PhotoOutput photo;
    bool json = false;
    int option = 0;  // 0: not given
    std::string maskOutput;
    std::string previewsPrefix;
    int analysisResolution = 0;
};

// Fills `options`; returns an error message, empty when the arguments are sound.
std::string parseArguments(const std::vector<std::string>& arguments, ComposeOptions& options) {
    std::set<std::string> valued = {"-o",
                                    "--mask-out",
                                    "--previews-out",
                                    "--option",
                                    "--analysis-resolution",
                                    kBackgroundOption};
    valued.insert(kPhotoOutputValued.begin(), kPhotoOutputValued.end());
    std::set<std::string> flags = {"--json"};
    flags.insert(kPhotoOutputFlags.begin(), kPhotoOutputFlags.end());
    const auto split = splitArguments(arguments, valued, flags);
    if (!split.error.empty()) {
        return split.error;
    }
    options.json = split.has("--json");
    for (const auto& [name, value] : split.options) {
        // Flags are stored with an empty value and so are let through. For the others, refusing it
        // here lets value_or("") below stand for an option that is absent.
        if (value.empty() && !flags.count(name)) {
            return name + " needs a value";
        }
    }
    options.output = split.value("-o").value_or("");
    options.maskOutput = split.value("--mask-out").value_or("");
    options.previewsPrefix = split.value("--previews-out").value_or("");
    if (const auto text = split.value("--option")) {
        const auto number = parseInteger(*text);
        // A text that is no number and a number other than 1 or 2 end in the same message, so
        // options.option stays 0 unless a valid choice was made.
        if (!number || (*number != 1 && *number != 2)) {
            return "--option must be 1 or 2";
        }
        options.option = *number;
    }
    if (const auto text = split.value("--analysis-resolution")) {
        const auto number = parseInteger(*text);
        if (!number || (*number != ImageStitcher::slowAnalysisResolution &&
                        *number != ImageStitcher::fastAnalysisResolution)) {
            return "--analysis-resolution must be 500 or 1000";
        }
        options.analysisResolution = *number;
    }
    std::string error;
    options.inputs = parsePictureInputs(split, error);
    if (!error.empty()) {
        return error;
    }
    if (options.output.empty()) {
        return "-o OUT.jpg is needed";
    }
    // Called after the test for an empty output, because it is handed the output name along with
    // the options.
    if (auto problem = parsePhotoOutput(split, options.output, kDefaultPhotoQuality, options.photo);
        !problem.empty()) {
        return problem;
    }
    // The JSON object and the bytes of the photo would be mixed in one stream.
    if (options.json && options.photo.toStandardOutput()) {
        return "--json and -o - both want standard output; choose one";
    }
    if (!options.maskOutput.empty()) {
        // Only the first mask's name is checked; the further layers get names made from it.
        if (auto problem = outputEndingProblem(options.maskOutput, kPngEndings); !problem.empty()) {
            return problem;
        }
    }
    // Counts the subject pictures alone; the background is held apart and asked for through
    // hasBackground().
    const size_t count = options.inputs.pictures.size();
    if (options.option != 0 && count > 2) {
        return "--option chooses a placement only for two pictures without a background";
    }
    if (options.option != 0 && options.inputs.hasBackground()) {
        return "--option chooses a placement only when there is no background";
    }
    if (!options.previewsPrefix.empty() && count > 2) {
        return "--previews-out shows the placements of two pictures only";
    }
    // Every file written: the photo, the blend mask and its further layers.
    std::vector<std::string> outputs = {options.output};
    if (!options.maskOutput.empty()) {
        outputs.push_back(options.maskOutput);
        // The first mask covers pictures 1 and 2, so further layers begin at picture 3: with M.png
        // and four pictures the list is the photo, M.png, M3.png and M4.png.
        for (int which = 3; which <= static_cast<int>(count); ++which) {
            outputs.push_back(maskLayerPath(options.maskOutput, which));
        }
    }
    // One file written twice would keep only the last of the two.
    for (size_t i = 1; i < outputs.size(); ++i) {
        // namesSameFile and not isSameFile, since the outputs usually don't exist yet and must be
        // compared by place.
        if (namesSameFile(outputs[0], outputs[i])) {
            return outputs[i] + " is also the photo's output; choose another file for the mask";
        }
    }
    for (const char* option : {"option1.jpg", "option2.jpg"}) {
        // The previews aren't in outputs, so they get their own comparison with the photo. An
        // empty prefix means none were asked for, and then these names mean nothing.
        if (!options.previewsPrefix.empty() &&
            namesSameFile(options.output, options.previewsPrefix + option)) {
            return options.previewsPrefix + option +
                   " is also the photo's output; choose another prefix for the previews";
        }
    }
    // Writing over an input would destroy the photo the user took.
    for (const auto& input : options.inputs.all()) {
        for (const auto& output : outputs) {
            // isSameFile is enough here: an input has to exist to be read, and an output can only
            // overwrite it if it exists too. Links and other spellings of the same file are caught
            // as well.
            if (isSameFile(input, output)) {
                return output + " is also an input; choose another output file";
            }
        }
        for (const char* option : {"option1.jpg", "option2.jpg"}) {
            // The same guard for the two preview files, whose names are made from the prefix.
            if (!options.previewsPrefix.empty() &&
                isSameFile(input, options.previewsPrefix + option)) {
                return options.previewsPrefix + option + " is also an input";
            }
        }
    }
    return {};
}

// The picture as a red-green-blue matrix for the engine, reduced as the capture screen does. The
// engine reads only the first three channels of a colour picture, so handing it three instead of
// four saves a quarter of every full-size pass after this one.
cv::Mat capturedMatrix(const Picture& picture) {
    const cv::Mat& pixels = picture.pixels();
    // At first colour only shares the picture's pixels. The conversions below change the number of
    // channels, so OpenCV gives colour new memory and the picture itself stays as it was; a
    // three-channel picture passes without a copy at this step.
    cv::Mat colour = pixels;
    if (pixels.channels() == 4) {
        cv::cvtColor(pixels, colour, cv::COLOR_RGBA2RGB);
    } else if (pixels.channels() == 1) {
        cv::cvtColor(pixels, colour, cv::COLOR_GRAY2RGB);
    }
    return reduceToCapturedSize(colour);
}

// The decoded pictures, reduced for the engine, with the orientation the photo takes.
struct ComposeInputs {
    std::vector<cv::Mat> pictures;  // subject pictures 1..N
    // Stays empty when no background was given, and is handed to the stitcher that way.
    cv::Mat background;
    ImageOrientation orientation = ImageOrientationUp;
    // Shared ownership keeps the metadata alive after the decoded picture is gone, up to the
    // writing of the photo.
    std::shared_ptr<const PictureMetadata> metadata;  // the first picture's
};

// Shares of the progress bar: decoding fills it to 0.1 and the engine to 0.85, then rendering and
// writing step through 0.9 and 0.95 to 1.0.
constexpr float kDecodedShare = 0.1f, kEngineEnd = 0.85f;

// Decodes the pictures (each on its own thread; only the reduced matrix is kept, so large
// pictures never stay in memory side by side) and checks they can be composed: kExitOk, or the
// failure already reported.
int readInputs(const ComposeOptions& options, std::unique_ptr<TerminalProgressBar>& bar,
               ComposeInputs& composeInputs) {
    struct Input {
        bool readable = false;
        cv::Size storedSize;
        ImageOrientation orientation = ImageOrientationUp;
        cv::Mat matrix;
        std::shared_ptr<const PictureMetadata> metadata;
    };
    // The subject pictures come first and the background, if any, last; the end of this function
    // relies on that order when it hands the matrices out.
    const std::vector<std::string> paths = options.inputs.all();
    // Asked before the decoding below, so a mismatch found here costs no full decode. The decoded
    // sizes are compared again further down.
    if (const std::string mismatch = storedSizeMismatch(paths); !mismatch.empty()) {
        return fail(kExitSizeMismatch, mismatch);
    }
    // Sized before the threads start, so each one writes only to its own element and no lock is
    // needed. The vector must not grow while the loop runs.
    std::vector<Input> inputs(paths.size());
    // Atomic because several threads count up at once. The pictures may finish in any order, so
    // the bar follows how many are done and not which.
    std::atomic<int> decoded{0};
    // Returns only when every range is done, so the code after it can read inputs without further
    // waiting.
    cv::parallel_for_(cv::Range(0, static_cast<int>(inputs.size())), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            // A JPEG is decoded straight into the engine's layout: no second full-size copy.
            const auto picture =
                readPictureFile(paths[i], kMaxPicturePixels, JpegColourLayout::RedGreenBlue);
            // A failed decode is only left marked as unreadable. It is reported after the loop,
            // where the first bad path in argument order is named whichever thread finished first.
            if (picture && !picture->empty()) {
                inputs[i].readable = true;
                inputs[i].storedSize = cv::Size(picture->pixelWidth(), picture->pixelHeight());
                inputs[i].orientation = picture->imageOrientation();
                inputs[i].metadata = picture->metadata();
                // Only the reduced matrix is kept; the picture itself is let go at the end of each
                // turn.
                inputs[i].matrix = capturedMatrix(*picture);
            }
            // With three inputs the bar moves to about 0.033, 0.067 and 0.1.
            showProgress(bar, kDecodedShare * static_cast<float>(++decoded) /
                                  static_cast<float>(inputs.size()));
            pauseAt("decoding");
        }
    });
    // Tested before the readability checks, so a stopped run is reported as stopped and not as a
    // bad picture.
    if (interrupted()) {
        bar.reset();
        return fail(kExitProcessingFailed, "stopped");
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].readable) {
            return fail(kExitUnreadableInput, unreadablePictureMessage(paths[i]));
        }
        const cv::Size stored = inputs[i].storedSize;
        // Judged by the size stored in the file, not by the reduced matrix the engine gets.
        if (auto problem = pictureSizeProblem(paths[i], stored.width, stored.height);
            !problem.empty()) {
            return fail(kExitUnreadableInput, problem);
        }
    }
    const auto sizeText = [](cv::Size size) {
        return std::to_string(size.width) + "x" + std::to_string(size.height);
    };
    for (size_t i = 1; i < inputs.size(); ++i) {
        // Comparing each picture with the first is enough to prove them all equal, and the message
        // names the first one that differs.
        if (inputs[i].storedSize != inputs[0].storedSize) {
            return fail(kExitSizeMismatch, "pictures of different sizes: " + paths[0] + " is " +
                                               sizeText(inputs[0].storedSize) + ", " + paths[i] +
                                               " is " + sizeText(inputs[i].storedSize));
        }
    }
    std::vector<ImageOrientation> orientations;
    for (const auto& input : inputs) {
        orientations.push_back(input.orientation);
    }
    // Differing orientations bring a warning, not a failure: the run goes on with the orientation
    // of the first picture.
    warnAboutMixedOrientations(paths, orientations);
    composeInputs.orientation = inputs[0].orientation;
    composeInputs.metadata = inputs[0].metadata;
    for (size_t i = 0; i < options.inputs.pictures.size(); ++i) {
        // Moves the matrix out, so inputs[i].matrix must not be used after this.
        composeInputs.pictures.push_back(std::move(inputs[i].matrix));
    }
    if (options.inputs.hasBackground()) {
        // The background was the last path, so it is the last input; the loop above has moved only
        // the pictures before it.
        composeInputs.background = std::move(inputs.back().matrix);
    }
    return kExitOk;
}

// Runs the engine on the pictures and renders the photo into `result` (with its blend mask
// layers, one for a set of two); afterwards the stitcher keeps only the masks and the option
// previews. kExitOk, or the failure already reported (the bar's line ended first).
int composePhoto(ImageStitcher& stitcher, ComposeInputs inputs, int option,
                 std::unique_ptr<TerminalProgressBar>& bar, cv::Mat& result,
                 std::vector<cv::Mat>& maskLayers, ComposeReport& report) {
    // Holds the bar's bare pointer, which is null without a bar. The bar may be reset only when
    // progress is no longer used, as on the failure path below.
    InterruptibleProgress progress(bar.get());
    const bool swapped = areCoordinatesSwapped(inputs.orientation);
    // Taken before the pictures are moved: after the call below the vector may be empty and its
    // size would say nothing.
    const bool two = inputs.pictures.size() == 2;
    const bool processed =
        two ? stitcher.process(&progress, std::move(inputs.background),
                               std::move(inputs.pictures[0]), std::move(inputs.pictures[1]),
                               cv::Mat(), cv::Mat(), swapped)
            : stitcher.process(&progress, std::move(inputs.background), std::move(inputs.pictures),
                               {}, swapped);
    // The order matters: finalizeProcessing runs only when process succeeded and no signal has
    // come, as || stops at the first true test.
    if (!processed || interrupted() || !stitcher.finalizeProcessing(150.0f, true, &progress)) {
        bar.reset();
        // Both cases exit with code 5; only the wording tells the user whether it was a stop or a
        // failure.
        return fail(kExitProcessingFailed, stitcher.wasStopped() || InterruptGuard::interrupted()
                                               ? "stopped"
                                               : "processing failed");
    }
    showProgress(bar, 0.9f);
    // Only the blender's pyramids are needed from here on.
    stitcher.releaseFullPictures();
    if (!stitcher.backgroundValid()) {
        // Option 1 shows the placement of preview 1, made with the engine's second mask.
        stitcher.selectOptionMask(option == 2 ? 1 : 2);
    }
    if (two) {
        maskLayers = {stitcher.maskFinal()};
        result = stitcher.renderWithMask(stitcher.maskFinal());
    } else {
        for (const auto& layer : stitcher.maskLayers()) {
            // Cloned so that the layers own their pixels, whatever the stitcher later does with
            // its own.
            maskLayers.push_back(layer.clone());
        }
        result = stitcher.renderWithMasks(maskLayers);
    }
    showProgress(bar, 0.95f);
    // An empty photo counts as a processing failure here, before any file is touched.
    if (result.empty()) {
        return fail(kExitProcessingFailed, "processing failed");
    }
    // There is one mask layer fewer than pictures, hence the + 1: one layer gives pictures 1 and
    // 2, three layers give 1 to 4. The matrices are cloned because the stitcher is cleared right
    // after.
    for (int which = 1; which <= static_cast<int>(maskLayers.size()) + 1; ++which) {
        report.alignment.push_back({which, stitcher.homographyFull(which).clone()});
    }
    // The pyramids go before the files are encoded; the masks and the previews stay.
    stitcher.clear();
    return kExitOk;
}

// Why the last write failed, from the errno it left, in a user's words.
std::string writeFailureCause(int error) {
    // A used-up quota and a file over the size limit are worded as a full disk too, with the
    // system's own text in brackets to tell them apart.
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
        return "the disk is full (" + std::string(std::strerror(error)) + ")";
    }
    // An errno of 0 means no cause was left behind, and strerror would then describe a success.
    return error ? std::strerror(error) : "unknown error";
}

// The files of one run, taken back together: a failed write leaves none of them behind, as the
// help promises.
class WrittenOutputs {
  public:
    // Call this only once the file is completely written: whatever is listed gets deleted if a
    // later write fails.
    void add(const std::string& path) { paths_.push_back(path); }
    int failed(const std::string& path) {
        // errno is read before anything else, since std::remove below may overwrite it. Callers
        // must therefore come here straight after the failed write, or put errno back first.
        const std::string cause = writeFailureCause(errno);
        // Goes through the files finished earlier in this run; the path that failed was never
        // added and is only named in the message.
        for (const auto& written : paths_) {
            std::remove(written.c_str());
        }
        return fail(kExitOutputFailed,
                    "can't write " + path + ": " + cause +
                        (paths_.empty() ? "" : "; the files written before it are removed"));
    }

  private:
    std::vector<std::string> paths_;
};

// Writes the mask and previews asked for, then the photo, and says where it went.
int writeOutputs(const ComposeOptions& options, ImageStitcher& stitcher, const cv::Mat& result,
                 const std::vector<cv::Mat>& maskLayers, ImageOrientation orientation,
                 const PictureMetadata* metadata, std::unique_ptr<TerminalProgressBar>& bar,
                 ComposeReport& report) {
    WrittenOutputs written;
    if (!options.maskOutput.empty()) {
        for (size_t i = 0; i < maskLayers.size(); ++i) {
            const std::string path =
                i == 0 ? options.maskOutput
                       : maskLayerPath(options.maskOutput, static_cast<int>(i) + 2);
            // Layer 0 goes to the name as given and layer i to picture i + 2, so the second layer
            // is M3.png for M.png, the same names parseArguments checked against the inputs.
            if (!writePngFile(path, maskLayers[i])) {
                return written.failed(path);
            }
            written.add(path);
            report.otherFiles.push_back(path);
        }
    }
    if (!options.previewsPrefix.empty()) {
        // These refer to images the stitcher still holds: composePhoto's clear() drops the
        // pyramids but keeps the previews.
        const cv::Mat* previews[] = {&stitcher.imageOption1(), &stitcher.imageOption2()};
        for (int i = 0; i < 2; ++i) {
            const std::string path =
                options.previewsPrefix + "option" + std::to_string(i + 1) + ".jpg";
            // A preview the stitcher left empty is treated like a failed write, so the run fails
            // instead of leaving out a file that was asked for.
            if (previews[i]->empty() ||
                !writeJpegFile(path, *previews[i], orientation, options.photo.quality,
                               options.photo.strip ? nullptr : metadata)) {
                return written.failed(path);
            }
            written.add(path);
            report.otherFiles.push_back(path);
        }
    }
    // Only a JPEG keeps the orientation tag; the other kinds are written turned upright.
    const bool tagged = options.photo.format == PictureFormat::Jpeg;
    // The photo goes last. If it fails the masks and previews are taken back, and with -o -
    // nothing reaches standard output before the other files are written.
    const bool done = writePhoto(options.photo, result, orientation, metadata);
    // Kept aside because drawing and closing the bar can change errno; it is put back below for
    // failed() to read.
    const int cause = errno;
    showProgress(bar, 1.0f);
    bar.reset();  // ends the bar's line before the result's
    if (!done) {
        errno = cause;
        return written.failed(options.output);
    }
    // Width and height trade places only when the pixels themselves were turned by a quarter: a
    // 2000x1500 result becomes 1500x2000 as a PNG, but stays 2000x1500 as a JPEG, whose tag does
    // the turning.
    const bool turned = areCoordinatesSwapped(orientation) && !tagged;
    report.output = options.output;
    report.format = pictureFormatName(options.photo.format);
    report.width = turned ? result.rows : result.cols;
    report.height = turned ? result.cols : result.rows;
    report.orientation = tagged ? imageOrientationName(orientation) : "turned upright";
    report.quality = options.photo.quality;
    // True only if the first picture had metadata and --strip didn't drop it.
    report.metadataKept = metadata && !options.photo.strip;
    // With --json nothing is printed here; runCompose prints the object once the writing time is
    // known.
    if (!options.json) {
        // With the photo on standard output, what was made is said on stderr.
        std::FILE* stream = options.photo.toStandardOutput() ? stderr : stdout;
        std::fprintf(stream, "%s: %dx%d pixels, orientation %s\n", options.output.c_str(),
                     result.cols, result.rows,
                     tagged ? imageOrientationName(orientation)
                            : (std::string("turned upright (") + report.format + ")").c_str());
    }
    return kExitOk;
}

int runCompose(const std::vector<std::string>& arguments) {
    const Command& self = *CommandRegistry::find("compose");
    ComposeOptions options;
    if (const std::string error = parseArguments(arguments, options); !error.empty()) {
        return usageError(self, error);
    }
    // Comes after the arguments are checked and before any real work, so wrong words are reported
    // without touching signal handling.
    catchInterrupts();
    pauseAt("start");
    if (interrupted()) {
        return fail(kExitProcessingFailed, "stopped");
    }
    auto bar = progressBarForTerminal();
    ComposeReport report;
    report.inputs = options.inputs.all();
    auto started = std::chrono::steady_clock::now();
    ComposeInputs inputs;
    if (const int code = readInputs(options, bar, inputs); code != kExitOk) {
        return code;
    }
    report.decodeSeconds = secondsSince(started);
    started = std::chrono::steady_clock::now();
    // Orientation and metadata are copied out because inputs is moved into composePhoto below. The
    // shared pointer held here keeps metadata.get() valid for writeOutputs.
    const ImageOrientation orientation = inputs.orientation;
    const auto metadata = inputs.metadata;
    ImageStitcher stitcher;
    // A 0 is passed on when --analysis-resolution was not given.
    stitcher.setAnalysisResolutionOverride(options.analysisResolution);
    if (bar) {
        bar->setEngineSpan(kDecodedShare, kEngineEnd);
    }
    // Declared after stitcher, so it is destroyed first: its callback refers to the stitcher and
    // must not outlive it.
    InterruptGuard guard([&stitcher] { stitcher.stopProcessing(); });
    cv::Mat result;
    std::vector<cv::Mat> maskLayers;
    if (const int code = composePhoto(stitcher, std::move(inputs), options.option, bar, result,
                                      maskLayers, report);
        code != kExitOk) {
        return code;
    }
    report.engineSeconds = secondsSince(started);
    // Past this point a signal no longer stops the command: the outputs are written whole and
    // reported as written.
    pauseAt("saving");
    // A refusal here ends the run as stopped while no file has been written yet, so there is
    // nothing to take back.
    if (!commitToFinishing()) {
        bar.reset();
        return fail(kExitProcessingFailed, "stopped");
    }
    started = std::chrono::steady_clock::now();
    const int code = writeOutputs(options, stitcher, result, maskLayers, orientation,
                                  metadata.get(), bar, report);
    report.writeSeconds = secondsSince(started);
    // The object is printed only after success, so a failed write puts no report on standard
    // output. writeSeconds has to be set before this line to appear in it.
    if (code == kExitOk && options.json) {
        std::printf("%s\n", report.json().c_str());
    }
    return code;
}

}  // namespace

}  // namespace nembrix::cli
