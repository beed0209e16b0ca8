#pragma once

// What a person would find wrong on a screen, found by walking the view tree of a window: one
// check that journeys run after every step and the snapshot test runs over every named state.
//
// Only what lies at or in front of the frontmost view that covers the whole window and paints
// something (the screen itself, a presented screen, the dimmed backdrop of an alert or sheet) is
// looked at: what lies behind it is not seen. There it fails when
// - a shown, enabled control lies outside the window, or a tap at its centre reaches another view;
// - a label's text does not fit its frame, is cut by a view that clips it, or overlaps other text;
// - a bar that showed buttons on an earlier look at the same screen shows none now;
// - a labelled slider's knob is not over its chosen stop.
// `StoreWatch` adds the last rule: the documents folder changes only where a step says it may.

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/Bars.h"
#include "platform/Button.h"
#include "platform/Control.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/ScrollView.h"
#include "platform/Text.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "widgets/ESLabeledSlider.h"

namespace nembrix {

class ScreenCheck {
  public:
    // Problems on screen now (`window`: a window, or the root of a tree drawn alone), each a line
    // naming the step; empty when there are none. Bars seen with buttons are remembered for the
    // later looks of this check.
    std::vector<std::string> look(View& window, const std::string& step) {
        window.layoutIfNeeded();
        problems_.clear();
        step_ = step;
        order_.clear();
        collect(window);
        size_t front = 0;
        for (size_t i = 0; i < order_.size(); ++i)
            if (covers(*order_[i], window))
                front = i;
        const Rect screen = window.bounds();
        std::vector<std::pair<Rect, const Label*>> texts;
        for (size_t i = front; i < order_.size(); ++i) {
            View& view = *order_[i];
            if (!shown(view))
                continue;
            const Rect clip = clipOf(view, screen, true);
            const Rect fixedClip = clipOf(view, screen, false);
            if (auto* control = dynamic_cast<Control*>(&view))
                lookAtControl(window, *control, clip);
            if (auto* label = dynamic_cast<Label*>(&view))
                lookAtLabel(*label, clip, fixedClip, texts);
            if (dynamic_cast<Toolbar*>(&view) || dynamic_cast<NavigationBar*>(&view))
                lookAtBar(window, view);
            if (auto* slider = dynamic_cast<ESLabeledSlider*>(&view))
                lookAtSlider(*slider);
        }
        return problems_;
    }

    // The window's rectangle of `view`'s bounds.
    static Rect inWindow(const View& view) { return view.convertRectTo(view.bounds(), nullptr); }

    // The view and everything above it are shown (not hidden, not transparent).
    static bool shown(const View& view) {
        for (const View* v = &view; v; v = v->superview())
            if (v->isHidden() || v->alpha() < 0.01)
                return false;
        return true;
    }

  private:
    void fail(const std::string& what) { problems_.push_back(step_ + ": " + what); }

    static std::string describe(const View& view) {
        std::string name = typeid(view).name();
        if (auto* label = dynamic_cast<const Label*>(&view))
            name += " \"" + label->text() + "\"";
        if (auto* button = dynamic_cast<const Button*>(&view))
            name += " \"" + button->currentTitle() + "\"";
        return name;
    }

    static std::string rect(const Rect& r) {
        char text[96];
        std::snprintf(text, sizeof text, "(%.0f,%.0f %.0fx%.0f)", r.x(), r.y(), r.width(),
                      r.height());
        return text;
    }

    void collect(View& view) {
        order_.push_back(&view);
        for (const auto& child : view.subviews())
            collect(*child);
    }

    // Covers the whole window and paints something there.
    static bool covers(const View& view, const View& window) {
        if (&view == &window || !shown(view) || !view.isUserInteractionEnabled())
            return false;
        const bool paints = !view.backgroundColor().isClear() || view.backgroundPatternImage();
        const Rect frame = inWindow(view);
        const Rect all = window.bounds();
        return paints && frame.minX() <= all.minX() + 0.5 && frame.minY() <= all.minY() + 0.5 &&
               frame.maxX() >= all.maxX() - 0.5 && frame.maxY() >= all.maxY() - 0.5;
    }

    // What of the window the views around `view` let it show. Without `scrolling`, only what the
    // views up to the nearest scrolling one let it show: a list or strip shows its rows partly at
    // its edges, which is not a cut.
    static Rect clipOf(const View& view, const Rect& screen, bool scrolling) {
        Rect clip{-1e6, -1e6, 2e6, 2e6};
        for (const View* v = view.superview(); v; v = v->superview()) {
            const bool scrolls = dynamic_cast<const ScrollView*>(v) != nullptr;
            if (scrolls && !scrolling)
                return clip;
            if (scrolls || v->clipsToBounds())
                clip = clip.intersection(inWindow(*v));
        }
        return clip.intersection(screen);
    }

    static double area(const Rect& r) {
        return r.width() > 0 && r.height() > 0 ? r.width() * r.height() : 0;
    }

    void lookAtControl(View& window, Control& control, const Rect& clip) {
        if (!control.isEnabled() || !control.isUserInteractionEnabled())
            return;
        for (const View* v = control.superview(); v; v = v->superview())
            if (!v->isUserInteractionEnabled())
                return;
        const Rect frame = inWindow(control);
        if (area(frame) < 1)
            return;
        // Scrolled out of sight inside a list or strip: not on screen, not a fault.
        if (!clip.contains(frame.center()) && clip != window.bounds())
            return;
        const double kept = area(frame.intersection(window.bounds())) / area(frame);
        if (kept < 0.5) {
            fail(describe(control) + " at " + rect(frame) + " lies outside the window " +
                 rect(window.bounds()));
            return;
        }
        View* hit = window.hitTest(frame.center(), nullptr);
        if (!hit || !hit->isDescendantOf(&control))
            fail(describe(control) + " at " + rect(frame) + " is under " +
                 (hit ? describe(*hit) : std::string("nothing")) + ": a tap there misses it");
    }

    void lookAtLabel(const Label& label, const Rect& clip, const Rect& fixedClip,
                     std::vector<std::pair<Rect, const Label*>>& texts) {
        if (label.text().empty() || label.textColor().alpha < 0.05)
            return;
        const Rect b = label.bounds();
        const TextStyle style = label.fittedTextStyle();
        const bool oneLine = style.numberOfLines == 1;
        const Size natural = measureText(label.text(), style, {1e6, 1e6});
        const Size wrapped = measureText(label.text(), style, {b.width(), 1e6});
        const Size text = oneLine ? natural : wrapped;
        if (oneLine && natural.width > b.width() + 1)
            fail(describe(label) + " needs " + std::to_string(int(natural.width)) +
                 " points across, its frame has " + std::to_string(int(b.width())));
        else if (!oneLine && wrapped.height > b.height() + 1)
            fail(describe(label) + " needs " + std::to_string(int(wrapped.height)) +
                 " points of height, its frame has " + std::to_string(int(b.height())));
        // Where the text is drawn: centred vertically, placed across by its alignment.
        const double w = std::min(text.width, b.width()), h = std::min(text.height, b.height());
        const double x = style.alignment == TextAlignment::Left     ? 0
                         : style.alignment == TextAlignment::Center ? (b.width() - w) / 2
                                                                    : b.width() - w;
        const Rect drawn = label.convertRectTo({x, (b.height() - h) / 2, w, h}, nullptr);
        if (area(drawn.intersection(clip)) < 1)
            return;  // scrolled away
        if (area(drawn.intersection(fixedClip)) <
            area(drawn) - 2 * (drawn.width() + drawn.height()))
            fail(describe(label) + " at " + rect(drawn) + " is cut off by " + rect(fixedClip));
        for (const auto& [other, otherLabel] : texts) {
            const Rect both = drawn.intersection(other);
            if (both.width() > 2 && both.height() > 2)
                fail(describe(label) + " at " + rect(drawn) + " overlaps " + describe(*otherLabel) +
                     " at " + rect(other));
        }
        texts.emplace_back(drawn.intersection(clip), &label);
    }

    static std::string ownerOf(const View& bar) {
        for (const View* v = &bar; v; v = v->superview())
            if (ViewController* controller = v->viewController()) {
                if (auto* navigation = dynamic_cast<NavigationController*>(controller))
                    if (ViewController* top = navigation->topViewController())
                        return std::string(typeid(*top).name()) + " in navigation";
                return typeid(*controller).name();
            }
        return "no screen";
    }

    void lookAtBar(View& window, View& bar) {
        // A bar something else covers (a strip slid over it) shows nothing either way.
        View* hit = window.hitTest(inWindow(bar).center(), nullptr);
        if (hit && !hit->isDescendantOf(&bar) && !bar.isDescendantOf(hit))
            return;
        std::vector<BarButtonItem> items;
        if (auto* toolbar = dynamic_cast<Toolbar*>(&bar))
            items = toolbar->items();
        else if (auto* navigationBar = dynamic_cast<NavigationBar*>(&bar)) {
            items = navigationBar->item().leftItems;
            items.insert(items.end(), navigationBar->item().rightItems.begin(),
                         navigationBar->item().rightItems.end());
        }
        int showing = 0;
        for (const auto& item : items)
            if (item.customView && item.customView->isDescendantOf(&bar) && shown(*item.customView))
                ++showing;
        const std::string key = std::string(typeid(bar).name()) + " of " + ownerOf(bar);
        if (showing > 0)
            barsWithItems_[key] = std::max(barsWithItems_[key], showing);
        else if (barsWithItems_.count(key))
            fail(key + " showed " + std::to_string(barsWithItems_[key]) +
                 " buttons before and is empty now");
    }

    void lookAtSlider(const ESLabeledSlider& slider) {
        if (slider.labelViews().empty() || !slider.knobView()->image())
            return;
        const int item = std::clamp(slider.selectedItem(), 0, int(slider.labelViews().size()) - 1);
        const Rect stop = slider.labelViews()[size_t(item)]->frame();
        const double knob = slider.knobView()->frame().midX();
        if (knob < stop.minX() || knob > stop.maxX())
            fail("slider knob at x " + std::to_string(int(knob)) + " is not over its stop \"" +
                 slider.labels()[size_t(item)] + "\" " + rect(stop));
        const Rect track = slider.trackView()->frame();
        if (knob < track.minX() || knob > track.maxX())
            fail("slider knob at x " + std::to_string(int(knob)) + " is off its track " +
                 rect(track));
    }

    std::string step_;
    std::vector<std::string> problems_;
    std::vector<View*> order_;
    std::map<std::string, int> barsWithItems_;
};

// The files of a documents folder (names, sizes, modification times), to tell whether a step
// changed the stored sets or the captures. Logs and the folder's lock file are not the user's.
class StoreWatch {
  public:
    explicit StoreWatch(std::string folder) : folder_(std::move(folder)) { accept(); }

    // What changed since the last accept(); empty when nothing did.
    std::vector<std::string> changes() const {
        std::vector<std::string> result;
        const auto now = files();
        for (const auto& [name, stamp] : seen_) {
            auto it = now.find(name);
            if (it == now.end())
                result.push_back(name + " was removed");
            else if (it->second != stamp)
                result.push_back(name + " was changed");
        }
        for (const auto& [name, stamp] : now)
            if (!seen_.count(name))
                result.push_back(name + " was added");
        return result;
    }

    // The step was a save, a shot or an explicit discard: its changes are wanted.
    void accept() { seen_ = files(); }

  private:
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> result;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(folder_, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (!it->is_regular_file())
                continue;
            const std::string name = std::filesystem::relative(it->path(), folder_).string();
            if (name.find(".log") != std::string::npos || name.find("lock") != std::string::npos ||
                name.find("settings") != std::string::npos)
                continue;
            struct stat info {};
            if (::stat(it->path().c_str(), &info) != 0)
                continue;
            result[name] = std::to_string(info.st_size) + "@" + std::to_string(info.st_ino) + ":" +
                           std::to_string(info.st_mtim.tv_sec) + "." +
                           std::to_string(info.st_mtim.tv_nsec);
        }
        return result;
    }

    std::string folder_;
    std::map<std::string, std::string> seen_;
};

}  // namespace nembrix
