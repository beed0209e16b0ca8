#pragma once

// The webcam module's entry point and the table of functions it hands out. The module is the only
// part of Nembrix that links OpenCV's video capture, which loads a few hundred shared libraries
// (codecs, streaming frameworks); the programs load it with dlopen when a webcam is opened, so
// starting them never pays for it. Plain C types only: the program and the module agree on this
// table and nothing else.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Raised whenever a function is added, removed or changes meaning.
#define NEMBRIX_WEBCAM_INTERFACE_VERSION 1u
#define NEMBRIX_WEBCAM_ENTRY_POINT "nembrix_webcam_interface"

// An opened webcam, owned by the module.
typedef struct NembrixWebcam NembrixWebcam;

// Receives one frame: `rgb` holds `height` rows of `width` red, green, blue bytes, `rowBytes`
// apart, valid only during the call.
typedef void (*NembrixWebcamFrameSink)(void* context, int width, int height, size_t rowBytes,
                                       const unsigned char* rgb);

typedef struct NembrixWebcamInterface {
    uint32_t version;  // NEMBRIX_WEBCAM_INTERFACE_VERSION of the module
    uint32_t size;     // sizeof(NembrixWebcamInterface) as the module was built
    // Opens camera `index` (/dev/video<index>) and starts its preview. Null when it can't, with
    // the reason written to `error` (at most `errorSize` bytes, terminated).
    NembrixWebcam* (*open)(int index, char* error, size_t errorSize);
    // Stops the camera and frees it; waits for its thread.
    void (*close)(NembrixWebcam* webcam);
    // The preview's size as the driver settled on it.
    void (*previewSize)(const NembrixWebcam* webcam, int* width, int* height);
    // The number of the newest preview frame (0 before the first). When it is above `known`, the
    // frame is passed to `sink` first.
    uint64_t (*newestFrame)(NembrixWebcam* webcam, uint64_t known, NembrixWebcamFrameSink sink,
                            void* context);
    // One frame at the largest size the camera offers (the stream switches over and back),
    // passed to `sink`. Waits at most `timeoutMilliseconds`; 0 when no frame came.
    int (*takeLargestFrame)(NembrixWebcam* webcam, int timeoutMilliseconds,
                            NembrixWebcamFrameSink sink, void* context);
} NembrixWebcamInterface;

// The module's only exported symbol: its table when it speaks `version`, else null.
typedef const NembrixWebcamInterface* (*NembrixWebcamEntryPoint)(uint32_t version);

#ifdef __cplusplus
}
#endif
