/*
 * Drives RiserDisplay's mouse, menu and preset handling with synthetic events. Each test then
 * checks the drawn curve the processor stores, the processor's curve version counter, the
 * curveMode parameter and the host gestures on that parameter. The fixture listens to the
 * processor and counts gesture begins and ends on curveMode only. Its helpers deliver press, drag,
 * release and double-click calls straight to the display. startDrawing stores a curve, switches
 * drawing on and zeroes the counters, so each check counts only what the test itself caused. The
 * tests cover entering drawing mode, inserting, deleting and dragging points and bend handles,
 * semitone snapping, hit radii, cursors, presets and the preset menu.
 */
#include "RiserDisplayTestSupport.h"

#include "editor/RiserDisplayParts.h"

#include <cmath>

namespace
{
// Counts the change gestures that the host would see on one parameter.
class GestureCounter final : public juce::AudioProcessorListener
{
public:
    // The index is fixed at construction; gestures on every other parameter are ignored.
    explicit GestureCounter (int index) :
        parameterIndex (index) {}

    // The listener interface requires these two callbacks; value changes are not counted.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        // Only the watched parameter counts, since other parameters may begin gestures during the
        // same actions.
        begins += index == parameterIndex ? 1 : 0;
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ends += index == parameterIndex ? 1 : 0;
    }

    const int parameterIndex;
    int begins = 0;
    int ends = 0;
};

// Held during presses and drags. Releases carry no button, since the button is up by then.
const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys leftButtonWithShift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

// Shown from 48 to 72 (the idle default), a riser of two octaves.
class RiserDisplayEditingTest : public RiserDisplayTest
{
protected:
    // gestures is a member, so it is fully constructed before this body registers it. It is
    // removed again before the base fixture's processor goes away.
    RiserDisplayEditingTest() { processor.addListener (&gestures); }
    ~RiserDisplayEditingTest() override { processor.removeListener (&gestures); }

    // clicks becomes the event's click count, which the display can use to tell a double-click
    // from a single one.
    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys modifiers = {}, int clicks = 1)
    {
        return mouseEventOn (display, position, modifiers, clicks);
    }

    void doubleClickAt (juce::Point<float> position)
    {
        // Sends only the second click of a pair: its down and up with a count of 2, then the
        // double-click call.
        display.mouseDown (event (position, leftButton, 2));
        display.mouseUp (event (position, {}, 2));
        display.mouseDoubleClick (event (position, {}, 2));
    }

    void press (juce::Point<float> position) { display.mouseDown (event (position, leftButton)); }
    void dragTo (juce::Point<float> position, juce::ModifierKeys modifiers = leftButton) { display.mouseDrag (event (position, modifiers)); }
    // The release has no modifiers, like a real button-up.
    void release (juce::Point<float> position) { display.mouseUp (event (position)); }

    // The counters are zeroed after curveMode is set, so the switch into drawing mode does not
    // count in the test.
    void startDrawing (const DrawnCurve& curve)
    {
        processor.setDrawnCurve (curve);
        setPlain (ParameterIds::curveMode, 1.0f);
        gestures.begins = gestures.ends = 0;
    }

    DrawnCurve stored() const { return processor.getDrawnCurve(); }
    int version() const { return processor.curveVersion.load(); }
    // curveMode is a switch stored as a float; above one half means drawing.
    bool drawMode() const { return raw (ParameterIds::curveMode) > 0.5f; }

    // Watches curveMode by its processor-wide parameter index, which is what the listener
    // callbacks report.
    GestureCounter gestures { processor.parameterState.getParameter (ParameterIds::curveMode)->getParameterIndex() };
};

// ASSERT_EQ on the count stops the check before the loop could read points the curve does not
// have; a tolerance of 0 demands exact values.
void expectCurve (const DrawnCurve& actual, const std::vector<std::array<float, 3>>& points, float tolerance = 0.0f)
{
    ASSERT_EQ (actual.count, (int) points.size());
    size_t i = 0;

    for (const auto& point : points)
    {
        // Names the failing point's index in the gtest output.
        SCOPED_TRACE (i);
        EXPECT_NEAR (actual.x[i], point[0], tolerance);
        EXPECT_NEAR (actual.y[i], point[1], tolerance);
        EXPECT_NEAR (actual.bend[i], point[2], tolerance);
        ++i;
    }
}

bool sameCurve (const DrawnCurve& a, const DrawnCurve& b)
{
    // Compares the count and every stored x, y and bend.
    return a.count == b.count && a.x == b.x && a.y == b.y && a.bend == b.bend;
}

//==============================================================================
TEST_F (RiserDisplayEditingTest, DoubleClickInKnobModeTakesOverTheUntouchedKnobCurve)
{
    const auto before = version();
    doubleClickAt ({ 300.0f, 60.0f });

    expectCurve (stored(), { { 0, 0, raw (ParameterIds::curve) * 2.0f / 3.0f }, { 1, 1, 0 } });
    EXPECT_NEAR (stored().bend[0], 0.2f, 1.0e-6f);
    EXPECT_TRUE (drawMode());
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (version(), before + 1);
}

TEST_F (RiserDisplayEditingTest, DoubleClickInKnobModeBringsBackTheDrawnCurve)
{
    // Anything but the untouched straight line counts as drawn: an extra point (even one that
    // leaves the first two as they were), a moved end point or a bend.
    const DrawnCurve drawnCurves[] = {
        makeCurve ({ { 0, 0, 0 }, { 0.4f, 0.7f, 0.2f }, { 1, 1, 0 } }),
        makeCurve ({ { 0, 0, 0 }, { 1, 1, 0 }, { 1, 0.5f, 0 } }),
        makeCurve ({ { 0, 0.1f, 0 }, { 1, 1, 0 } }),
        makeCurve ({ { 0, 0, 0 }, { 1, 0.8f, 0 } }),
        makeCurve ({ { 0, 0, -0.4f }, { 1, 1, 0 } }),
    };

    for (const auto& drawn : drawnCurves)
    {
        SCOPED_TRACE (curveToString (drawn));
        setPlain (ParameterIds::curveMode, 0.0f);
        processor.setDrawnCurve (drawn);
        // Only begins is reset, because each pass leaves knob mode once and must begin exactly one
        // new gesture.
        gestures.begins = 0;
        const auto curve = stored();
        const auto before = version();

        // A curve that counts as drawn comes back unchanged: the version does not move, only the
        // mode switches.
        doubleClickAt ({ 700.0f, 150.0f });

        EXPECT_TRUE (sameCurve (stored(), curve));
        EXPECT_EQ (version(), before);
        EXPECT_TRUE (drawMode());
        EXPECT_EQ (gestures.begins, 1);
    }
}

TEST_F (RiserDisplayEditingTest, NoIntervalMeansNothingToEdit)
{
    setPlain (ParameterIds::targetMode, 1.0f);
    setPlain (ParameterIds::target, 24.0f); // note 48, the shown start note
    // Lets the display take up the new target before the clicks below.
    display.timerCallback();

    // In plot coordinates (0, 0) is the first point of every curve.
    const auto firstPoint = screenPointOf (0.0f, 0.0f);
    const auto before = version();

    // Without an interval, knob mode stays on and nothing is stored.
    doubleClickAt (firstPoint);
    EXPECT_FALSE (drawMode());
    EXPECT_EQ (version(), before);

    startDrawing (makeCurve ({ { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 1, 1, 0 } }));
    const auto drawnVersion = version();

    // No handle answers and the cursor stays plain, so nothing can be grabbed.
    EXPECT_EQ (display.findHandleAt (firstPoint), HandleHit {});
    display.mouseMove (event (firstPoint));
    EXPECT_TRUE (display.getMouseCursor() == juce::MouseCursor::NormalCursor);

    // Neither a double-click on the first point nor one on empty space deletes or inserts
    // anything.
    doubleClickAt (firstPoint);
    doubleClickAt ({ 400.0f, 120.0f });
    EXPECT_EQ (stored().count, 3);
    EXPECT_EQ (version(), drawnVersion);

    // The preset menu does not care about the interval.
    RiserDisplay::handlePresetMenuResult (&display, 5);
    EXPECT_EQ (stored().count, 3);
    EXPECT_EQ (stored().bend[1], -0.55f);

    // A drag that began on a handle while there was an interval stops moving it when the
    // interval closes under it.
    sound (48.0f, 72.0f, 0.5f);
    // The press lands on the end point while 48..72 is shown; the next line then closes the
    // interval under the held button.
    press (screenPointOf (1.0f, 1.0f));
    sound (60.0f, 60.0f, 0.5f);
    const auto pressedVersion = version();
    // Neither a plain drag step nor a shifted one commits once the interval is gone, so y[2] keeps
    // 1.
    dragTo (screenPointOf (1.0f, 0.3f));
    dragTo (screenPointOf (1.0f, 0.3f), leftButtonWithShift);
    EXPECT_EQ (version(), pressedVersion);
    EXPECT_EQ (stored().y[2], 1.0f);
}

// A sounding voice shows its own start and target; a double-click needs half a semitone
// between them, rising or falling, in knob mode as in drawing mode.
TEST_F (RiserDisplayEditingTest, DoubleClicksNeedHalfASemitone)
{
    const struct
    {
        float target;
        // 0.45 semitones away edits nothing; exactly 0.5 in either direction does, so the half
        // semitone itself counts.
        bool edits;
    } cases[] = { { 60.45f, false }, { 59.55f, false }, { 60.5f, true }, { 59.5f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        // Each pass starts from the untouched default in knob mode, so an allowed double-click
        // takes over the knob curve.
        processor.setDrawnCurve (DrawnCurve {});
        setPlain (ParameterIds::curveMode, 0.0f);
        sound (60.0f, c.target, 0.5f);

        // Knob mode: the untouched default takes over the knob's curve.
        auto before = version();
        doubleClickAt ({ 300.0f, 60.0f });
        EXPECT_EQ (drawMode(), c.edits);
        EXPECT_EQ (version(), before + (c.edits ? 1 : 0));

        // Drawing mode: the handles answer, and a double-click at the plot's top, far from
        // both handles, inserts a point.
        startDrawing (makeCurve ({ { 0, 0, 0 }, { 1, 1, 0 } }));
        // The tests read HandleHit as {1, point index} for points and {2, segment index} for bend
        // handles; an empty one means no handle.
        EXPECT_EQ (display.findHandleAt (screenPointOf (0.0f, 0.0f)), c.edits ? (HandleHit { 1, 0 }) : HandleHit {});
        before = version();
        // When the double-click is allowed it inserts a third point, as the count check below
        // expects.
        doubleClickAt ({ 474.0f, 30.0f });
        EXPECT_EQ (stored().count, c.edits ? 3 : 2);
        EXPECT_EQ (version(), before + (c.edits ? 1 : 0));
    }
}

TEST_F (RiserDisplayEditingTest, DoubleClickOnPointsDeletesOnlyInteriorOnes)
{
    startDrawing (makeCurve ({ { 0, 0, 0.1f }, { 0.5f, 0.2f, 0.3f }, { 1, 1, 0 } }));
    auto before = version();

    // Double-clicks on the two end points delete nothing, yet each one still commits, so the
    // version moves by two.
    doubleClickAt (screenPointOf (0.0f, 0.0f));
    doubleClickAt (screenPointOf (1.0f, 1.0f));
    EXPECT_EQ (stored().count, 3);
    EXPECT_EQ (version(), before + 2); // the unchanged curve is still committed

    before = version();
    doubleClickAt (screenPointOf (0.5f, 0.2f));
    expectCurve (stored(), { { 0, 0, 0.1f }, { 1, 1, 0 } });
    EXPECT_EQ (version(), before + 1);
    // Already drawing, so no mode switch and no gesture.
    EXPECT_EQ (gestures.begins, 0);
}

TEST_F (RiserDisplayEditingTest, DoubleClickOnBendHandleStraightensTheSegment)
{
    startDrawing (makeCurve ({ { 0, 0, 0.5f }, { 1, 1, 0 } }));
    // The bend handle sits at the segment's middle x, at the height the bend gives there.
    const auto handle = screenPointOf (0.5f, bendShape (0.5f, 0.5f));
    ASSERT_EQ (display.findHandleAt (handle), (HandleHit { 2, 0 }));

    doubleClickAt (handle);
    expectCurve (stored(), { { 0, 0, 0 }, { 1, 1, 0 } });
}

TEST_F (RiserDisplayEditingTest, InsertedPointsLieStrictlyInsideAndSplitTheSegment)
{
    startDrawing (makeCurve ({ { 0, 0, 0.4f }, { 0.5f, 0.2f, -0.2f }, { 1, 1, 0 } }));
    const auto yOf = [this] (float v) { return screenPointOf (0.0f, v).y; };

    // Left of every point the inserted x is held at 0.0005, strictly inside the first segment. It
    // takes that segment's bend, 0.4, and the right-hand insert below takes -0.2 the same way.
    doubleClickAt ({ 20.0f, yOf (0.5f) });
    expectCurve (stored(), { { 0, 0, 0.4f }, { 0.0005f, 0.5f, 0.4f }, { 0.5f, 0.2f, -0.2f }, { 1, 1, 0 } }, 1.0e-6f);

    doubleClickAt ({ 940.0f, yOf (0.5f) });
    expectCurve (stored(),
                 { { 0, 0, 0.4f }, { 0.0005f, 0.5f, 0.4f }, { 0.5f, 0.2f, -0.2f }, { 0.9995f, 0.5f, -0.2f }, { 1, 1, 0 } },
                 1.0e-6f);

    // At the very x of an interior point the new point goes in before it.
    doubleClickAt (screenPointOf (0.5f, 0.8f));
    const auto curve = stored();
    ASSERT_EQ (curve.count, 6);
    EXPECT_FLOAT_EQ (curve.x[2], 0.5f);
    EXPECT_NEAR (curve.y[2], 0.8f, 1.0e-5f);
    EXPECT_FLOAT_EQ (curve.bend[2], 0.4f);
    EXPECT_FLOAT_EQ (curve.y[3], 0.2f);

    // The new point lies under the mouse, which now holds it.
    EXPECT_TRUE (display.getMouseCursor() == juce::MouseCursor::DraggingHandCursor);
}

TEST_F (RiserDisplayEditingTest, AtMostThirtyTwoPoints)
{
    // Points crowded to the left, so the right of the plot is free of handles.
    DrawnCurve curve;
    // 31 points leave room for one more: 30 points from 0 to 0.29 and the end point at 1.
    curve.count = 31;

    for (size_t i = 0; i < 30; ++i)
    {
        curve.x[i] = 0.01f * (float) i;
        curve.y[i] = 0.01f * (float) i;
    }

    curve.x[30] = 1.0f;
    curve.y[30] = 1.0f;
    startDrawing (curve);

    const auto freeSpot = screenPointOf (0.8f, 0.1f);
    ASSERT_EQ (display.findHandleAt (freeSpot), HandleHit {});

    auto before = version();
    doubleClickAt (freeSpot);
    EXPECT_EQ (stored().count, 32);
    // The new point is stored before the end point, at index 30.
    EXPECT_NEAR (stored().x[30], 0.8f, 1.0e-5f);
    EXPECT_EQ (version(), before + 1);

    before = version();
    // The thirty-third point is refused without a commit, unlike a double-click on an end point,
    // which commits the unchanged curve.
    doubleClickAt (screenPointOf (0.9f, 0.1f));
    EXPECT_EQ (stored().count, 32);
    EXPECT_EQ (version(), before);
}

//==============================================================================
TEST_F (RiserDisplayEditingTest, DraggedPointsStayBetweenTheirNeighbours)
{
    startDrawing (makeCurve ({ { 0, 0, 0 }, { 0.3f, 0.3f, 0 }, { 0.6f, 0.6f, 0 }, { 1, 1, 0 } }));
    const auto before = version();

    press (screenPointOf (0.3f, 0.3f));
    dragTo (screenPointOf (0.9f, 0.5f));
    // An interior point stays 0.001 inside its neighbours: towards 0.6 it stops at 0.599, towards
    // 0 it stops at 0.001.
    EXPECT_FLOAT_EQ (stored().x[1], 0.6f - 0.001f);
    EXPECT_NEAR (stored().y[1], 0.5f, 1.0e-5f);

    dragTo ({ 0.0f, screenPointOf (0.0f, 0.5f).y });
    EXPECT_FLOAT_EQ (stored().x[1], 0.001f);
    release (screenPointOf (0.0f, 0.5f));
    // Each of the two drag steps commits, and the release adds nothing.
    EXPECT_EQ (version(), before + 2); // every drag step commits

    // End points move up and down only.
    press (screenPointOf (1.0f, 1.0f));
    dragTo (screenPointOf (0.5f, 0.75f));
    EXPECT_FLOAT_EQ (stored().x[3], 1.0f);
    EXPECT_NEAR (stored().y[3], 0.75f, 1.0e-5f);
    release (screenPointOf (0.5f, 0.75f));
}

TEST_F (RiserDisplayEditingTest, DraggedPointBetweenCloseNeighbours)
{
    startDrawing (makeCurve ({ { 0, 0, 0 }, { 0.4f, 0.2f, 0 }, { 0.4005f, 0.5f, 0 }, { 0.4015f, 0.8f, 0 }, { 1, 1, 0 } }));
    press (screenPointOf (0.4005f, 0.5f));

    dragTo (screenPointOf (0.1f, 0.5f));
    // The allowed range 0.401..0.4005 is empty here, and the lower bound 0.401 wins in both
    // directions.
    EXPECT_FLOAT_EQ (stored().x[2], 0.4f + 0.001f);

    dragTo (screenPointOf (0.9f, 0.5f));
    EXPECT_FLOAT_EQ (stored().x[2], 0.4f + 0.001f);
}

TEST_F (RiserDisplayEditingTest, ShiftSnapsPointsToSemitones)
{
    // Shown over 24 semitones, up (48 to 72) or down (48 to 24). The nearest semitone wins:
    // 12.24 semitones snap down to 12, 12.6 up to 13, and -12.6 down to -13.
    const struct
    {
        float direction;
        float share;
        float snapped;
    } cases[] = {
        { 0.0f, 0.51f, 12.0f / 24.0f },
        { 0.0f, 0.525f, 13.0f / 24.0f },
        { 1.0f, 0.525f, 13.0f / 24.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.share);
        // 0 shows 48 to 72, 1 shows 48 down to 24; either way the plot spans 24 semitones.
        setPlain (ParameterIds::direction, c.direction);
        display.timerCallback();
        startDrawing (DrawnCurve {});
        const auto target = screenPointOf (1.0f, c.share);

        press (screenPointOf (1.0f, 1.0f));
        dragTo (target);
        // Unshifted, the end point follows the mouse freely; only the shifted step snaps.
        EXPECT_NEAR (stored().y[1], c.share, 1.0e-5f);

        dragTo (target, leftButtonWithShift);
        // The snapped value is compared exactly against n / 24.
        EXPECT_EQ (stored().y[1], c.snapped);
        release (target);
    }
}

TEST_F (RiserDisplayEditingTest, BendFollowsTheDragHeight)
{
    startDrawing (DrawnCurve {});
    press (screenPointOf (0.5f, 0.5f));

    const std::pair<float, float> heightsAndBends[] = {
        { 0.25f, 1.0f / 3.0f },
        { 0.5f, 0.0f },
        { 0.0f, std::log2 (std::log (0.02f) / std::log (0.5f)) / 3.0f }, // about 0.832
        { 0.95f, -1.0f },
        { 1.0f, -1.0f },
    };

    for (const auto& [share, bend] : heightsAndBends)
    {
        SCOPED_TRACE (share);
        // The mouse x does not matter, only its height; dragging a bend handle never moves the
        // point, so y[0] stays 0.
        dragTo (screenPointOf (0.2f, share));
        EXPECT_NEAR (stored().bend[0], bend, 1.0e-4f);
        EXPECT_FLOAT_EQ (stored().y[0], 0.0f);
    }

    // The clamp lands exactly on -1, with no rounding.
    EXPECT_NEAR (stored().bend[0], -1.0f, 0.0f);
    release (screenPointOf (0.2f, 1.0f));

    // A falling segment measures the way from its first point towards its second.
    startDrawing (makeCurve ({ { 0, 0, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } }));
    press (screenPointOf (0.75f, 0.5f));
    // On a segment falling from 1 to 0, 0.75 high is a quarter of the way from the first point
    // towards the second, the same share as 0.25 on a rising segment, hence 1/3.
    dragTo (screenPointOf (0.75f, 0.75f));
    EXPECT_NEAR (stored().bend[1], 1.0f / 3.0f, 1.0e-4f);

    // Beyond either end of its segment the mouse bends it as far as it goes.
    startDrawing (makeCurve ({ { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 1, 1, 0 } }));
    press (screenPointOf (0.25f, 0.25f));
    // 0.9 is above the segment's end at 0.5, so the bend goes all the way to -1.
    dragTo (screenPointOf (0.25f, 0.9f));
    EXPECT_EQ (stored().bend[0], -1.0f);
    release (screenPointOf (0.25f, 0.9f));

    press (screenPointOf (0.75f, 0.75f));
    dragTo (screenPointOf (0.75f, 0.1f));
    // 0.1 is below the start at 0.5; that counts as a share of 0 and gives the same 0.832 as
    // before.
    EXPECT_NEAR (stored().bend[1], std::log2 (std::log (0.02f) / std::log (0.5f)) / 3.0f, 1.0e-4f);
}

TEST_F (RiserDisplayEditingTest, PointWinsOverBendHandle)
{
    startDrawing (makeCurve ({ { 0, 0, 0 }, { 0.01f, 0.1f, 0 }, { 1, 1, 0 } }));
    const auto handle = display.segmentHandlePosition (stored(), 0, display.getPlotArea());
    // Both the point and the first bend handle lie within reach of the press, so the point has to
    // take priority.
    ASSERT_LT (handle.getDistanceFrom (screenPointOf (0.0f, 0.0f)), 9.0f);

    EXPECT_EQ (display.findHandleAt (handle), (HandleHit { 1, 0 }));

    press (handle);
    dragTo (screenPointOf (0.0f, 0.3f));
    // The press dragged the point, not the bend, so bend[0] stays 0.
    EXPECT_NEAR (stored().y[0], 0.3f, 1.0e-5f);
    EXPECT_EQ (stored().bend[0], 0.0f);
}

TEST_F (RiserDisplayEditingTest, FlatSegmentsHaveNoBendHandle)
{
    // The first segment falls by exactly 0.01 (0.02 is twice 0.01 in single precision too).
    startDrawing (makeCurve ({ { 0, 0.02f, 0 }, { 0.5f, 0.01f, 0 }, { 1, 1, 0 } }));
    const auto middle = screenPointOf (0.25f, 0.015f);
    // A segment that changes by only 0.01 shows no bend handle, so the press and drag below commit
    // nothing.
    EXPECT_EQ (display.findHandleAt (middle), HandleHit {});

    const auto before = version();
    press (middle);
    dragTo (screenPointOf (0.25f, 0.9f));
    release (screenPointOf (0.25f, 0.9f));
    EXPECT_EQ (version(), before);

    // A double-click on the flat segment inserts a point there instead.
    doubleClickAt (middle);
    EXPECT_EQ (stored().count, 4);
    EXPECT_NEAR (stored().x[1], 0.25f, 1.0e-5f);

    // Half as much again and the segment has its handle.
    startDrawing (makeCurve ({ { 0, 0, 0 }, { 0.5f, 0.015f, 0 }, { 1, 1, 0 } }));
    // A change of 0.015 is enough for a bend handle.
    EXPECT_EQ (display.findHandleAt (screenPointOf (0.25f, 0.0075f)), (HandleHit { 2, 0 }));
}

TEST_F (RiserDisplayEditingTest, HandlesAreHitWithinTheirRadius)
{
    // Points answer closer than 9 pixels, bend handles closer than 8, measured straight rather
    // than along the axes. Both plotted x are whole pixels, so the radii themselves are exact.
    startDrawing (DrawnCurve {});
    const auto lastPoint = screenPointOf (1.0f, 1.0f);
    const auto bendHandle = screenPointOf (0.5f, 0.5f);

    const struct
    {
        juce::Point<float> position;
        HandleHit hit;
    } cases[] = {
        { lastPoint + juce::Point<float> (-8.5f, 0.0f), { 1, 1 } },
        { lastPoint + juce::Point<float> (-9.0f, 0.0f), {} },
        { lastPoint + juce::Point<float> (-6.0f, 6.0f), { 1, 1 } },
        { lastPoint + juce::Point<float> (-6.5f, 6.5f), {} },
        { bendHandle + juce::Point<float> (7.5f, 0.0f), { 2, 0 } },
        { bendHandle + juce::Point<float> (-8.0f, 0.0f), {} },
        { bendHandle + juce::Point<float> (5.5f, -5.5f), { 2, 0 } },
        { bendHandle + juce::Point<float> (6.0f, -6.0f), {} },
    };

    // Distances are Euclidean. For points, 8.5 hits, 9 misses, (6, 6) at about 8.49 hits and (6.5,
    // 6.5) at about 9.19 misses. For bend handles, 7.5 hits, 8 misses, (5.5, 5.5) at about 7.78
    // hits and (6, 6) at about 8.49 misses.
    for (const auto& c : cases)
        EXPECT_EQ (display.findHandleAt (c.position), c.hit) << c.position.toString();
}

TEST_F (RiserDisplayEditingTest, KnobModeDragsEditNothing)
{
    const auto before = version();
    // In knob mode a press and drag over the plot store nothing and switch nothing.
    press (screenPointOf (0.5f, 0.5f));
    dragTo (screenPointOf (0.5f, 0.9f));
    release (screenPointOf (0.5f, 0.9f));

    EXPECT_EQ (version(), before);
    EXPECT_FALSE (drawMode());
    EXPECT_TRUE (display.getMouseCursor() == juce::MouseCursor::NormalCursor);
}

TEST_F (RiserDisplayEditingTest, DragStepSwitchesBackToDrawing)
{
    startDrawing (DrawnCurve {});
    press (screenPointOf (1.0f, 1.0f));

    // curveMode goes off while the end point is held, as a host or automation could turn it off.
    setPlain (ParameterIds::curveMode, 0.0f);
    // The next drag step switches drawing back on with a single gesture, and later steps begin no
    // further gestures.
    dragTo (screenPointOf (1.0f, 0.8f));
    EXPECT_TRUE (drawMode());
    EXPECT_EQ (gestures.begins, 1);

    dragTo (screenPointOf (1.0f, 0.7f));
    EXPECT_EQ (gestures.begins, 1);
}

// Opens popup menus inside a component instead of in windows of their own, which a bare X
// server without a window manager refuses.
struct MenusInside final : juce::LookAndFeel_V4
{
    // Menus become children of host, which also lets the test count open menus.
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override { return &host; }

    juce::Component host;
};

TEST_F (RiserDisplayEditingTest, RightButtonOpensTheMenuAndGrabsNoHandle)
{
    startDrawing (DrawnCurve {});
    const auto before = version();
    const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

    MenusInside menus;
    juce::LookAndFeel::setDefaultLookAndFeel (&menus);
    // A right-button press opens the menu rather than grabbing the end point under it.
    display.mouseDown (event (screenPointOf (1.0f, 1.0f), rightButton));
    EXPECT_EQ (menus.host.getNumChildComponents(), 1);

    juce::PopupMenu::dismissAllActiveMenus();
    // The right-button drag and release leave the end point at 1 and commit nothing.
    dragTo (screenPointOf (1.0f, 0.4f), rightButton);
    release (screenPointOf (1.0f, 0.4f));

    EXPECT_EQ (version(), before);
    EXPECT_EQ (stored().y[1], 1.0f);

    // The dismissed menu goes away on the message loop.
    for (int i = 0; i < 100 && menus.host.getNumChildComponents() > 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_EQ (menus.host.getNumChildComponents(), 0);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (RiserDisplayEditingTest, ReleaseLetsGoOfTheDraggedHandle)
{
    startDrawing (DrawnCurve {});

    // The end point moves only up and down, so the mouse ends up away from every handle.
    press (screenPointOf (1.0f, 1.0f));
    dragTo (screenPointOf (0.5f, 0.6f));
    release (screenPointOf (0.5f, 0.6f));
    // Picture after the drag has been released, to compare with one after a click on empty space.
    const auto released = render();

    // A click on empty space grabs nothing; the display must look just as it did.
    press (screenPointOf (0.5f, 0.6f));
    release (screenPointOf (0.5f, 0.6f));
    const auto untouched = render();

    auto differing = 0;

    // Any differing pixel would mean the empty click changed some visible state, such as a hovered
    // or held handle.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            differing += released.getPixelAt (x, y) != untouched.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
}

TEST_F (RiserDisplayEditingTest, CursorFollowsTheHandleUnderTheMouse)
{
    startDrawing (DrawnCurve {});

    // Point: hand cursor; bend handle: up-down cursor; empty space: plain cursor.
    display.mouseMove (event (screenPointOf (0.0f, 0.0f)));
    EXPECT_TRUE (display.getMouseCursor() == juce::MouseCursor::DraggingHandCursor);

    display.mouseMove (event (screenPointOf (0.5f, 0.5f)));
    EXPECT_TRUE (display.getMouseCursor() == juce::MouseCursor::UpDownResizeCursor);

    display.mouseMove (event (screenPointOf (0.8f, 0.1f)));
    EXPECT_TRUE (display.getMouseCursor() == juce::MouseCursor::NormalCursor);

    // Releasing after a drag hovers what lies under the mouse.
    press (screenPointOf (1.0f, 1.0f));
    dragTo (screenPointOf (1.0f, 0.6f));
    release (screenPointOf (1.0f, 0.6f));
    // The end point followed the mouse to 0.6, so after the release the mouse is over it again.
    EXPECT_TRUE (display.getMouseCursor() == juce::MouseCursor::DraggingHandCursor);
}

//==============================================================================
TEST_F (RiserDisplayEditingTest, PresetsStoreTheirPointsAndSwitchToDrawing)
{
    constexpr auto third = 1.0f / 3.0f;
    constexpr auto twoThirds = 2.0f / 3.0f;

    const std::vector<std::vector<std::array<float, 3>>> presets {
        { { 0, 0, 0 }, { 1, 1, 0 } },
        { { 0, 0, 0.3f * 2.0f / 3.0f }, { 1, 1, 0 } },
        { { 0, 0, 0.6f }, { 1, 1, 0 } },
        { { 0, 0, -0.6f }, { 1, 1, 0 } },
        { { 0, 0, 0.55f }, { 0.5f, 0.5f, -0.55f }, { 1, 1, 0 } },
        {
            { 0, 0, 0 },
            { 0.249f, 0, 0 },
            { 0.25f, third, 0 },
            { 0.499f, third, 0 },
            { 0.5f, twoThirds, 0 },
            { 0.749f, twoThirds, 0 },
            { 0.75f, 1, 0 },
            { 1, 1, 0 },
        },
        { { 0, 0, -0.3f }, { 0.3f, 0.5f, 0.3f }, { 0.45f, 0.3f, -0.3f }, { 0.7f, 0.8f, 0.3f }, { 0.82f, 0.65f, -0.3f }, { 1, 1, 0 } },
        {
            { 0, 0, 0.3f },
            { 0.22f, 0.32f, 0 },
            { 0.23f, 0.12f, 0.3f },
            { 0.47f, 0.6f, 0 },
            { 0.48f, 0.4f, 0.3f },
            { 0.72f, 0.85f, 0 },
            { 0.73f, 0.65f, 0.3f },
            { 1, 1, 0 },
        },
    };

    // Knob 0.3 gives preset 1 its first bend of 0.3 × 2/3 = 0.2.
    setPlain (ParameterIds::curve, 0.3f);

    for (size_t preset = 0; preset < presets.size(); ++preset)
    {
        SCOPED_TRACE (preset);
        const auto before = version();
        display.applyPreset ((int) preset);
        expectCurve (stored(), presets[preset], 1.0e-6f);
        EXPECT_EQ (version(), before + 1);
        EXPECT_TRUE (drawMode());
    }

    // Only the first preset switches the mode, so all eight together begin a single gesture.
    EXPECT_EQ (gestures.begins, 1);

    // An index outside 0..7 stores the straight line, replacing preset 3 each time.
    for (const auto outside : { -1, 8, 99 })
    {
        display.applyPreset (3);
        display.applyPreset (outside);
        expectCurve (stored(), { { 0, 0, 0 }, { 1, 1, 0 } });
    }
}

TEST_F (RiserDisplayEditingTest, KnobCurvePresetMatchesTheKnob)
{
    for (const auto knob : { -1.0f, -0.45f, 0.0f, 0.3f, 0.77f, 1.0f })
    {
        SCOPED_TRACE (knob);
        setPlain (ParameterIds::curveMode, 0.0f);
        setPlain (ParameterIds::curve, knob);
        auto byKnob = processor.readRiserSettings();

        display.applyPreset (1);
        auto drawn = processor.readRiserSettings();
        drawn.drawnCurve = stored();
        ASSERT_TRUE (drawn.curveMode);

        for (const auto progress : { 0.05f, 0.25f, 0.5f, 0.8f, 0.97f })
            EXPECT_NEAR (evaluateCurve (progress, drawn), evaluateCurve (progress, byKnob), 2.0e-6f) << progress;
    }
}

TEST_F (RiserDisplayEditingTest, MenuOffersEightPresetsAndTheWayBack)
{
    const juce::StringArray texts { "Gerade", juce::String::fromUTF8 ("Aus dem Kurven-Regler übernehmen"),
                                    "Langsamer Start", "Schneller Start", "S-Kurve", "Treppe (4 Stufen)", "Welle",
                                    juce::String::fromUTF8 ("Sägezahn"), juce::String::fromUTF8 ("Zurück zum Kurven-Regler") };

    for (const auto drawing : { false, true })
    {
        const auto menu = createPresetMenu (drawing);
        juce::PopupMenu::MenuItemIterator items (menu);
        int id = 0;

        ASSERT_TRUE (items.next());
        EXPECT_TRUE (items.getItem().isSectionHeader);
        // A section header comes first, then items 1..9 with a separator after item 8.
        EXPECT_EQ (items.getItem().text, "Kurve zeichnen");

        while (items.next())
        {
            const auto& item = items.getItem();

            if (item.isSeparator)
            {
                EXPECT_EQ (id, 8);
                continue;
            }

            ++id;
            EXPECT_EQ (item.itemID, id);
            EXPECT_EQ (item.text, texts[id - 1]);
            EXPECT_FALSE (item.isTicked);
            // Item 9, back to the knob, is enabled only while drawing.
            EXPECT_EQ (item.isEnabled, id < 9 || drawing);
        }

        EXPECT_EQ (id, 9);
    }

    // Item 9: back to the knob, the drawn curve kept.
    startDrawing (makeCurve ({ { 0, 0, 0 }, { 0.4f, 0.7f, 0.2f }, { 1, 1, 0 } }));
    const auto curve = stored();
    const auto before = version();

    // Calling it twice begins one gesture, and the drawn curve and its version stay as they were.
    display.setDrawMode (false);
    display.setDrawMode (false);
    EXPECT_FALSE (drawMode());
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_TRUE (sameCurve (stored(), curve));
    EXPECT_EQ (version(), before);
}

TEST_F (RiserDisplayEditingTest, MenuAnswers)
{
    // Dismissed, or an id the menu does not have: nothing.
    auto before = version();
    // 0 (dismissed), 10 and -1 are not menu items and change nothing.
    RiserDisplay::handlePresetMenuResult (&display, 0);
    RiserDisplay::handlePresetMenuResult (&display, 10);
    RiserDisplay::handlePresetMenuResult (&display, -1);
    EXPECT_EQ (version(), before);
    EXPECT_FALSE (drawMode());

    // Items 1..8 are presets 0..7. The last and the first item, told apart from their neighbours
    // by point count and first bend: "Sägezahn" (not "Treppe", bend 0) and the straight line (not
    // the knob's curve, bend 0.2), which has to replace the saw-tooth.
    const struct
    {
        int item, count;
        float firstBend;
    } ends[] = { { 8, 8, 0.3f }, { 1, 2, 0.0f } };

    for (const auto& end : ends)
    {
        SCOPED_TRACE (end.item);
        // Item 8 (eight points, first bend 0.3) and then item 1 (two points, bend 0) are each told
        // apart from their neighbours by these two numbers.
        RiserDisplay::handlePresetMenuResult (&display, end.item);
        EXPECT_EQ (stored().count, end.count);
        EXPECT_EQ (stored().bend[0], end.firstBend);
    }

    RiserDisplay::handlePresetMenuResult (&display, 3);
    expectCurve (stored(), { { 0, 0, 0.6f }, { 1, 1, 0 } });
    EXPECT_TRUE (drawMode());

    // Item 9 returns to knob mode and keeps the drawn curve, whose first bend is still 0.6.
    RiserDisplay::handlePresetMenuResult (&display, 9);
    EXPECT_FALSE (drawMode());
    EXPECT_EQ (stored().bend[0], 0.6f);

    // A menu that answers after its display has gone.
    auto shortLived = std::make_unique<RiserDisplay> (processor);
    // The SafePointer turns null once the display is destroyed, and the handler must then change
    // nothing.
    const juce::Component::SafePointer<RiserDisplay> pointer (shortLived.get());
    shortLived.reset();

    before = version();
    RiserDisplay::handlePresetMenuResult (pointer, 4);
    RiserDisplay::handlePresetMenuResult (pointer, 9);
    EXPECT_EQ (version(), before);
    EXPECT_FALSE (drawMode());
}
} // namespace
