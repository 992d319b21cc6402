#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The host's transport as the hosted plug-in reads it: a tempo and a time signature that a test
// may change between blocks, or no tempo at all.
class HostPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void set (juce::Optional<double> bpm, int numerator = 4, int denominator = 4)
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        info.setIsPlaying (true);
        position = info;
    }

    // The transport position moves on with the blocks, as a host's does.
    void advance (int numSamples, double sampleRate)
    {
        if (! position.hasValue())
            return;

        const auto samples = position->getTimeInSamples().orFallback (0) + numSamples;
        position->setTimeInSamples (samples);
        position->setTimeInSeconds ((double) samples / sampleRate);
    }

private:
    juce::Optional<PositionInfo> position;
};
