#include "editor/ESImageEditor.h"

#include "imagesets/ESCapturedImageSet.h"

namespace nembrix {

ESImageEditor::ESImageEditor(ESCapturedImageSet* imageSet)
    : _imageSet(imageSet ? *imageSet : ESCapturedImageSet::instance()) {}

}  // namespace nembrix
