#include "DrawingRecorder.h"
#include "EditorKnob.h"
#include "HeadlessWindow.h"

#include "editor/NyvraLookAndFeel.h"

#include <optional>

namespace
{
constexpr auto pi = juce::MathConstants<float>::pi;

// A rotary slider set up as the editor sets up its knobs, drawn by the look-and-feel.
struct Knob
{
    Knob (double minimum, double maximum, double value, juce::Rectangle<int> bounds)
    {
        parent.setLookAndFeel (&lookAndFeel);
        setUpAsKnob (slider, minimum, maximum, value);
        parent.setBounds (0, 0, 200, 200);
        parent.addAndMakeVisible (slider);
        slider.setBounds (bounds);
    }

    ~Knob() { parent.setLookAndFeel (nullptr); }

    NyvraLookAndFeel lookAndFeel;
    HeadlessWindow parent;
    juce::Slider slider;
};

struct Arc
{
    float from, to;
};

// One knob state and what the design draws for it: the centre (cx, cy) and outer radius R of the
// knob area shrunk by 3 px, the pointer's angle and the value arc, if any.
struct KnobCase
{
    const char* name;
    double minimum, maximum, value;
    juce::Rectangle<int> bounds;
    float cx, cy, radius;
    float pointer;
    std::optional<Arc> arc;
    bool disabled = false;
    bool parentDisabled = false;
};

// The editor's knob, 71 x 104: a knob area of 71 x 84, shrunk to 65 x 78, so R = 32.5 around (35.5, 42).
const juce::Rectangle<int> editorKnob { 0, 0, 71, 104 };

void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

Drawing expectedKnob (const KnobCase& c, juce::Colour ring)
{
    return recordDrawing (c.bounds.withZeroOrigin(), [&c, ring] (juce::Graphics& g) {
        const auto arcRadius = c.radius - 2.5f;
        const auto body = c.radius - 9.0f;

        g.setColour (juce::Colour (0xff1d3b66));
        strokeArc (g, c.cx, c.cy, arcRadius, knobStartAngle, knobEndAngle);

        if (c.arc)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffcf3f), c.cx - c.radius, c.cy + c.radius,
                                                     juce::Colour (0xffff7a2a), c.cx + c.radius, c.cy - c.radius, false));
            strokeArc (g, c.cx, c.cy, arcRadius, c.arc->from, c.arc->to);
        }

        const juce::Rectangle<float> disc (c.cx - body, c.cy - body, 2.0f * body, 2.0f * body);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff415f8b), c.cx, c.cy - body,
                                                 juce::Colour (0xff061430), c.cx, c.cy + body, false));
        g.fillEllipse (disc);

        g.setColour (ring);
        g.drawEllipse (disc, 1.0f);

        // A bar 3 px wide from 3 px inside the body's edge to 0.55 of the body radius, pointing up,
        // then turned clockwise to the value.
        juce::Path pointer;
        pointer.addRoundedRectangle (-1.5f, 3.0f - body, 3.0f, 0.55f * body, 1.5f);
        g.setColour (juce::Colour (0xffffffff));
        g.fillPath (pointer, juce::AffineTransform::rotation (c.pointer).translated (c.cx, c.cy));
    });
}

const juce::Colour outlineBlue { 0xff2f5f9e };
const juce::Colour accent { 0xff2aa7ff };

// The slider's value that puts the pointer this many radians past the start of the travel.
double valueAt (float radiansPastStart)
{
    return (double) radiansPastStart / (1.5 * juce::MathConstants<double>::pi);
}

const KnobCase cases[] = {
    { "unipolar at its minimum", 0.0, 1.0, 0.0, editorKnob, 35.5f, 42.0f, 32.5f, knobStartAngle, std::nullopt },
    { "unipolar at its middle", 0.0, 1.0, 0.5, editorKnob, 35.5f, 42.0f, 32.5f, 2.0f * pi, Arc { knobStartAngle, 2.0f * pi } },
    { "unipolar at its maximum", 0.0, 1.0, 1.0, editorKnob, 35.5f, 42.0f, 32.5f, knobEndAngle, Arc { knobStartAngle, knobEndAngle } },
    { "just past the 0.01 rad of no arc", 0.0, 1.0, valueAt (0.0105f), editorKnob, 35.5f, 42.0f, 32.5f,
      knobStartAngle + 0.0105f, Arc { knobStartAngle, knobStartAngle + 0.0105f } },
    { "just short of 0.01 rad", 0.0, 1.0, valueAt (0.0095f), editorKnob, 35.5f, 42.0f, 32.5f, knobStartAngle + 0.0095f, std::nullopt },
    { "curve knob at 0", -1.0, 1.0, 0.0, editorKnob, 35.5f, 42.0f, 32.5f, 2.0f * pi, std::nullopt },
    { "curve knob turned left", -1.0, 1.0, -0.5, editorKnob, 35.5f, 42.0f, 32.5f, 1.625f * pi, Arc { 1.625f * pi, 2.0f * pi } },
    { "curve knob turned right", -1.0, 1.0, 0.5, editorKnob, 35.5f, 42.0f, 32.5f, 2.375f * pi, Arc { 2.0f * pi, 2.375f * pi } },
    { "curve knob at its left end", -1.0, 1.0, -1.0, editorKnob, 35.5f, 42.0f, 32.5f, knobStartAngle, Arc { knobStartAngle, 2.0f * pi } },
    // 0 dB of -24..6 dB lies at 0.8 of the travel; the arc grows from -9 dB, the middle.
    { "gain at 0 dB", -24.0, 6.0, 0.0, editorKnob, 35.5f, 42.0f, 32.5f, 2.45f * pi, Arc { 2.0f * pi, 2.45f * pi } },
    { "gain at -9 dB", -24.0, 6.0, -9.0, editorKnob, 35.5f, 42.0f, 32.5f, 2.0f * pi, std::nullopt },
    // A range that only reaches 0 does not span it: its arc starts at the start of the travel.
    { "range -1..0 at -1", -1.0, 0.0, -1.0, editorKnob, 35.5f, 42.0f, 32.5f, knobStartAngle, std::nullopt },
    { "range -1..0 at -0.5", -1.0, 0.0, -0.5, editorKnob, 35.5f, 42.0f, 32.5f, 2.0f * pi, Arc { knobStartAngle, 2.0f * pi } },
    { "disabled", 0.0, 1.0, 0.7, editorKnob, 35.5f, 42.0f, 32.5f, knobStartAngle + 1.05f * pi, std::nullopt, true },
    { "inside a disabled parent", 0.0, 1.0, 0.7, editorKnob, 35.5f, 42.0f, 32.5f, knobStartAngle + 1.05f * pi, std::nullopt, false, true },
    // Knob area 120 x 40, shrunk to 114 x 34: the height sets R = 17 around (60, 20).
    { "wide", 0.0, 1.0, 0.25, { 0, 0, 120, 60 }, 60.0f, 20.0f, 17.0f, 1.625f * pi, Arc { knobStartAngle, 1.625f * pi } },
    // Knob area 40 x 84, shrunk to 34 x 78: the width sets R = 17 around (20, 42).
    { "narrow", 0.0, 1.0, 0.75, { 0, 0, 40, 104 }, 20.0f, 42.0f, 17.0f, 2.375f * pi, Arc { knobStartAngle, 2.375f * pi } },
    // Knob areas narrower or lower than the 6 px of margins shrink to nothing, not below it: R = 0.
    { "narrower than its margins", 0.0, 1.0, 0.5, { 0, 0, 4, 104 }, 3.0f, 42.0f, 0.0f, 2.0f * pi, Arc { knobStartAngle, 2.0f * pi } },
    { "lower than its margins", 0.0, 1.0, 0.25, { 0, 0, 71, 24 }, 35.5f, 3.0f, 0.0f, 1.625f * pi, Arc { knobStartAngle, 1.625f * pi } },
};
} // namespace

TEST (KnobDrawing, TrackArcBodyRingAndPointerAsDesigned)
{
    for (const auto& c : cases)
    {
        Knob knob (c.minimum, c.maximum, c.value, c.bounds);
        knob.slider.setEnabled (! c.disabled);
        knob.parent.setEnabled (! c.parentDisabled);

        EXPECT_TRUE (drawingsMatch (recordPaint (knob.slider), expectedKnob (c, outlineBlue), 2.0e-3f)) << c.name;
    }
}

// The ring lights while the mouse is over the knob itself or drags it, not over its value box.
TEST (KnobDrawing, RingLightsUnderTheMouseAndWhileDragging)
{
    const auto& middle = cases[1];

    enum class Mouse
    {
        away,
        overTheKnob,
        overTheValueBox,
        draggingOutside,
    };

    const struct
    {
        Mouse mouse;
        juce::Colour ring;
    } states[] = {
        { Mouse::away, outlineBlue },
        { Mouse::overTheKnob, accent },
        { Mouse::overTheValueBox, outlineBlue },
        { Mouse::draggingOutside, accent },
    };

    for (const auto& state : states)
    {
        Knob knob (middle.minimum, middle.maximum, middle.value, middle.bounds);
        auto& window = knob.parent;
        window.show();

        // The knob turns with vertical drags only, so dragging out sideways keeps its value.
        const juce::Point<float> outside { 150.0f, 40.0f }, onTheKnob { 35.0f, 40.0f }, onTheValueBox { 35.0f, 94.0f };
        const auto left = juce::ModifierKeys::leftButtonModifier;

        window.mouse (outside);

        if (state.mouse == Mouse::overTheKnob)
            window.mouse (onTheKnob);
        else if (state.mouse == Mouse::overTheValueBox)
            window.mouse (onTheValueBox);
        else if (state.mouse == Mouse::draggingOutside)
        {
            window.mouse (onTheKnob);
            window.mouse (onTheKnob, left);
            window.mouse (outside, left);
        }

        const auto drawing = recordPaint (knob.slider);

        // Lets go of the mouse where nothing is, so that no other test finds it pressed.
        window.mouse (outside);

        EXPECT_TRUE (drawingsMatch (drawing, expectedKnob (middle, state.ring), 2.0e-3f)) << "mouse state " << (int) state.mouse;
    }
}
