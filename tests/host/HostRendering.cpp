/*
 * Implements the output recorder and the block loop that the host tests share. render calls the
 * optional callback, then processBlock, block by block, and hands each block to
 * HostOutput::append. append keeps one peak per frame and the index of the first bad frame. peak
 * and lastSoundingSecond are both read from those per-frame peaks afterwards.
 */
#include "HostRendering.h"

#include "HostedTolvaquen.h"

#include <gtest/gtest.h>

#include <cmath>

void HostOutput::append (const juce::AudioBuffer<float>& block)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        auto framePeak = 0.0f;

        for (int c = 0; c < block.getNumChannels(); ++c)
        {
            const auto x = block.getSample (c, i);

            // Only the first bad frame is kept, and NaN fails isfinite. The index is the count of
            // frames stored before this one: the third sample of the second 256-frame block gives
            // 258.
            if (firstBadFrame < 0 && ! (std::isfinite (x) && std::abs (x) <= 1.0f))
                firstBadFrame = (juce::int64) framePeaks.size();

            // When x is NaN, std::max returns its first argument, so a NaN sample never raises the
            // frame's peak.
            framePeak = std::max (framePeak, std::abs (x));
        }

        framePeaks.push_back (framePeak);
    }
}

float HostOutput::peak() const
{
    auto result = 0.0f;

    for (const auto x : framePeaks)
        result = std::max (result, x);

    return result;
}

double HostOutput::lastSoundingSecond (float threshold) const
{
    for (auto i = framePeaks.size(); i > 0; --i)
        if (framePeaks[i - 1] > threshold)
            return (double) i / sampleRate;

    return 0.0;
}

namespace HostRendering
{
HostOutput render (juce::AudioPluginInstance& instance, juce::int64 numFrames, int blockSize, const BeforeBlock& beforeBlock)
{
    HostOutput output;
    // Taken from the instance so that lastSoundingSecond converts frames at the rate the plug-in
    // was prepared for.
    output.sampleRate = instance.getSampleRate();
    output.framePeaks.reserve ((size_t) numFrames);

    juce::AudioBuffer<float> block (juce::jmax (1, instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 frame = 0; frame < numFrames; frame += blockSize)
    {
        const auto numSamples = (int) std::min ((juce::int64) blockSize, numFrames - frame);
        // The last block is shortened to the frames that remain. With avoidReallocating set, the
        // buffer keeps its memory when it shrinks.
        block.setSize (block.getNumChannels(), numSamples, false, false, true);
        block.clear();
        midi.clear();

        if (beforeBlock)
            beforeBlock (frame, numSamples, midi);

        instance.processBlock (block, midi);
        output.append (block);

        // What went wrong first is what a test wants to see; the rest would only bury it.
        if (output.firstBadFrame >= 0)
            break;
    }

    return output;
}

void setParameter (juce::AudioPluginInstance& instance, const char* name, float normalisedValue)
{
    auto* parameter = HostedTolvaquen::findParameter (instance, juce::String::fromUTF8 (name));

    // A missing name fails the test without aborting it, and the parameter is left unchanged.
    if (parameter == nullptr)
    {
        ADD_FAILURE() << "no parameter named " << name;
        return;
    }

    parameter->setValue (normalisedValue);
}
} // namespace HostRendering
