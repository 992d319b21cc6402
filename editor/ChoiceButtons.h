#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A row of push buttons for one choice parameter, drawn as one joined switch: the current
// choice is lit, a click sets the parameter as one change gesture.
class ChoiceButtons final : public juce::Component
{
public:
    ChoiceButtons (juce::RangedAudioParameter& parameter, const juce::StringArray& tooltips);
    ~ChoiceButtons() override;

    void resized() override;

    // Called with the current index whenever the row takes a value from its parameter.
    std::function<void (int)> onChange;

private:
    void showValue (float value);

    // Declared after the buttons, so it is destroyed first and no late update reaches them.
    juce::OwnedArray<juce::TextButton> buttons;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceButtons)
};
