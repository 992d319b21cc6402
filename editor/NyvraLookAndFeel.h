#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's look: palette colours for JUCE's controls, Segoe UI fonts and the knob drawing.
class NyvraLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    NyvraLookAndFeel();

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;
};
