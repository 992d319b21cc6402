/*
 * Sets JUCE control colours from the palette and a few local shades, gives buttons, menus and
 * labels Segoe UI fonts through uiFont, and draws rotary sliders as a track arc, a gradient value
 * arc, a shaded round body and a pointer. getSliderLayout gives a rotary slider the area above a
 * text box of at most 20 px, and that area is what drawRotarySlider then receives.
 */
#include "NyvraLookAndFeel.h"

namespace
{
const juce::Colour paleBlue { 0xffcfe3ff };
const juce::Colour labelBlue { 0xff8fd0ff };
const juce::Colour arcOrange { 0xffff7a2a };
const juce::Colour restingButton { 0x14ffffff };
const juce::Colour transparent { 0x00000000 };

// Open 5 px arc with rounded caps; the angles follow addCentredArc, in radians clockwise from
// twelve o'clock.
void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

NyvraLookAndFeel::NyvraLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, paleBlue);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Slider::textBoxHighlightColourId, Palette::accent.withAlpha (0.4f));
    setColour (juce::Slider::trackColourId, Palette::accent.withAlpha (0.55f));
    setColour (juce::Slider::backgroundColourId, Palette::deepNavy);
    setColour (juce::Label::textColourId, labelBlue);
    setColour (juce::Label::textWhenEditingColourId, Palette::white);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::accent);
    setColour (juce::TextEditor::backgroundColourId, Palette::deepNavy);
    setColour (juce::CaretComponent::caretColourId, Palette::white);
    setColour (juce::TextButton::buttonColourId, restingButton);
    setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    setColour (juce::TextButton::textColourOffId, paleBlue);
    setColour (juce::TextButton::textColourOnId, Palette::white);
    setColour (juce::ComboBox::backgroundColourId, Palette::deepNavy);
    setColour (juce::ComboBox::textColourId, Palette::white);
    setColour (juce::ComboBox::outlineColourId, Palette::outlineBlue);
    setColour (juce::ComboBox::arrowColourId, labelBlue);
    setColour (juce::ComboBox::focusedOutlineColourId, Palette::accent);
    setColour (juce::PopupMenu::backgroundColourId, Palette::deepNavy);
    setColour (juce::PopupMenu::textColourId, paleBlue);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::accent);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::white);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::deepNavy);
    setColour (juce::TooltipWindow::textColourId, paleBlue);
    setColour (juce::TooltipWindow::outlineColourId, Palette::outlineBlue);
}

juce::Font NyvraLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return uiFont (13.0f, juce::Font::bold);
}

juce::Font NyvraLookAndFeel::getPopupMenuFont()
{
    return uiFont (14.0f, juce::Font::plain);
}

juce::Font NyvraLookAndFeel::getLabelFont (juce::Label&)
{
    return uiFont (12.5f, juce::Font::plain);
}

void NyvraLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // A 3 px inset on every side, clamped at zero for tiny sliders; the arc sits 2.5 px inside so
    // half its stroke stays in bounds. An 80 x 80 slider gives w 74, radius 37 and an arc radius
    // of 34.5.
    const auto w = (float) juce::jmax (width - 6, 0);
    const auto h = (float) juce::jmax (height - 6, 0);
    const auto cx = (float) x + 3.0f + w / 2.0f;
    const auto cy = (float) y + 3.0f + h / 2.0f;
    const auto radius = juce::jmin (w, h) / 2.0f;
    const auto arcRadius = radius - 2.5f;
    // sliderPos runs 0 to 1, mapped linearly onto the rotary travel.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (Palette::lineBlue);
    strokeArc (g, cx, cy, arcRadius, rotaryStartAngle, rotaryEndAngle);

    // A range that spans zero (gain, curve) grows its arc from the middle of the travel.
    const auto bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    // With a travel of -2.4 to 2.4 rad a bipolar knob grows from 0; other knobs grow from the
    // start angle.
    const auto origin = bipolar ? (rotaryStartAngle + rotaryEndAngle) / 2.0f : rotaryStartAngle;

    // No value arc when disabled or when it would be shorter than 0.01 rad, as with a bipolar knob
    // at zero.
    if (slider.isEnabled() && std::abs (angle - origin) > 0.01f)
    {
        g.setGradientFill (juce::ColourGradient (Palette::gold, cx - radius, cy + radius,
                                                 arcOrange, cx + radius, cy - radius, false));
        // Sorting the two angles lets the arc run either side of the origin.
        strokeArc (g, cx, cy, arcRadius, juce::jmin (angle, origin), juce::jmax (angle, origin));
    }

    // The body stays 9 px inside the radius, leaving a ring for the arcs.
    const auto bodyRadius = radius - 9.0f;
    const auto body = juce::Rectangle<float> (bodyRadius * 2.0f, bodyRadius * 2.0f).withCentre ({ cx, cy });

    g.setGradientFill (juce::ColourGradient (Palette::navy.brighter (0.25f), cx, cy - bodyRadius,
                                             Palette::deepNavy, cx, cy + bodyRadius, false));
    g.fillEllipse (body);

    g.setColour (slider.isMouseOverOrDragging() ? Palette::accent : Palette::outlineBlue);
    g.drawEllipse (body, 1.0f);

    juce::Path pointer;
    // The pointer is built pointing up from the origin, 3 px inside the body edge and 55 % of the
    // body radius long; it is rotated first and then moved to the centre, so it turns about its
    // own base.
    pointer.addRoundedRectangle (-1.5f, 3.0f - bodyRadius, 3.0f, 0.55f * bodyRadius, 1.5f);
    g.setColour (Palette::white);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

juce::Slider::SliderLayout NyvraLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // Linear sliders keep the stock layout.
    if (! slider.isRotary())
        return juce::LookAndFeel_V2::getSliderLayout (slider);

    const auto width = slider.getWidth();
    const auto height = slider.getHeight();
    // A rotary slider shorter than 20 px gets only the text box and an empty knob area.
    const auto boxHeight = juce::jmin (height, 20);

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, 0, width, height - boxHeight };
    layout.textBoxBounds = { 0, height - boxHeight, width, boxHeight };
    return layout;
}
