#include "DrawingRecorder.h"
#include "EditorHarness.h"
#include "RecordingTypeface.h"

#include "editor/NyvraLookAndFeel.h"

namespace
{
// The direction row as the editor lays it out, 270 x 30, with the look-and-feel of the editor.
struct Row
{
    explicit Row (int choice) :
        parameter ({ "direction", 1 }, "Richtung", { "Hoch", "Runter", juce::String::fromUTF8 ("Hoch & zurück") }, choice)
    {
        parent.setLookAndFeel (&lookAndFeel);
        parent.setBounds (0, 0, 600, 200);
        parent.addAndMakeVisible (row);
        row.setBounds (290, 112, 270, 30);
    }

    ~Row() { parent.setLookAndFeel (nullptr); }

    NyvraLookAndFeel lookAndFeel;
    juce::AudioParameterChoice parameter;
    juce::Component parent;
    ChoiceButtons row { parameter, {} };
};

// With RecordingTypeface a letter of the 13-px button font is 3.25 px wide, so the weights are
// 13 + 28, 19.5 + 28 and 42.25 + 28 of 158.75. The float edges 69.73 and 150.52 round to 70 and
// 151 (flooring would give 69 and 150).
const juce::Rectangle<int> buttonBounds[] = { { 0, 0, 70, 30 }, { 70, 0, 81, 30 }, { 151, 0, 119, 30 } };
const char* const texts[] = { "Hoch", "Runter", "Hoch & zurück" };

struct ButtonCase
{
    const char* name;
    int choice; // the parameter's value
    int button;
    juce::Button::ButtonState state;
    bool rowEnabled;
    bool lit;
};

// What LookAndFeel_V4 draws for a text button of a joined row, in the editor's colours: the
// body in the resting white (alpha 0x14) or, lit, in accent, toned as V4 tones it (saturation
// x 0.9, half alpha when disabled, a touch of contrast under the mouse and more when pressed);
// corners rounded by 6 only where the row ends; a 1-px outline in outline blue; the text in
// Segoe UI bold 13, pale blue or, lit, white, fitted between indents that are narrower on the
// joined sides.
Drawing expectedButton (const ButtonCase& c)
{
    const auto bounds = buttonBounds[c.button];
    const auto joinedLeft = c.button > 0;
    const auto joinedRight = c.button < 2;

    return recordDrawing (bounds.withZeroOrigin(), [&] (juce::Graphics& g) {
        auto body = juce::Colour (c.lit ? 0xff2aa7ff : 0x14ffffff).withMultipliedSaturation (0.9f).withMultipliedAlpha (c.rowEnabled ? 1.0f : 0.5f);

        if (c.state == juce::Button::buttonDown)
            body = body.contrasting (0.2f);
        else if (c.state == juce::Button::buttonOver)
            body = body.contrasting (0.05f);

        const auto w = (float) bounds.getWidth();
        juce::Path shape;
        shape.addRoundedRectangle (0.5f, 0.5f, w - 1.0f, 29.0f, 6.0f, 6.0f, ! joinedLeft, ! joinedRight, ! joinedLeft, ! joinedRight);
        g.setColour (body);
        g.fillPath (shape);
        g.setColour (juce::Colour (0xff2f5f9e));
        g.strokePath (shape, juce::PathStrokeType (1.0f));

        // Indents: the 13-px font gives at most 8; a joined side 2 + 15 / 4 = 5, an outer one 2 + 15 / 2.
        const auto left = joinedLeft ? 5 : 8;
        const auto right = joinedRight ? 5 : 8;
        g.setFont (juce::Font (juce::FontOptions ("Segoe UI", 13.0f, juce::Font::bold)));
        g.setColour (juce::Colour (c.lit ? 0xffffffff : 0xffcfe3ff).withMultipliedAlpha (c.rowEnabled ? 1.0f : 0.5f));
        g.drawFittedText (juce::String::fromUTF8 (texts[c.button]), left, 4, bounds.getWidth() - left - right, 22,
                          juce::Justification::centred, 2);
    });
}

const ButtonCase cases[] = {
    { "first, lit", 0, 0, juce::Button::buttonNormal, true, true },
    { "middle, resting", 0, 1, juce::Button::buttonNormal, true, false },
    { "last, resting", 0, 2, juce::Button::buttonNormal, true, false },
    { "middle under the mouse", 0, 1, juce::Button::buttonOver, true, false },
    { "middle pressed", 0, 1, juce::Button::buttonDown, true, false },
    { "first, lit, under the mouse", 0, 0, juce::Button::buttonOver, true, true },
    { "first, lit, pressed", 0, 0, juce::Button::buttonDown, true, true },
    { "middle, lit", 1, 1, juce::Button::buttonNormal, true, true },
    { "first next to the lit middle", 1, 0, juce::Button::buttonNormal, true, false },
    { "last, lit", 2, 2, juce::Button::buttonNormal, true, true },
    { "middle next to the lit last", 2, 1, juce::Button::buttonNormal, true, false },
    { "lit in a disabled row", 0, 0, juce::Button::buttonNormal, false, true },
    { "resting in a disabled row", 0, 2, juce::Button::buttonNormal, false, false },
};
} // namespace

TEST (ChoiceButtonsDrawing, EachButtonAsTheLookAndFeelDrawsItsState)
{
    RecordingTypeface typeface;

    for (const auto& c : cases)
    {
        Row row (c.choice);
        row.row.setEnabled (c.rowEnabled);

        for (int i = 0; i < 3; ++i)
            ASSERT_EQ (buttonOf (row.row, i).getBounds(), buttonBounds[i]) << c.name;

        auto& button = buttonOf (row.row, c.button);
        button.setState (c.state);

        EXPECT_TRUE (drawingsMatch (recordPaint (button), expectedButton (c))) << c.name;
    }
}

TEST (ChoiceButtonsDrawing, ASingleChoiceIsRoundedAllRound)
{
    RecordingTypeface typeface;
    NyvraLookAndFeel lookAndFeel;
    juce::AudioParameterChoice single ({ "single", 1 }, "Single", { "Nur" }, 0);
    ChoiceButtons row (single, {});
    row.setLookAndFeel (&lookAndFeel);
    row.setBounds (0, 0, 100, 30);

    const auto expected = recordDrawing ({ 0, 0, 100, 30 }, [] (juce::Graphics& g) {
        const juce::Rectangle<float> body (0.5f, 0.5f, 99.0f, 29.0f);
        g.setColour (juce::Colour (0xff2aa7ff).withMultipliedSaturation (0.9f));
        g.fillRoundedRectangle (body, 6.0f);
        g.setColour (juce::Colour (0xff2f5f9e));
        g.drawRoundedRectangle (body, 6.0f, 1.0f);

        g.setFont (juce::Font (juce::FontOptions ("Segoe UI", 13.0f, juce::Font::bold)));
        g.setColour (juce::Colour (0xffffffff));
        g.drawFittedText ("Nur", 8, 4, 84, 22, juce::Justification::centred, 2);
    });

    EXPECT_TRUE (drawingsMatch (recordPaint (buttonOf (row, 0)), expected));
    row.setLookAndFeel (nullptr);
}
