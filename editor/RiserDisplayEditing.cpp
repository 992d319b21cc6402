/*
 * Edits the drawn rise curve with the mouse: finds the point or bend handle under the pointer,
 * moves points and bends while dragging, and adds or removes points and resets bends on
 * double-click. A left press copies the processor's curve into workingCurve and records the handle
 * in dragHit; each drag step edits that copy and sends it through commitCurve, which stores it in
 * the processor and switches the curveMode parameter to drawing. Release clears dragHit and reruns
 * the hover test. While start and target lie less than half a semitone apart, no handle is found
 * and double-clicks do nothing. A right-click opens the preset menu, whose answer comes back later
 * through handlePresetMenuResult.
 */
#include "RiserDisplay.h"

#include "RiserDisplayParts.h"
#include "engine/ParameterIds.h"
#include "engine/TolvaquenProcessor.h"

#include <cmath>
#include <limits>

namespace
{
// Hit radii in pixels; points are tested first, so where a point and a bend handle overlap the
// point wins.
constexpr float pointHitRadius = 9.0f;
constexpr float bendHitRadius = 8.0f;

// A segment this flat has no bend handle: its bend would not show.
bool hasBendHandle (const DrawnCurve& curve, int segment)
{
    // Segment i runs from point i to point i + 1, so callers must keep segment + 1 below count.
    // The 0.01 is a share of the interval, e.g. one semitone of a 24-semitone rise is about 0.042.
    const auto i = (size_t) segment;
    return std::abs (curve.y[i + 1] - curve.y[i]) > 0.01f;
}

bool isUntouchedDefault (const DrawnCurve& curve)
{
    // Equal means the same count and the same x, y and bend in the first two slots.
    const DrawnCurve defaultCurve;

    if (curve.count != defaultCurve.count)
        return false;

    for (size_t i = 0; i < 2; ++i)
        if (curve.x[i] != defaultCurve.x[i] || curve.y[i] != defaultCurve.y[i] || curve.bend[i] != defaultCurve.bend[i])
            return false;

    return true;
}

void removePoint (DrawnCurve& curve, int index)
{
    // Shifts every later point down one slot over the removed one; the old last slot keeps stale
    // values beyond count. Callers never pass an endpoint.
    for (auto i = (size_t) index; i + 1 < (size_t) curve.count; ++i)
    {
        curve.x[i] = curve.x[i + 1];
        curve.y[i] = curve.y[i + 1];
        curve.bend[i] = curve.bend[i + 1];
    }

    --curve.count;
}

// The new point splits the segment it falls into; both halves keep that segment's bend.
void insertPoint (DrawnCurve& curve, float t, float v)
{
    // The time is kept inside 0.0005..0.9995 so the new point never lands on an endpoint. The
    // search picks the first interior point at or after x, else the last point, and the new point
    // takes that index. Example: x {0, 0.5, 1} and t 0.3 give j 1 and {0, 0.3, 0.5, 1}; t 0.8
    // gives j 2 and {0, 0.5, 0.8, 1}.
    const auto x = juce::jlimit (0.0005f, 0.9995f, t);
    auto j = curve.count - 1;

    for (int k = 1; k <= curve.count - 2; ++k)
    {
        if (x <= curve.x[(size_t) k])
        {
            j = k;
            break;
        }
    }

    const auto at = (size_t) j;

    // Moves slots j..count-1 up by one, so the caller must leave room (count below maxPoints).
    for (auto i = (size_t) curve.count; i > at; --i)
    {
        curve.x[i] = curve.x[i - 1];
        curve.y[i] = curve.y[i - 1];
        curve.bend[i] = curve.bend[i - 1];
    }

    curve.x[at] = x;
    curve.y[at] = juce::jlimit (0.0f, 1.0f, v);
    curve.bend[at] = curve.bend[at - 1];
    ++curve.count;
}
} // namespace

bool RiserDisplay::isDrawMode() const
{
    // The parameter's raw value is the mode itself; above 0.5 means drawing.
    return processor.parameterState.getRawParameterValue (ParameterIds::curveMode)->load() > 0.5f;
}

HandleHit RiserDisplay::findHandleAt (juce::Point<float> position) const
{
    if (! isDrawMode() || std::abs (shownTarget - shownStartNote) < 0.5f)
        return {};

    // Hit tests read the processor's committed curve, not workingCurve.
    const auto curve = processor.getDrawnCurve();
    const auto plot = getPlotArea();

    // Points before bend handles, lower indices before higher ones.
    for (int i = 0; i < curve.count; ++i)
        if (position.getDistanceFrom (curveToScreen (curve.x[(size_t) i], curve.y[(size_t) i], plot)) < pointHitRadius)
            return { 1, i };

    // Only segments that rise or fall visibly get a bend handle.
    for (int i = 0; i < curve.count - 1; ++i)
        if (hasBendHandle (curve, i) && position.getDistanceFrom (segmentHandlePosition (curve, i, plot)) < bendHitRadius)
            return { 2, i };

    return {};
}

juce::Point<float> RiserDisplay::segmentHandlePosition (const DrawnCurve& curve, int segment, const PlotArea& plot) const
{
    const auto i = (size_t) segment;
    // The handle sits at the segment's middle time, at the height the bend shape gives halfway
    // through, scaled between the two end values.
    return curveToScreen ((curve.x[i] + curve.x[i + 1]) * 0.5f,
                          curve.y[i] + bendShape (0.5f, curve.bend[i]) * (curve.y[i + 1] - curve.y[i]),
                          plot);
}

//==============================================================================
void RiserDisplay::mouseMove (const juce::MouseEvent& event)
{
    // Cursor and repaint are updated only when the hovered handle changes, not on every mouse
    // move.
    const auto hit = findHandleAt (event.position);

    if (hit == hoverHit)
        return;

    hoverHit = hit;

    if (hit.kind == 1)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (hit.kind == 2)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);

    repaint();
}

void RiserDisplay::mouseExit (const juce::MouseEvent&)
{
    hoverHit = {};
    repaint();
}

void RiserDisplay::mouseDown (const juce::MouseEvent& event)
{
    // A right-click only opens the menu and starts no drag.
    if (event.mods.isRightButtonDown())
    {
        showPresetMenu();
        return;
    }

    // Drags edit this copy; the processor sees it only through commitCurve.
    dragHit = findHandleAt (event.position);
    workingCurve = processor.getDrawnCurve();
}

void RiserDisplay::mouseDrag (const juce::MouseEvent& event)
{
    if (dragHit.kind == 0)
        return;

    const auto interval = shownTarget - shownStartNote;

    // With no interval the mouse height means no pitch share; such a step is skipped.
    if (std::abs (interval) < std::numeric_limits<float>::min())
        return;

    // x is the share of the plotted time and y is the share of the interval.
    const auto shares = screenToCurve (event.position, getPlotArea());
    const auto t = shares.x;
    auto v = shares.y;
    const auto i = (size_t) dragHit.index;
    auto& curve = workingCurve;

    if (dragHit.index < 0 || dragHit.index >= curve.count)
        return;

    if (dragHit.kind == 1)
    {
        // Shift snaps to whole semitones: with an interval of 24 and v 0.52, 12.48 rounds to 12
        // and v becomes 0.5. With -12 and 0.3, -3.6 rounds to -4 and v becomes about 0.333.
        if (event.mods.isShiftDown())
            v = juce::jlimit (0.0f, 1.0f, std::round (interval * v) / interval);

        // Only inner points move in time; the first and last points keep their x and move only up
        // and down.
        if (i > 0 && i + 1 < (size_t) curve.count)
        {
            // The left limit wins: between neighbours closer than 0.002 the point sits 0.001
            // after the left one whichever way it is dragged, and never before it.
            const auto leftLimit = curve.x[i - 1] + 0.001f;
            curve.x[i] = juce::jmax (leftLimit, juce::jmin (curve.x[i + 1] - 0.001f, t));
        }

        curve.y[i] = v;
    }
    else
    {
        if (i + 1 >= (size_t) curve.count || ! hasBendHandle (curve, dragHit.index))
            return;

        // The bend whose shape passes through the mouse at the segment's middle time.
        const auto m = juce::jlimit (0.02f, 0.98f, (v - curve.y[i]) / (curve.y[i + 1] - curve.y[i]));
        curve.bend[i] = juce::jlimit (-1.0f, 1.0f, std::log2 (std::log (m) / std::log (0.5f)) / 3.0f);
    }

    // Each drag step is committed, so the sound follows the drag live.
    commitCurve (curve);
}

void RiserDisplay::mouseUp (const juce::MouseEvent& event)
{
    dragHit = {};
    // Reruns the hover test so the cursor matches what now lies under the mouse.
    mouseMove (event);
}

void RiserDisplay::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (std::abs (shownTarget - shownStartNote) < 0.5f)
        return;

    auto curve = processor.getDrawnCurve();

    // Outside drawing mode a double-click only enters it and leaves the curve itself as it is.
    if (! isDrawMode())
    {
        // An untouched curve would show as a plain line; start drawing from the knob's shape instead.
        if (isUntouchedDefault (curve))
            applyPreset (1);
        else
            setDrawMode (true);

        return;
    }

    const auto hit = findHandleAt (event.position);

    if (hit.kind == 1)
    {
        // Endpoints cannot be removed.
        if (hit.index > 0 && hit.index < curve.count - 1)
            removePoint (curve, hit.index);
    }
    else if (hit.kind == 2)
    {
        // Bend 0 is the value the inverse in mouseDrag gives for a handle halfway between the
        // segment's ends.
        curve.bend[(size_t) hit.index] = 0.0f;
    }
    else
    {
        // A full curve takes no new point.
        if (curve.count >= DrawnCurve::maxPoints)
            return;

        const auto shares = screenToCurve (event.position, getPlotArea());
        insertPoint (curve, shares.x, shares.y);
    }

    commitCurve (curve);
    // The handles have moved, so the hover state and cursor are refreshed.
    mouseMove (event);
}

//==============================================================================
void RiserDisplay::commitCurve (const DrawnCurve& curve)
{
    // The curve is stored before the mode is switched to drawing, so the new mode finds the new
    // curve. The change is wrapped in a gesture so the host records it as one edit.
    processor.setDrawnCurve (curve);

    if (auto* mode = processor.parameterState.getParameter (ParameterIds::curveMode); mode->getValue() <= 0.5f)
    {
        mode->beginChangeGesture();
        mode->setValueNotifyingHost (1.0f);
        mode->endChangeGesture();
    }

    repaint();
}

void RiserDisplay::setDrawMode (bool drawn)
{
    auto* mode = processor.parameterState.getParameter (ParameterIds::curveMode);

    // The mode buttons hear of the change and repaint the display.
    if ((mode->getValue() > 0.5f) != drawn)
    {
        mode->beginChangeGesture();
        mode->setValueNotifyingHost (drawn ? 1.0f : 0.0f);
        mode->endChangeGesture();
    }
}

void RiserDisplay::applyPreset (int preset)
{
    // The curve knob's value feeds preset 1, the knob's own shape.
    const auto knob = processor.parameterState.getRawParameterValue (ParameterIds::curve)->load();
    commitCurve (presetCurve (preset, knob));
}

void RiserDisplay::showPresetMenu()
{
    // The menu opens at the mouse and answers asynchronously. The SafePointer lets a late answer
    // find the display gone.
    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withMousePosition();

    const auto answer = [display = SafePointer<RiserDisplay> (this)] (int result) { handlePresetMenuResult (display, result); };
    createPresetMenu (isDrawMode()).showMenuAsync (options, answer);
}

void RiserDisplay::handlePresetMenuResult (SafePointer<RiserDisplay> display, int result)
{
    if (display == nullptr)
        return;

    // Menu items are one above their presets: item 3 gives preset 2, the 0.6-bend start.
    if (result == 9)
        display->setDrawMode (false);
    else if (result >= 1 && result <= 8)
        display->applyPreset (result - 1);
}
