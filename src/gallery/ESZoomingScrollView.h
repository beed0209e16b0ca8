#pragma once

#include <memory>

#include "gallery/ESPhoto.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/ScrollView.h"
#include "widgets/ESTapDetectingView.h"

namespace nembrix {

// What a photo page asks of the browser that owns it.
class ESZoomingScrollViewOwner {
  public:
    virtual ~ESZoomingScrollViewOwner() = default;
    // The photo's loaded picture; else, asked synchronously, the picture loaded now; else null
    // (and a background load started).
    virtual ImagePtr imageForPhoto(ESPhoto& photo, bool synchronously) = 0;
    virtual void cancelControlHiding() = 0;
    virtual void hideControlsAfterDelay() = 0;
    virtual void didEndZooming() = 0;
    virtual void toggleControls() = 0;
};

// One page of the photo browser: shows one photo fitted and centred, zoomable up to one screen
// pixel per picture pixel, with a spinner while the picture loads. A single tap toggles the
// browser's bars 0.3 s later; a double tap zooms in at the finger or back out.
class ESZoomingScrollView : public ScrollView, public ESTapDetectingViewDelegate {
  public:
    // `owner` is not owned and must outlive the page (the browser owns its pages).
    explicit ESZoomingScrollView(ESZoomingScrollViewOwner* owner);

    void setPhoto(ESPhotoPtr photo);
    const ESPhotoPtr& photo() const { return _photo; }
    void prepareForReuse() { setPhoto(nullptr); }
    // Drops the picture and empties the picture view (the owner drops its pages).
    void willDisappear();
    void displayImage();
    void displayImageFailure();
    void setMaxMinZoomScalesForCurrentBounds();
    // Load the picture before returning (the owner sets it for the current page).
    bool synchronous = false;

    void layoutSubviews() override;

    void singleTapDetected(View& view, const Touch& touch) override;
    void doubleTapDetected(View& view, const Touch& touch) override;

    ESTapDetectingView& tapView() { return *_tapView; }
    ESTapDetectingImageView& photoImageView() { return *_photoImageView; }
    ActivityIndicatorView& spinner() { return *_spinner; }

  private:
    ESPhotoPtr _photo;
    ESZoomingScrollViewOwner* _photoBrowser;
    std::shared_ptr<ESTapDetectingView> _tapView;
    std::shared_ptr<ESTapDetectingImageView> _photoImageView;
    std::shared_ptr<ActivityIndicatorView> _spinner;
};

}  // namespace nembrix
