#pragma once

namespace nembrix {

class ESCameraCaptureViewController;

// The end of capture: the editor with the processing screen on top of it, in a navigation stack
// presented over the camera. (The gallery's browser belongs below the editor once it exists.)
void presentProcessingAndEditor(ESCameraCaptureViewController& capture);

}  // namespace nembrix
