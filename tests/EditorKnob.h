#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The knobs' travel: from lower left round to lower right, stopping at both ends.
inline constexpr auto knobStartAngle = 1.25f * juce::MathConstants<float>::pi;
inline constexpr auto knobEndAngle = 2.75f * juce::MathConstants<float>::pi;

// Sets a slider up as the editor sets up its knobs, at a value of its range.
inline void setUpAsKnob (juce::Slider& slider, double minimum, double maximum, double value)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 78, 18);
    slider.setRotaryParameters (knobStartAngle, knobEndAngle, true);
    slider.setRange (minimum, maximum);
    slider.setValue (value, juce::dontSendNotification);
}
