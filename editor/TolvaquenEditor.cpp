#include "TolvaquenEditor.h"

#include "engine/ParameterIds.h"
#include "engine/TolvaquenProcessor.h"

namespace id = ParameterIds;

namespace
{
juce::RangedAudioParameter& parameterOf (TolvaquenProcessor& processor, const char* parameterId)
{
    return *processor.parameterState.getParameter (parameterId);
}
} // namespace

TolvaquenEditor::TolvaquenEditor (TolvaquenProcessor& processor)
    : juce::AudioProcessorEditor (processor),
      processorRef (processor),
      riserDisplay (processor),
      keyboardComponent (processor.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard),
      noiseButtons (parameterOf (processor, id::noise), {}),
      playButtons (parameterOf (processor, id::play), {}),
      filterButtons (parameterOf (processor, id::filter), {}),
      directionButtons (parameterOf (processor, id::direction), {}),
      targetModeButtons (parameterOf (processor, id::targetMode), {})
{
    setLookAndFeel (&editorLookAndFeel);
    addAndMakeVisible (content);
    content.addAndMakeVisible (riserDisplay);
    setSize (980, 680);
    startTimer (33);
}

TolvaquenEditor::~TolvaquenEditor()
{
    setLookAndFeel (nullptr);
}

void TolvaquenEditor::paint (juce::Graphics&) {}

void TolvaquenEditor::resized()
{
    content.setBounds (0, 0, 980, 680);
    content.setTransform (juce::AffineTransform::scale ((float) getWidth() / 980.0f));
    riserDisplay.setBounds (16, 152, 948, 184);
}

void TolvaquenEditor::timerCallback() {}
void TolvaquenEditor::updateTargetControls() {}
void TolvaquenEditor::setupSectionLabel (juce::Label&, const juce::String&) {}
void TolvaquenEditor::setupComboBox (juce::ComboBox&, std::unique_ptr<juce::ComboBoxParameterAttachment>&,
                                     const juce::String&, const juce::String&) {}
void TolvaquenEditor::setupKnob (Knob&, const juce::String&, const juce::String&, const juce::String&) {}
