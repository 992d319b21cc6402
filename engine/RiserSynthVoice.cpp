#include "RiserSynthVoice.h"

#include "RiserSound.h"

RiserSynthVoice::RiserSynthVoice (RiserShared& sharedState) :
    shared (&sharedState),
    // Each voice starts its seeds from its own address, so two voices never share noise.
    seedCounter ((std::uint32_t) reinterpret_cast<std::uintptr_t> (this))
{
}

bool RiserSynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<RiserSound*> (sound) != nullptr;
}

void RiserSynthVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition)
{
    seedCounter += 0x9E3779B9u;
    engine.start (midiNoteNumber, velocity, currentPitchWheelPosition, seedCounter, *shared);

    ++shared->noteCounter;
    noteStamp = shared->noteCounter;
}

void RiserSynthVoice::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
    {
        engine.silence();
        clearCurrentNote();
        return;
    }

    engine.keyHeld = false;

    if (engine.oneShot)
        return;

    if (engine.upAndBack)
        engine.returning = true;
    else
        engine.beginRelease();
}

void RiserSynthVoice::pitchWheelMoved (int newPitchWheelValue)
{
    engine.pitchBend = RiserEngine::pitchWheelToSemitones (newPitchWheelValue);
}

void RiserSynthVoice::controllerMoved (int, int) {}

void RiserSynthVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (engine.state == VoiceState::idle)
        return;

    // The synthesiser may split a block around MIDI events; every stretch takes the block's values.
    engine.refresh (*shared);

    if (! engine.hasDelayLines())
    {
        // Asked to play before any sample rate: nothing to play with, so stay silent and free.
        engine.silence();
        clearCurrentNote();
        return;
    }

    if (outputBuffer.getNumChannels() < 1)
        return;

    auto* left = outputBuffer.getWritePointer (0, startSample);
    auto* right = outputBuffer.getNumChannels() > 1 ? outputBuffer.getWritePointer (1, startSample) : nullptr;

    engine.render (left, right, numSamples);

    if (engine.state == VoiceState::idle)
        clearCurrentNote();
}

void RiserSynthVoice::setCurrentPlaybackSampleRate (double newRate)
{
    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (newRate);
    engine.setSampleRate (newRate);
}
