// The capture screen's guidance: the step bubble, the movement warning after the first picture,
// and turning the controls with the device before the first picture.
#include <cmath>
#include <cstdlib>

#include "capture/Appearances.h"
#include "capture/ESCameraCaptureViewController.h"
#include "common/Log.h"
#include "imagesets/ESCapturedImageSet.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/devices/DeviceClock.h"

namespace nembrix {

namespace {
// The skip hint keeps this far from the screen's edges...
constexpr double kSkipHintMargin = 4;
// ...and, turned, ends this far above the camera area's bottom (where it is placed).
constexpr double kSkipHintBottomGap = 60;
constexpr double kBubbleFontSize = 16;
constexpr double kSkipHintSmallestFontSize = 13;

bool isLandscapeDevice(int o) {
    return o == 3 || o == 4;
}
bool initialized(const std::shared_ptr<ESCapturedImage>& image) {
    return image && image->isInitialized();
}
}  // namespace

void ESCameraCaptureViewController::showCaptureBubble() {
    if (!bubble_)
        return;
    // Cleared before any text is set: updateBubblePosition() sizes and places the bubble by this
    // flag, and lastAttitudeUpdated() shows no warning while it is set.
    bubbleShowsSkipHint_ = false;
    bubbleWarning_->hideBubbleAnimated(true);
    // Without a camera the steps mean nothing, and the bubble would cover what the screen says.
    if (initialized(_imageSet.imageBack()) || !parts_.noCamera->isHidden()) {
        bubble_->hideBubbleAnimated(true);
        return;
    }
    // The pictures are taken in order: the last one stored says which step comes next.
    const int subjects = subjectPicturesOfSet();
    // Counts down so that the highest stored picture wins: with pictures 1 and 2 of 3 stored it
    // stops at 2, and the text asks for the third.
    for (int taken = subjects; taken >= 1; --taken)
        if (initialized(_imageSet.image(taken)))
            return setBubbleText(captureStepText(taken, subjects), 10);
    if (_imageSet.isEmpty())
        setBubbleText(captureStepText(0, subjects), 10);
}

void ESCameraCaptureViewController::setBubbleText(const std::string& text, int autoHideTimeout) {
    if (!bubble_)
        return;
    bubble_->setAutoHideTimeout(autoHideTimeout);
    // The new timeout is already set at this point; a visible bubble with the same text needs no
    // new layout or animation.
    if (bubble_->label()->text() == text && !bubble_->isHidden())
        return;
    bubble_->updateBubble(
        [this, text] {
            // The text goes in before the layout, because updateBubblePosition() measures the
            // label to size the bubble.
            bubble_->label()->setText(text);
            updateBubblePosition();
        },
        0, true);
}

void ESCameraCaptureViewController::updateBubblePosition() {
    const int o = controlsOrientation();
    const bool landscape = isLandscapeDevice(o);
    ESLabelBubbleView& b = *bubble_;
    b.setTransform(getTransformForOrientation(o));
    b.setCalloutOrientation(o == 4 ? 1 : o == 3 ? 2 : o == 2 ? 3 : 4);
    b.setCalloutPosition(0.5f);
    const Rect area = parts_.camera->bounds();
    // The skip hint is as wide as its lines want, but wraps to stay on the screen: across it in
    // portrait, along it (above the bottom bar's margin) when turned.
    const double skipHintWidth =
        (landscape ? area.height() - kSkipHintBottomGap : area.width()) - 2 * kSkipHintMargin;
    // The limit is for the label, so the bubble's inset comes off both sides. In portrait an area
    // 320 wide leaves 312 after the margins, less the two insets.
    const double widthLimit = bubbleShowsSkipHint_
                                  ? skipHintWidth - 2 * ESLabelBubbleView::labelInset.width
                              : landscape ? 130
                                          : 300;
    // The skip hint's lines get a little smaller before they wrap.
    double fontSize = kBubbleFontSize;
    b.label()->setFont(Font::boldSystemFont(fontSize));
    // The huge width makes the label report how wide it is without wrapping. The size goes from 16
    // down to 13 at the lowest; text still too wide then wraps in the sizeThatFits() call below.
    while (bubbleShowsSkipHint_ && fontSize > kSkipHintSmallestFontSize &&
           b.label()->sizeThatFits({1e6, 300}).width > widthLimit)
        b.label()->setFont(Font::boldSystemFont(--fontSize));
    const Size size = b.sizeThatFits({widthLimit, 300});
    b.setBounds({0, 0, size.width, size.height});
    double x = area.midX();
    // A quarter turn lays the bubble's width along the screen's height, so half the width reaches
    // down from the centre. In an area 500 high, a turned bubble 120 wide gets y = 370 and ends at
    // 430, 70 above the bottom.
    double y = area.height() - 70 - (landscape ? size.width : size.height) / 2;
    if (bubbleShowsSkipHint_) {
        if (landscape) {
            x = area.width() - size.height / 2 - 15;
        } else {
            b.setCalloutPosition(0.92f);
            x = area.width() - kSkipHintMargin - size.width / 2;
        }
        // Brings the lower end from 70 to 60 above the bottom. That is kSkipHintBottomGap, which
        // the turned hint's width limit counts on, so the two must change together.
        y += 10;
    }
    b.setCenter({x, y});
}

void ESCameraCaptureViewController::updateWarningBubblePosition() {
    const int o = controlsOrientation();
    const bool landscape = isLandscapeDevice(o);
    ESLabelBubbleView& b = *bubbleWarning_;
    b.setTransform(getTransformForOrientation(o));
    b.setCalloutOrientation(0);
    b.setCalloutPosition(0);
    const Size size = b.sizeThatFits({landscape ? 200.0 : 300.0, 300});
    b.setBounds({0, 0, size.width, size.height});
    const Rect area = parts_.camera->bounds();
    b.setCenter({area.midX(), area.height() - 70 - (landscape ? size.width : size.height) / 2});
}

// Takes device orientation numbers. 4.712389 is three quarters of a full turn, the opposite way
// round from case 3; 0, 1, 5 and 6 leave things upright.
AffineTransform ESCameraCaptureViewController::getTransformForOrientation(int o) {
    switch (o) {
        case 2:
            return AffineTransform::rotation(M_PI);
        case 3:
            return AffineTransform::rotation(M_PI / 2);
        case 4:
            return AffineTransform::rotation(4.712389);
        default:
            return AffineTransform::identity();
    }
}

// Compares the latest motion with the one kept from the first picture and swaps the step bubble
// for the warning, or back. Without a first picture or either motion there is nothing to compare.
void ESCameraCaptureViewController::lastAttitudeUpdated() {
    if (!initialized(_imageSet.image1()) || !firstShotMotion_ || !lastMotion_ || !bubble_)
        return;
    Attitude relative = lastMotion_->attitude;
    // Works on a copy, so lastMotion_ keeps its own attitude while this one becomes the rotation
    // since the first picture.
    relative.multiplyByInverseOfAttitude(firstShotMotion_->attitude);
    const double pitch = relative.pitch() * 180 / M_PI, yaw = relative.yaw() * 180 / M_PI,
                 roll = relative.roll() * 180 / M_PI;
    const int d = Application::shared().deviceOrientation();
    // One axis gets twice the tolerance, depending on how the device is held: in orientation 1, a
    // roll of 15 degrees still counts as steady but a pitch of 15 does not.
    double pitchLimit = 10, rollLimit = 10, yawLimit = 10;
    if (d == 1 || d == 2)
        rollLimit = 20;
    else if (d == 3 || d == 4)
        pitchLimit = 20;
    else if (d == 5 || d == 6)
        yawLimit = 20;
    // lastDeviceOrientation_ stops following the device once the set has a picture, so this
    // compares with the way it was held then. Lying flat (5 or 6) is not a turn.
    const bool turned = d != lastDeviceOrientation_ && d != 5 && d != 6;

    // A shake is acceleration above 0.03 g lasting more than 500 ms.
    const Acceleration& a = lastMotion_->userAcceleration;
    // Movement along the axis left out, such as y in orientations 1 and 2, does not count towards
    // a shake.
    const double acceleration = (d == 1 || d == 2)   ? std::max(std::abs(a.x), std::abs(a.z))
                                : (d == 3 || d == 4) ? std::max(std::abs(a.y), std::abs(a.z))
                                                     : std::max(std::abs(a.x), std::abs(a.y));
    const uint32_t now = mainLoopTimeInMs();
    bool shake = false;
    if (acceleration <= 0.03) {
        calmSinceTime_ = now;
    } else {
        ESLogDebug("acceleration: %f", acceleration);
        // A single calm sample restarts the wait: calm at 1000 ms, strong samples up to 1500 are
        // no shake, one at 1501 is. The unsigned difference stays right when the clock wraps
        // round.
        if (now - calmSinceTime_ > 500) {
            lastShakeTime_ = now;
            shake = true;
        }
    }
    // The shake times above are kept up even while the skip hint shows; it holds back just the
    // bubbles.
    if (bubbleShowsSkipHint_)
        return;
    const bool steady = std::abs(pitch) < pitchLimit && std::abs(roll) < rollLimit &&
                        std::abs(yaw) < yawLimit && !turned && !shake;
    if (steady) {
        // After a shake the warning stays until 2000 ms have passed, so it does not flicker
        // between jolts; after a mere tilt it can go as soon as the device is back within the
        // limits.
        if (!bubbleWarning_->isHidden() && now - lastShakeTime_ > 2000) {
            bubbleWarning_->hideBubbleAnimated(true);
            showCaptureBubble();
        }
        return;
    }
    // Set on each unsteady update, even with the warning already showing, so its timeout and tap
    // behaviour follow the present cause: a shake's warning is short and can be tapped away, a
    // changed viewpoint's cannot.
    bubbleWarning_->setAutoHideTimeout(shake ? 2 : 10);
    bubbleWarning_->setTouchToHide(shake);
    if (bubbleWarning_->isHidden()) {
        // Both bubbles sit at the middle of the same area, ending 70 above its bottom, so the step
        // bubble has to go first.
        if (!bubble_->isHidden())
            bubble_->hideBubbleAnimated(true);
        bubbleWarning_->updateBubble(
            [this] {
                bubbleWarning_->label()->setText(
                    "Please don't change the camera viewpoint after the first picture has been "
                    "taken");
                updateWarningBubblePosition();
            },
            0, true);
    }
}

void ESCameraCaptureViewController::turnControls(const AffineTransform& t, double duration) {
    AnimationOptions options;
    // The delay equals the duration: an animated turn waits 0.25 and then takes 0.25, while a
    // duration of 0 has neither.
    options.delay = duration;
    options.allowUserInteraction = true;
    // The symbols turn (the shutter's too, so no symbol lies on its side); the round buttons
    // turn whole, their words with them.
    animate(
        duration,
        [&] {
            for (auto& b : {parts_.cancel, parts_.finish, parts_.confirm, parts_.settings,
                            parts_.gallery, parts_.flash, parts_.capture})
                b->imageView()->setTransform(t);
            parts_.info->setTransform(t);
            parts_.appGratis->setTransform(t);
            parts_.countdown->setTransform(t);
        },
        {}, options);
}

void ESCameraCaptureViewController::orientationChanged(bool animated) {
    const int d = Application::shared().deviceOrientation();
    // Unknown (0) and flat (5, 6) give no side to turn to, so the controls keep their last turn.
    if (d == 0 || d == 5 || d == 6 || d == lastDeviceOrientation_)
        return;
    // A desk camera's screen turns as a whole, so its controls stay as they are.
    const AffineTransform t =
        getTransformForOrientation(hasDeskCamera() ? int(DeviceOrientationPortrait) : d);
    const double duration = animated ? 0.25 : 0;
    AnimationOptions options;
    options.delay = duration;
    options.allowUserInteraction = true;
    animate(
        duration, [&] { parts_.yawContainer->setTransform(t); }, {}, options);
    if (_imageSet.isEmpty()) {
        if (bubbleWarning_)
            bubbleWarning_->hideBubbleAnimated(true);
        if (bubble_)
            bubble_->updateBubble([this] { updateBubblePosition(); }, 0.25, false);
        turnControls(t, duration);
        // Updated only while the set is empty. Afterwards it stays at the first picture's
        // orientation, which the bubbles, the turn check in lastAttitudeUpdated() and
        // keepCurrentOrientation() rely on.
        lastDeviceOrientation_ = d;
    }
    if (d >= 1 && d <= 4)
        pictureOrientation_ = d;
}

bool ESCameraCaptureViewController::hasDeskCamera() const {
    // The device in use decides; before there is one, the default device answers, so the
    // orientation rules already hold. No device at all counts as no desk camera.
    if (captureManager_ && captureManager_->videoDevice())
        return captureManager_->isDeskCamera();
    const auto device = CaptureDevice::defaultDevice();
    return device && device->isFixedToWorld();
}

int ESCameraCaptureViewController::controlsOrientation() const {
    return hasDeskCamera() ? int(DeviceOrientationPortrait) : lastDeviceOrientation_;
}

// Goes with controlsOrientation(): either the whole interface turns and the controls stay
// portrait, or the interface stays portrait and the controls turn. Changing one alone would turn
// things twice or not at all.
unsigned ESCameraCaptureViewController::supportedInterfaceOrientations() const {
    return hasDeskCamera() ? OrientationMaskAll : OrientationMaskPortrait;
}

// For a desk camera the first picture's own tag is stored, since the way the screen is turned says
// nothing about how that camera stands.
void ESCameraCaptureViewController::keepCurrentOrientation(ImageOrientation firstPictureTag) {
    const ImageOrientation tag = hasDeskCamera()
                                     ? firstPictureTag
                                     : imageOrientationForDeviceOrientation(lastDeviceOrientation_);
    ESLog("Storing device orientation: %s", imageOrientationName(tag));
    _imageSet.storeCapturedOrientation(tag);
}

}  // namespace nembrix
