/*
 * Declares the plugin window and its design surface. The editor owns every control as a member:
 * choice button groups, combo boxes, a tempo slider and twelve knobs, plus a riser display and an
 * on-screen keyboard. The setup helpers tie each control to a processor parameter through an
 * attachment. Content is a single child component that paints the artwork behind and over those
 * controls, and its glow field decides whether the glow is drawn.
 */
#pragma once

#include "ChoiceButtons.h"
#include "NyvraLookAndFeel.h"
#include "RiserDisplay.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>

class TolvaquenProcessor;

// The instrument's window: one fixed 980 x 680 design, scaled as a whole to the window's width.
class TolvaquenEditor final : public juce::AudioProcessorEditor
    , private juce::Timer
{
public:
    explicit TolvaquenEditor (TolvaquenProcessor& processorToEdit);
    ~TolvaquenEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The design surface: background and artwork under the controls, glow and figure over them.
    class Content final : public juce::Component
    {
    public:
        Content();
        ~Content() override;

        void paint (juce::Graphics& g) override;
        void paintOverChildren (juce::Graphics& g) override;

        std::unique_ptr<juce::Drawable> badge;
        std::unique_ptr<juce::Drawable> figure;

        // 0..2 (exclusive) draws the glow on the energy ball; anything else draws none.
        float glow = -1.0f;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

private:
    // The attachment is declared after the slider, so it is destroyed first and never outlives the
    // slider it binds.
    struct Knob
    {
        juce::Slider slider;
        juce::Label caption;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    void timerCallback() override;
    void updateTargetControls();

    void setupSectionLabel (juce::Label& label, const juce::String& text);
    void setupComboBox (juce::ComboBox& box, std::unique_ptr<juce::ComboBoxParameterAttachment>& attachment,
                        const juce::String& parameterId, const juce::String& tooltip);
    void setupKnob (Knob& knob, const juce::String& parameterId, const juce::String& caption, const juce::String& tooltip);

    TolvaquenProcessor& processorRef;
    // Declared before every component, so it is destroyed after all of them.
    NyvraLookAndFeel editorLookAndFeel;
    // Shows tooltips for components inside this editor once the mouse has rested for 600 ms.
    juce::TooltipWindow tooltipWindow { this, 600 };
    Content content;
    juce::HyperlinkButton websiteLink;
    RiserDisplay riserDisplay;
    juce::MidiKeyboardComponent keyboardComponent;
    juce::Label noiseLabel, playLabel, filterLabel, lengthLabel, directionLabel, targetLabel, tempoLabel;
    ChoiceButtons noiseButtons, playButtons, filterButtons, directionButtons, targetModeButtons;
    juce::ComboBox lengthBox, octavesBox, targetBox;
    // Declared after the boxes, so each attachment is destroyed before the box it drives.
    std::unique_ptr<juce::ComboBoxParameterAttachment> lengthAttachment, octavesAttachment, targetAttachment;
    juce::Slider tempoSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> tempoAttachment;
    juce::Label statusLabel;
    std::array<Knob, 12> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaquenEditor)
};
