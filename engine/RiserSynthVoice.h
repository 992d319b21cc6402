#pragma once

#include "RiserEngine.h"
#include "RiserShared.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// One riser voice of the synthesiser: plays each note it is given as one riser, reading the
// block's settings and riser length from the processor's shared record.
class RiserSynthVoice final : public juce::SynthesiserVoice
{
public:
    explicit RiserSynthVoice (RiserShared& sharedState);

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;
    void setCurrentPlaybackSampleRate (double newRate) override;

    const RiserEngine& getEngine() const noexcept { return engine; }
    std::uint64_t getNoteStamp() const noexcept { return noteStamp; }

private:
    RiserShared* shared;
    RiserEngine engine;
    std::uint32_t seedCounter;
    std::uint64_t noteStamp = 0;

    // The tests fix the seed counter through it, so that a rendering repeats sample for sample
    // from run to run; the instrument itself never uses it.
    friend struct RiserSynthVoiceProbe;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiserSynthVoice)
};
