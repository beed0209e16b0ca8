/*
 * Prepares the fonts in one fixed table, either all in one call or spread over turns of the main
 * run loop. In the second case `next_` is both the position in the table and the progress shown,
 * and each turn schedules the following one until the table is used up.
 */
#include "app/ScreenFonts.h"

#include "platform/FrameScheduler.h"

namespace nembrix {

namespace {

constexpr const char* kPrintable =
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// The order here is the order of preparation. An entry added to the table is picked up by both
// ways of preparing, and by isDone() through the table's size.
constexpr ScreenFont kScreenFonts[] = {
    {Font::systemFont(17), kPrintable},  // a label's default
    {Font::boldSystemFont(17), kPrintable},
    {Font::boldSystemFont(16), kPrintable},
    {Font::boldSystemFont(18), kPrintable},
    {Font::boldSystemFont(15), kPrintable},
    {Font::boldSystemFont(14), kPrintable},
    {Font::boldSystemFont(13), kPrintable},
    {Font::boldSystemFont(12), kPrintable},
    {Font::boldSystemFont(11), kPrintable},
    {Font::boldSystemFont(10), kPrintable},
    {Font::systemFont(15), kPrintable},
    {Font::systemFont(14), kPrintable},
    {Font::systemFont(13), kPrintable},
    {Font::systemFont(12), kPrintable},
    {Font::systemFont(10), kPrintable},
    {Font::boldSystemFont(22), kPrintable},
    {Font::boldSystemFont(24), kPrintable},
    {Font::boldSystemFont(26), kPrintable},
    {Font::boldSystemFont(96), "0123456789"},  // the self-timer's count
};

}  // namespace

std::span<const ScreenFont> screenFonts() {
    return kScreenFonts;
}

void prepareScreenFonts(double scale) {
    for (const ScreenFont& f : kScreenFonts)
        prepareFont(f.font, scale, f.sample);
}

ScreenFontsInTurns::ScreenFontsInTurns(double scale, double delay) : scale_(scale) {
    // The last argument marks the call as this object's, so that the destructor can cancel it; a
    // pending call would otherwise run on a destroyed object.
    RunLoop::main().performAfterDelay(
        delay, [this] { prepareNext(); }, this);
}

ScreenFontsInTurns::~ScreenFontsInTurns() {
    RunLoop::main().cancelDelayedCalls(this);
}

void ScreenFontsInTurns::prepareNext() {
    if (isDone())
        return;
    const ScreenFont& f = kScreenFonts[next_++];
    prepareFont(f.font, scale_, f.sample);
    // No call is scheduled after the last font. The 19 entries need 18 waits, so the whole table
    // takes at least 36 frame intervals after the first.
    if (!isDone())
        RunLoop::main().performAfterDelay(
            2 * FrameScheduler::kFrameInterval, [this] { prepareNext(); }, this);
}

}  // namespace nembrix
