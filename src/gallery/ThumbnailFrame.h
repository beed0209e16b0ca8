#pragma once

#include "imagesets/ThumbnailMetrics.h"
#include "platform/Image.h"

namespace nembrix {

// The frame the grid draws around each thumbnail: a transparent canvas of the grid picture's size
// (floor(s w) by floor(s h) pixels) with the artwork "imgFrame" stretched by its caps (3, 4, 6, 4
// points) to 10 points less than the picture each way, 5 points from the left and 4 from the
// bottom. Null when the artwork is missing (with its log line).
// Drawing only touches the new canvas, so the grid makes it on its work queue.
ImagePtr createMask(bool isLandscape, const ThumbnailMetrics& metrics = ThumbnailMetrics::shared());

// True while `canvas` still has the size in points of the orientation's grid picture (the whole
// parts of w and h); the grid makes a new canvas otherwise.
bool frameCanvasFits(const Image& canvas, bool isLandscape,
                     const ThumbnailMetrics& metrics = ThumbnailMetrics::shared());

// The framed picture: a canvas of the frame canvas's pixel size and scale with `thumbnail` centred
// in it (at its own size in points) and the frame drawn over the whole. Without a thumbnail the
// frame alone: the grid's look of a set whose pictures are missing.
ImagePtr blendMask(const Image& frameCanvas, const Image* thumbnail);

}  // namespace nembrix
