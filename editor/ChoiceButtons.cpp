/*
 * Builds one TextButton per value string of a choice parameter and joins them into a single
 * segmented row kept in step with the parameter by a ParameterAttachment. Clicks go out through
 * the attachment; every value coming back, including the initial one sent once construction ends,
 * passes through showValue, which lights one button and calls onChange.
 */
#include "ChoiceButtons.h"

#include "JuceCompat.h"

ChoiceButtons::ChoiceButtons (juce::RangedAudioParameter& parameter, const juce::StringArray& tooltips)
{
    const auto choices = parameter.getAllValueStrings();

    // The callback reaches the buttons, so the first update is held back until they all exist.
    attachment = std::make_unique<juce::ParameterAttachment> (
        parameter, [this] (float value) { showValue (value); }, nullptr);

    for (int i = 0; i < choices.size(); ++i)
    {
        auto* button = buttons.add (std::make_unique<juce::TextButton> (choices[i]));
        button->setButtonText (choices[i]);

        if (i < tooltips.size())
            button->setTooltip (tooltips[i]);

        // The first button joins only on the right and the last only on the left; a single choice
        // joins on neither side.
        const auto left = i > 0 ? juce::Button::ConnectedOnLeft : 0;
        const auto right = i < choices.size() - 1 ? juce::Button::ConnectedOnRight : 0;
        button->setConnectedEdges (left | right);

        // The unnormalised choice index goes out as one gesture.
        button->onClick = [this, i] { attachment->setValueAsCompleteGesture ((float) i); };
        addAndMakeVisible (button);
    }

    attachment->sendInitialUpdate();
}

ChoiceButtons::~ChoiceButtons() = default;

void ChoiceButtons::showValue (float value)
{
    // Any index that matches no button leaves every button unlit.
    const auto index = juce::roundToInt (value);

    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (i == index, juce::dontSendNotification);

    if (onChange)
        onChange (index);
}

void ChoiceButtons::resized()
{
    if (buttons.isEmpty())
        return;

    const juce::Font font (juce::FontOptions ("Segoe UI", "Bold", 13.0f));

    juce::Array<float> weights;
    auto total = 0.0f;

    for (auto* button : buttons)
    {
        // 28 px of padding on top of the label's width.
        weights.add (stringWidth (font, button->getButtonText()) + 28.0f);
        total += weights.getLast();
    }

    auto left = 0.0f;

    for (int i = 0; i < buttons.size(); ++i)
    {
        // Right edges are rounded from running sums, so the row fills the width without gaps;
        // weights 60 and 40 over 200 px give 120 and 80.
        const auto right = left + weights[i] / total * (float) getWidth();
        const auto x = juce::roundToInt (left);
        buttons[i]->setBounds (x, 0, juce::roundToInt (right) - x, getHeight());
        left = right;
    }
}
