#pragma once

#include "DrawnCurve.h"
#include "RiserSettings.h"
#include "RiserShared.h"
#include "RiserSynthesiser.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

// The instrument's audio processor: parameters, keyboard state, eight riser voices, reverb
// and output gain, the drawn curve's hand-off to the audio thread, and the display values
// that the editor polls.
class TolvaquenProcessor final : public juce::AudioProcessor
{
public:
    TolvaquenProcessor();
    ~TolvaquenProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Riser length in seconds for the tempo and time signature in use and the length parameter.
    // Reads only atomics, so the editor may call it while the audio thread runs.
    double getRiserLengthSeconds() const;

    // The 18 sound-shaping parameters, one atomic read each; drawnCurve is left at its default.
    RiserSettings readRiserSettings() const;

    // Message thread: both wait for curveLock, which the audio thread only ever tries.
    DrawnCurve getDrawnCurve() const;
    void setDrawnCurve (const DrawnCurve& curve);

    // The tree property that carries the drawn curve's text form into the saved state.
    static const juce::Identifier drawnCurveProperty;

    // Shared with the editor, which reaches these directly.
    juce::AudioProcessorValueTreeState parameterState;
    juce::MidiKeyboardState keyboardState;

    std::atomic<float> displayProgress { -1.0f };
    std::atomic<float> displayNote { 48.0f };
    std::atomic<float> displayTarget { 72.0f };
    std::atomic<float> displayBpm { 120.0f };
    std::atomic<bool> hostTempoActive { false };
    std::atomic<bool> displayUpAndBack { false };
    std::atomic<bool> displayReturning { false };
    std::atomic<int> timeSigNumerator { 4 };
    std::atomic<int> timeSigDenominator { 4 };

private:
    RiserSynthesiser synth;
    juce::Reverb reverb;
    RiserShared riserShared;
    float lastHall = -1.0f;

public:
    mutable juce::SpinLock curveLock;
    DrawnCurve pendingCurve;

private:
    DrawnCurve audioCurve;

public:
    std::atomic<int> curveVersion { 0 };

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmoother;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void updateHostTempo();
    void syncFromParameters();
    void publishDisplayState();
    float readGainFactor() const;
    float rawValue (const char* parameterId) const;

    // The tests read the voices through it, to tell what they play apart from the reverb and
    // the output stage; the instrument itself never uses it.
    friend struct TolvaquenProcessorProbe;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaquenProcessor)
};
