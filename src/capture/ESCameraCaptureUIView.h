#pragma once

#include <memory>

#include "platform/View.h"

namespace nembrix {

class CaptureDevice;
class CaptureVideoPreviewLayer;

// The camera area of the capture screen: the live preview at the bottom, a frame marking the part
// of the preview a photograph holds (shadows outside, thin highlight lines on its edge), a black
// mask that can hide the camera, and tap to focus with an animated indicator. The bottom
// kButtonBarHeight points belong to the screen's button bar.
class ESCameraCaptureUIView : public View {
  public:
    static constexpr double kButtonBarHeight = 51;

    explicit ESCameraCaptureUIView(const Rect& frame = {});
    ~ESCameraCaptureUIView() override;

    void addPreviewLayer(std::shared_ptr<CaptureVideoPreviewLayer> layer);
    void removePreviewLayer();
    const std::shared_ptr<CaptureVideoPreviewLayer>& previewLayer() const { return previewLayer_; }
    // 1 shows the camera, 0 blacks it out.
    void setCameraMaskAlpha(double alpha);
    static std::shared_ptr<CaptureDevice> getPreviewLayerDevice(const CaptureVideoPreviewLayer* l);

    void displayFocusIndicatorAtPoint(Point p);
    void checkHideFocusIndicator();

    const ViewPtr& focusIndicator() const { return focusIndicator_; }
    const ViewPtr& cameraImageMaskLayer() const { return mask_; }
    // Top, left, right, bottom.
    const ViewPtr& overlayShadow(int i) const { return shadows_[i]; }
    const ViewPtr& overlayHighlight(int i) const { return highlights_[i]; }

    void layoutSubviews() override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

  private:
    void doInit();

    std::shared_ptr<CaptureVideoPreviewLayer> previewLayer_;
    ViewPtr focusIndicator_;
    ViewPtr shadows_[4], highlights_[4];
    ViewPtr mask_;
};

}  // namespace nembrix
