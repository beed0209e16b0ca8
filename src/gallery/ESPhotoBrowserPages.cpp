// The photo browser's pages: which pictures are kept decoded around the current one, and the
// zoomable pages tiled in the paging scroll view (at most two waiting for reuse).
#include "gallery/ESPhotoBrowser.h"

#include <algorithm>
#include <cmath>

#include "common/Log.h"
#include "platform/NotificationCenter.h"
#include "widgets/ESBarButton.h"

namespace nembrix {

namespace {

// Space on each side of a page. On a view 320 wide the scroll view is 340 wide, so neighbouring
// pages lie 20 apart while a resting page fills the screen exactly.
constexpr double kPadding = 10;
constexpr size_t kMaxRecycledPages = 2;

}  // namespace

// ----- data

unsigned ESPhotoBrowser::numberOfPhotos() {
    if (_photoCount == kCountUnknown)
        _photoCount = delegate ? delegate->numberOfPhotosInPhotoBrowser() : 0;
    // A delegate answering with the marker value itself counts as having no photos; otherwise the
    // count would be asked for again on each call and used as a real size.
    if (_photoCount == kCountUnknown)
        _photoCount = 0;
    return _photoCount;
}

// Photos are created on first request and kept in their slot until didStartViewingPageAtIndex or
// reloadData empties it. Gives null for an index outside the list, so callers check.
ESPhotoPtr ESPhotoBrowser::photoAtIndex(unsigned index) {
    if (index >= _photos.size())
        return nullptr;
    if (!_photos[index] && delegate)
        _photos[index] = delegate->photoAtIndex(index);
    return _photos[index];
}

void ESPhotoBrowser::reloadData() {
    _photoCount = kCountUnknown;
    const unsigned count = numberOfPhotos();
    // The old photos are unloaded while the list still holds them, so their running loads end
    // without a notification. The new slots start empty.
    unloadAllPhotos();
    _photos.assign(count, nullptr);
    if (count == 0)
        closeGallery();
}

// In the background case null means not yet: the picture arrives through handlePhotoLoadingDidEnd.
// In the synchronous case null means the load failed, and the notification has already been posted
// by the time this returns.
ImagePtr ESPhotoBrowser::imageForPhoto(ESPhoto& photo, bool synchronously) {
    if (ImagePtr image = photo.underlyingImage())
        return image;
    if (synchronously) {
        photo.loadUnderlyingImageAndNotifySynchronously();
        return photo.underlyingImage();
    }
    if (!photo.isLoadingInProgress())
        photo.loadUnderlyingImageAndNotify();
    return nullptr;
}

std::vector<unsigned> ESPhotoBrowser::loadedPhotoIndexes() const {
    std::vector<unsigned> loaded;
    for (unsigned i = 0; i < _photos.size(); ++i)
        if (_photos[i] && _photos[i]->underlyingImage())
            loaded.push_back(i);
    return loaded;
}

void ESPhotoBrowser::unloadAllPhotos() {
    for (auto& photo : _photos)
        if (photo)
            photo->unloadUnderlyingImage();
}

void ESPhotoBrowser::loadAdjacentPhotosIfNecessary(const ESPhoto& photo) {
    if (_currentPageIndex < 0)
        return;
    const unsigned current = static_cast<unsigned>(_currentPageIndex);
    // Only the current photo may start its neighbours. If a finished neighbour did so too, each
    // load would start the next, through the whole store.
    if (photoAtIndex(current).get() != &photo)
        return;
    for (const int neighbour : {_currentPageIndex - 1, _currentPageIndex + 1}) {
        if (neighbour < 0 || static_cast<unsigned>(neighbour) >= numberOfPhotos())
            continue;
        if (auto p = photoAtIndex(static_cast<unsigned>(neighbour));
            p && !p->underlyingImage() && !p->isLoadingInProgress())
            p->loadUnderlyingImageAndNotify();
    }
}

void ESPhotoBrowser::handlePhotoLoadingDidEnd(const ESPhoto* photo) {
    for (const auto& page : _visiblePages) {
        // A photo loaded ahead may have no page yet; nothing happens then, and it simply keeps its
        // picture until a page asks for it.
        if (page->photo().get() != photo)
            continue;
        if (photo->underlyingImage()) {
            page->displayImage();
            loadAdjacentPhotosIfNecessary(*photo);
        } else {
            page->displayImageFailure();
        }
    }
}

void ESPhotoBrowser::didStartViewingPageAtIndex(int index) {
    const int count = static_cast<int>(numberOfPhotos());
    if (index < 0 || index >= count) {
        ESLog("didStartViewingPageAtIndex: index (%d) is invalid! Max. index: %d", index,
              count - 1);
        return;
    }
    // Keeps pictures index - 2 to index + 1.
    for (int i = 0; i < count; ++i) {
        // At index 5 the photos 3 to 6 stay. The others are unloaded and their slots emptied, so
        // photoAtIndex fetches them anew. Indexing by count relies on reloadData having sized
        // _photos to match.
        if ((i < index - 2 || i >= index + 2) && _photos[static_cast<size_t>(i)]) {
            _photos[static_cast<size_t>(i)]->unloadUnderlyingImage();
            _photos[static_cast<size_t>(i)] = nullptr;
        }
    }
}

// ----- geometry and tiling

Rect ESPhotoBrowser::frameForPagingScrollView() {
    const Rect b = view()->bounds();
    return {b.x() - kPadding, b.y(), b.width() + 2 * kPadding, b.height()};
}

Rect ESPhotoBrowser::frameForPageAtIndex(unsigned index) const {
    const Rect b = pagingScrollView_->bounds();
    // With bounds 340 wide, page 2 starts at 690 and is 320 wide. Its offset is 680, and the
    // scroll view itself starts at -10, so the page lands at 0 on the screen.
    return {b.width() * index + kPadding, 0, b.width() - 2 * kPadding, b.height()};
}

Size ESPhotoBrowser::contentSizeForPagingScrollView() const {
    const Rect b = pagingScrollView_->bounds();
    return {b.width() * _photos.size(), b.height()};
}

Point ESPhotoBrowser::contentOffsetForPageAtIndex(unsigned index) const {
    return {pagingScrollView_->bounds().width() * index, 0};
}

Rect ESPhotoBrowser::frameForToolbar(int orientation) {
    const Rect b = view()->bounds();
    const double h = barHeightForOrientation(orientation);
    return {-6, b.height() - h, b.width() + 12, h};
}

bool ESPhotoBrowser::isDisplayingPageForIndex(unsigned index) const {
    return pageDisplayedAtIndex(index) != nullptr;
}

std::shared_ptr<ESZoomingScrollView> ESPhotoBrowser::pageDisplayedAtIndex(unsigned index) const {
    for (const auto& page : _visiblePages)
        if (page->tag() == kPageTagBase + static_cast<int>(index))
            return page;
    return nullptr;
}

std::shared_ptr<ESZoomingScrollView> ESPhotoBrowser::dequeueRecycledPage() {
    if (_recycledPages.empty())
        return nullptr;
    auto page = _recycledPages.back();
    _recycledPages.pop_back();
    return page;
}

void ESPhotoBrowser::configurePage(ESZoomingScrollView& page, unsigned index) {
    page.setFrame(frameForPageAtIndex(index));
    page.setTag(kPageTagBase + static_cast<int>(index));
    // Set before the photo is handed over, so the page already knows whether it is the current
    // one, whose picture is read at once, or a neighbour, loaded in the background.
    page.synchronous = static_cast<int>(index) == _currentPageIndex;
    page.setPhoto(photoAtIndex(index));
}

void ESPhotoBrowser::tilePages() {
    if (!pagingScrollView_ || _photos.empty())
        return;
    const Rect visible = pagingScrollView_->bounds();
    const double pageWidth = visible.width();
    const int last = static_cast<int>(_photos.size()) - 1;
    // Padding does not count as visible. With 340 wide bounds, page 0 covers 10 to 330; at offset
    // 320 it has just left the screen and (320 + 20) / 340 gives 1. The clamp handles pulling past
    // either end, where the floor would give -1 or an index after the last.
    const int first =
        std::clamp(int(std::floor((visible.minX() + 2 * kPadding) / pageWidth)), 0, last);
    const int lastVisible =
        std::clamp(int(std::floor((visible.maxX() - 2 * kPadding - 1) / pageWidth)), 0, last);
    for (auto it = _visiblePages.begin(); it != _visiblePages.end();) {
        const int index = (*it)->tag() - kPageTagBase;
        if (index < first || index > lastVisible) {
            (*it)->prepareForReuse();
            (*it)->removeFromSuperview();
            // The pointer is copied before the erase, which destroys the set's own copy.
            _recycledPages.push_back(*it);
            it = _visiblePages.erase(it);
        } else {
            ++it;
        }
    }
    // The longest-waiting pages go first, as dequeueRecycledPage takes from the back.
    while (_recycledPages.size() > kMaxRecycledPages)
        _recycledPages.erase(_recycledPages.begin());
    for (int index = first; index <= lastVisible; ++index) {
        if (isDisplayingPageForIndex(static_cast<unsigned>(index)))
            continue;
        auto page = dequeueRecycledPage();
        if (!page) {
            page = View::create<ESZoomingScrollView>(this);
            page->setBackgroundPattern(Image::named("backgroundSmall"));
        }
        // Inserted before it is configured, because a synchronous load can end inside
        // configurePage, and handlePhotoLoadingDidEnd searches only _visiblePages.
        _visiblePages.insert(page);
        configurePage(*page, static_cast<unsigned>(index));
        pagingScrollView_->addSubview(page);
    }
}

void ESPhotoBrowser::dropAllPages() {
    for (const auto& page : _visiblePages) {
        page->willDisappear();
        page->removeFromSuperview();
    }
    _visiblePages.clear();
    // Waiting pages go too, so the next tilePages creates its pages from scratch.
    _recycledPages.clear();
}

void ESPhotoBrowser::scrollViewDidScroll() {
    if (!_viewIsActive || _performingLayout || _rotating || _photos.empty())
        return;
    tilePages();
    const Rect visible = pagingScrollView_->bounds();
    // The page under the middle of the view is the current one: with width 340, offset 169 still
    // gives 0 and offset 170 gives 1.
    const int index = std::clamp(int(std::floor(visible.midX() / visible.width())), 0,
                                 static_cast<int>(_photos.size()) - 1);
    if (index != _currentPageIndex) {
        _currentPageIndex = index;
        // Distant pictures are released as soon as the page changes, while the title and the
        // neighbours' loading wait for updateNavigation once the scrolling has slowed to a stop.
        didStartViewingPageAtIndex(index);
    }
}

}  // namespace nembrix
