#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// What a stretch of hosted output looked like: the loudest sample of every frame, and the
// first frame that was not finite or left -1..1.
struct HostOutput
{
    double sampleRate = 0.0;
    std::vector<float> framePeaks;
    juce::int64 firstBadFrame = -1;

    void append (const juce::AudioBuffer<float>& block);

    float peak() const;

    // Seconds from the start to the end of the last frame louder than the threshold; 0 when none is.
    double lastSoundingSecond (float threshold = 1.0e-3f) const;
};

namespace HostRendering
{
// Called before each block with the block's first frame; it may queue MIDI into the buffer at
// offsets inside the block, change parameters or move the play head.
using BeforeBlock = std::function<void (juce::int64 frame, int numSamples, juce::MidiBuffer& midi)>;

// Renders the given number of frames in blocks of the given size, as a host's audio thread does;
// stops after the first block with a frame that is not finite or leaves -1..1.
HostOutput render (juce::AudioPluginInstance& instance, juce::int64 numFrames, int blockSize, const BeforeBlock& beforeBlock = {});

// The parameter that the plug-in names so, set as a host's automation sets it.
void setParameter (juce::AudioPluginInstance& instance, const char* name, float normalisedValue);
} // namespace HostRendering
