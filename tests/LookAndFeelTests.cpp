/*
 * Checks the editor's look-and-feel: its colour table against JUCE's V4 defaults, its fixed fonts,
 * its rotary layout and the pixels it paints for a knob. Painting tests build a KnobFixture, which
 * puts a slider set up by setUpAsKnob inside a parent, attach the look-and-feel and render at four
 * times scale. pixelAt then samples the image at an angle and radius around the knob centre, and
 * isArc, isTrack and isWhite sort the sampled colours. Each case builds its own fixture, so no
 * state carries over between renders.
 */
#include "EditorKnob.h"

#include "editor/NyvraLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Angles here are measured clockwise from 12 o'clock, so 2 pi is the top of the knob. The knob's
// start and end angles lie on either side of it, which makes this the middle of the travel.
constexpr auto middleAngle = 2.0f * juce::MathConstants<float>::pi;
// At this scale a 1-px stroke covers four image pixels, and render and pixelAt both multiply by
// it.
constexpr auto zoom = 4.0f;

// A knob as the editor makes it, 71 x 104, drawn by the look-and-feel.
struct KnobFixture
{
    // The bounds are set last, so the slider lays out its value box with the look-and-feel already
    // attached. The parent exists so a test can disable it instead of the slider.
    KnobFixture (double minimum, double maximum, double value)
    {
        slider.setLookAndFeel (&lookAndFeel);
        setUpAsKnob (slider, minimum, maximum, value);
        parent.addAndMakeVisible (slider);
        parent.setBounds (0, 0, 71, 104);
        slider.setBounds (0, 0, 71, 104);
    }

    // JUCE asserts when a look-and-feel is deleted while a component still uses it, so the slider
    // is detached here first.
    ~KnobFixture() { slider.setLookAndFeel (nullptr); }

    // Paints at four times the size, so that 1-px strokes cover whole pixels.
    juce::Image render()
    {
        // 284 x 416 pixels, cleared to transparent before painting.
        juce::Image image (juce::Image::ARGB, 71 * (int) zoom, 104 * (int) zoom, true);
        juce::Graphics g (image);
        // With the scale on the context, the slider paints in its own 71 x 104 coordinates.
        g.addTransform (juce::AffineTransform::scale (zoom));
        // Paints the slider together with its children, so the value box is in the image too.
        slider.paintEntireComponent (g, false);
        return image;
    }

    // Declared before the slider, so it is destroyed after it.
    NyvraLookAndFeel lookAndFeel;
    juce::Component parent;
    juce::Slider slider;
};

// The knob area is 71 x 84 with its centre at (35.5, 42); angles run clockwise from 12 o'clock.
juce::Colour pixelAt (const juce::Image& image, float angle, float radius)
{
    // For example, angle 0 at radius 30 gives (35.5, 12), and angle pi/2 gives (65.5, 42). These
    // are then scaled and rounded to image pixels, here (142, 48) and (262, 168).
    const auto x = 35.5f + radius * std::sin (angle);
    const auto y = 42.0f - radius * std::cos (angle);
    return image.getPixelAt (juce::roundToInt (x * zoom), juce::roundToInt (y * zoom));
}

// The value arc runs from gold to orange; the track is dim blue.
bool isArc (juce::Colour c)
{
    // Gold and orange both pass on red alone, while a low blue shuts out the blue track and the
    // white pointer.
    return c.getRed() > 0xc0 && c.getBlue() < 0x80;
}

bool isTrack (juce::Colour c)
{
    // An exact ARGB match, so a sample taken where the track blends with anything else fails.
    return c.getARGB() == Palette::lineBlue.getARGB();
}

bool isWhite (juce::Colour c)
{
    // All three channels above 0xe0, so that slightly blended pointer pixels still count.
    return c.getRed() > 0xe0 && c.getGreen() > 0xe0 && c.getBlue() > 0xe0;
}

// A knob setting with the angles where the arc must show and where the bare track must show; an
// empty list means no sample of that kind.
struct ArcCase
{
    const char* name;
    double minimum, maximum, value;
    std::vector<float> arcAngles;
    std::vector<float> trackAngles;
};
} // namespace

TEST (NyvraLookAndFeel, SetsItsColoursAndKeepsJucesOthers)
{
    NyvraLookAndFeel lookAndFeel;
    juce::LookAndFeel_V4 plain;

    // Pairs of a colour id and the ARGB the look-and-feel must return for it.
    const std::vector<std::pair<int, juce::uint32>> colours {
        { juce::Slider::textBoxTextColourId, 0xffcfe3ff },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000 },
        { juce::Slider::textBoxHighlightColourId, 0x662aa7ff },
        { juce::Slider::trackColourId, 0x8c2aa7ff },
        { juce::Slider::backgroundColourId, 0xff061430 },
        { juce::Label::textColourId, 0xff8fd0ff },
        { juce::Label::textWhenEditingColourId, 0xffffffff },
        { juce::TextEditor::focusedOutlineColourId, 0xff2aa7ff },
        { juce::TextEditor::backgroundColourId, 0xff061430 },
        { juce::CaretComponent::caretColourId, 0xffffffff },
        { juce::TextButton::buttonColourId, 0x14ffffff },
        { juce::TextButton::buttonOnColourId, 0xff2aa7ff },
        { juce::TextButton::textColourOffId, 0xffcfe3ff },
        { juce::TextButton::textColourOnId, 0xffffffff },
        { juce::ComboBox::backgroundColourId, 0xff061430 },
        { juce::ComboBox::textColourId, 0xffffffff },
        { juce::ComboBox::outlineColourId, 0xff2f5f9e },
        { juce::ComboBox::arrowColourId, 0xff8fd0ff },
        { juce::ComboBox::focusedOutlineColourId, 0xff2aa7ff },
        { juce::PopupMenu::backgroundColourId, 0xff061430 },
        { juce::PopupMenu::textColourId, 0xffcfe3ff },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff2aa7ff },
        { juce::PopupMenu::highlightedTextColourId, 0xffffffff },
        { juce::TooltipWindow::backgroundColourId, 0xff061430 },
        { juce::TooltipWindow::textColourId, 0xffcfe3ff },
        { juce::TooltipWindow::outlineColourId, 0xff2f5f9e },
    };

    // Pins the table at 27 rows, so a row dropped while editing is caught.
    EXPECT_EQ (colours.size(), 27u);

    for (const auto& [id, argb] : colours)
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << std::hex << "colour id 0x" << id;

    // These ids are not set by the look-and-feel, so they must equal the plain V4 defaults.
    for (const auto id : { (int) juce::Slider::thumbColourId, (int) juce::Slider::rotarySliderFillColourId,
                           (int) juce::TextEditor::textColourId, (int) juce::ListBox::backgroundColourId })
        EXPECT_EQ (lookAndFeel.findColour (id), plain.findColour (id)) << std::hex << "colour id 0x" << id;
}

TEST (NyvraLookAndFeel, FontsIgnoreWhatTheControlHolds)
{
    NyvraLookAndFeel lookAndFeel;

    juce::Label label;
    // A large italic font on the label, which the look-and-feel must ignore.
    label.setFont (juce::Font (30.0f, juce::Font::italic));
    const auto labelFont = lookAndFeel.getLabelFont (label);
    EXPECT_EQ (labelFont.getTypefaceName(), "Segoe UI");
    EXPECT_FLOAT_EQ (labelFont.getHeight(), 12.5f);
    EXPECT_EQ (labelFont.getStyleFlags(), juce::Font::plain);

    juce::TextButton button;

    // Heights from small to large all give the same 13-px bold font.
    for (const auto height : { 10, 28, 200 })
    {
        const auto buttonFont = lookAndFeel.getTextButtonFont (button, height);
        EXPECT_EQ (buttonFont.getTypefaceName(), "Segoe UI");
        EXPECT_FLOAT_EQ (buttonFont.getHeight(), 13.0f);
        EXPECT_EQ (buttonFont.getStyleFlags(), juce::Font::bold);
    }

    const auto menuFont = lookAndFeel.getPopupMenuFont();
    EXPECT_EQ (menuFont.getTypefaceName(), "Segoe UI");
    EXPECT_FLOAT_EQ (menuFont.getHeight(), 14.0f);
    EXPECT_EQ (menuFont.getStyleFlags(), juce::Font::plain);
}

TEST (NyvraLookAndFeel, RotaryLayoutPutsA20PixelBoxUnderTheKnob)
{
    KnobFixture knob (0.0, 1.0, 0.5);

    const auto layout = knob.lookAndFeel.getSliderLayout (knob.slider);
    // The 104-px height splits into an 84-px knob area and a 20-px value box below it.
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 71, 84));
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, 84, 71, 20));

    // The slider's own value box follows the layout, whatever text-box size it was given.
    ASSERT_EQ (knob.slider.getNumChildComponents(), 1);
    // Set through the fixture's setBounds, which lays out the value box using this look-and-feel.
    EXPECT_EQ (knob.slider.getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 84, 71, 20));

    // Shorter than the 20-px box, so the knob area is left empty and the box takes all the bounds.
    knob.slider.setBounds (0, 0, 40, 15);
    const auto flat = knob.lookAndFeel.getSliderLayout (knob.slider);
    EXPECT_TRUE (flat.sliderBounds.isEmpty());
    EXPECT_EQ (flat.textBoxBounds, juce::Rectangle<int> (0, 0, 40, 15));
}

TEST (NyvraLookAndFeel, OtherSliderStylesKeepTheStandardLayout)
{
    NyvraLookAndFeel lookAndFeel;
    // V2 holds JUCE's standard slider layout, which both results are compared with.
    juce::LookAndFeel_V2 standard;
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::TextBoxLeft);
    bar.setBounds (0, 0, 180, 24);

    const auto layout = lookAndFeel.getSliderLayout (bar);
    const auto expected = standard.getSliderLayout (bar);
    EXPECT_EQ (layout.sliderBounds, expected.sliderBounds);
    EXPECT_EQ (layout.textBoxBounds, expected.textBoxBounds);
    // For a LinearBar the value box spans the whole slider.
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, 0, 180, 24));
}

TEST (NyvraLookAndFeel, ValueArcStartsAtTheRangeStartOrItsMiddle)
{
    const auto pi = juce::MathConstants<float>::pi;

    // 0..1 ranges expect the arc from the start angle, while -1..1 and -24..6 expect it from the
    // middle angle to the value, on either side. For example, curve at -0.5 gives an arc at 1.8
    // pi, just left of the middle, and leaves bare track at 1.45 pi.
    const std::vector<ArcCase> cases {
        { "unipolar at its start", 0.0, 1.0, 0.0, {}, { knobStartAngle + 0.1f, middleAngle, knobEndAngle - 0.1f } },
        { "unipolar at half", 0.0, 1.0, 0.5, { knobStartAngle + 0.3f, middleAngle - 0.3f }, { middleAngle + 0.3f, knobEndAngle - 0.2f } },
        { "unipolar at its end", 0.0, 1.0, 1.0, { knobStartAngle + 0.2f, middleAngle, knobEndAngle - 0.2f }, {} },
        { "curve at 0", -1.0, 1.0, 0.0, {}, { knobStartAngle + 0.2f, middleAngle - 0.2f, middleAngle + 0.2f, knobEndAngle - 0.2f } },
        { "curve turned left", -1.0, 1.0, -0.5, { 1.8f * pi }, { 1.45f * pi, 2.2f * pi } },
        { "curve turned right", -1.0, 1.0, 0.5, { 2.2f * pi }, { 1.8f * pi, 2.55f * pi } },
        // 0 dB of -24..6 dB sits at 0.8 of the travel; the arc starts at -9 dB, the middle.
        { "gain at 0 dB", -24.0, 6.0, 0.0, { 2.1f * pi, 2.35f * pi }, { 1.5f * pi, 1.9f * pi, 2.6f * pi } },
    };

    for (const auto& c : cases)
    {
        // Samples at radius 30, on the ring where arc and track are drawn.
        KnobFixture knob (c.minimum, c.maximum, c.value);
        const auto image = knob.render();

        for (const auto angle : c.arcAngles)
            EXPECT_TRUE (isArc (pixelAt (image, angle, 30.0f))) << c.name << ", arc at " << angle / pi << " pi";

        for (const auto angle : c.trackAngles)
            EXPECT_TRUE (isTrack (pixelAt (image, angle, 30.0f))) << c.name << ", track at " << angle / pi << " pi";
    }
}

TEST (NyvraLookAndFeel, DisabledKnobsDrawNoValueArc)
{
    // Runs once with the slider disabled and once with only its parent disabled; JUCE counts a
    // component as disabled when a parent is.
    for (const auto disableParent : { false, true })
    {
        KnobFixture knob (0.0, 1.0, 0.7);

        if (disableParent)
            knob.parent.setEnabled (false);
        else
            knob.slider.setEnabled (false);

        const auto image = knob.render();
        // For 0.7 the pointer sits 70% of the way from the start angle to the end angle.
        const auto pointerAngle = knobStartAngle + 0.7f * (knobEndAngle - knobStartAngle);

        // With no arc, every sample on the ring, including those below the value, shows bare
        // track.
        for (const auto angle : { knobStartAngle + 0.3f, middleAngle, knobEndAngle - 0.2f })
            EXPECT_TRUE (isTrack (pixelAt (image, angle, 30.0f))) << "parent disabled: " << disableParent;

        // The pointer is still drawn white on a disabled knob.
        EXPECT_TRUE (isWhite (pixelAt (image, pointerAngle, 14.0f))) << "parent disabled: " << disableParent;
        // A quarter turn past the pointer at radius 23.5, the body's edge, must be exactly the
        // outline colour.
        EXPECT_EQ (pixelAt (image, pointerAngle + juce::MathConstants<float>::halfPi, 23.5f).getARGB(),
                   Palette::outlineBlue.getARGB());
    }
}

TEST (NyvraLookAndFeel, PointerRunsFromTheCentreTowardsTheValue)
{
    KnobFixture knob (0.0, 1.0, 0.25);
    const auto image = knob.render();
    const auto angle = knobStartAngle + 0.25f * (knobEndAngle - knobStartAngle);

    // The bar spans 7.575 to 20.5 px from the centre; the body lies beyond it up to 23.5.
    for (const auto radius : { 9.0f, 14.0f, 19.5f })
        EXPECT_TRUE (isWhite (pixelAt (image, angle, radius))) << radius;

    // 4 px is inside the bar's 7.575-px start.
    EXPECT_FALSE (isWhite (pixelAt (image, angle, 4.0f)));
    // 22 px lies between the bar's end at 20.5 and the body's edge at 23.5.
    EXPECT_FALSE (isWhite (pixelAt (image, angle, 22.0f)));
    // The opposite side at the same radius, showing the bar runs only one way from the centre.
    EXPECT_FALSE (isWhite (pixelAt (image, angle + juce::MathConstants<float>::pi, 14.0f)));
}

TEST (NyvraLookAndFeel, BodyRunsFromBrightenedNavyToDeepNavy)
{
    KnobFixture knob (0.0, 1.0, 0.0);
    const auto image = knob.render();

    // Navy 0xff12386e brightened by 0.25: each channel c becomes 255 - 0.8 (255 - c), truncated.
    const juce::Colour brightenedNavy { 0xff415f8b };

    // The body, radius 23.5 around (35.5, 42), runs from brightened navy at its top to deep navy
    // at its bottom. JUCE paints a gradient through a lookup table of 8-bit steps, so the expected
    // rows are that gradient painted alone at the same scale.
    juce::Image expected (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics g (expected);
        g.addTransform (juce::AffineTransform::scale (zoom));
        // The gradient spans the body's top and bottom, 42 - 23.5 = 18.5 and 42 + 23.5 = 65.5, at
        // the same scale as the render.
        g.setGradientFill (juce::ColourGradient (brightenedNavy, 35.5f, 18.5f, Palette::deepNavy, 35.5f, 65.5f, false));
        g.fillAll();
    }

    // The column through the centre, inside the ring; at 0 the pointer lies down to the left.
    const auto x = juce::roundToInt (35.5f * zoom);

    // Rows 80 to 256, 20 to 64 in knob units, stay inside the body. Comparing text makes a failure
    // print both colours.
    for (auto y = juce::roundToInt (20.0f * zoom); y <= juce::roundToInt (64.0f * zoom); ++y)
        EXPECT_EQ (image.getPixelAt (x, y).toString(), expected.getPixelAt (x, y).toString()) << "row " << y;
}
