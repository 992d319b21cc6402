#include "NyvraLookAndFeel.h"

NyvraLookAndFeel::NyvraLookAndFeel() = default;

juce::Font NyvraLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return uiFont (13.0f, juce::Font::bold); }
juce::Font NyvraLookAndFeel::getPopupMenuFont() { return uiFont (14.0f, juce::Font::plain); }
juce::Font NyvraLookAndFeel::getLabelFont (juce::Label&) { return uiFont (12.5f, juce::Font::plain); }

void NyvraLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
}

juce::Slider::SliderLayout NyvraLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return juce::LookAndFeel_V4::getSliderLayout (slider);
}
