#pragma once

#include "VoiceSeedProbe.h"

#include "engine/RiserSynthVoice.h"
#include "engine/TolvaquenProcessor.h"

#include <cstdint>
#include <vector>

// The processor's own voices, which belong to its audio side: tests read them to see what the
// voices play before the reverb and the output stage.
struct TolvaquenProcessorProbe
{
    static std::vector<const RiserSynthVoice*> voices (const TolvaquenProcessor& processor)
    {
        std::vector<const RiserSynthVoice*> result;

        for (int i = 0; i < processor.synth.getNumVoices(); ++i)
            result.push_back (dynamic_cast<const RiserSynthVoice*> (processor.synth.getVoice (i)));

        return result;
    }

    // Gives the voices fixed seed counters (voice i gets base + i), so that what they play
    // repeats from run to run.
    static void fixSeedCounters (TolvaquenProcessor& processor, std::uint32_t base)
    {
        for (int i = 0; i < processor.synth.getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<RiserSynthVoice*> (processor.synth.getVoice (i)))
                RiserSynthVoiceProbe::fixSeedCounter (*voice, base + (std::uint32_t) i);
    }

    // What the sounding voices will add to the next block, worked out on copies of their
    // engines so the voices themselves go on untouched. Right for a block without MIDI and
    // without a change to the voices' settings.
    static juce::AudioBuffer<float> nextVoiceOutput (const TolvaquenProcessor& processor, int numChannels, int numSamples)
    {
        const juce::ScopedNoDenormals noDenormals;
        juce::AudioBuffer<float> out (numChannels, numSamples);
        out.clear();

        for (const auto* voice : voices (processor))
        {
            if (voice == nullptr || voice->getEngine().state == VoiceState::idle)
                continue;

            auto engine = voice->getEngine();
            engine.render (out.getWritePointer (0), numChannels > 1 ? out.getWritePointer (1) : nullptr, numSamples);
        }

        return out;
    }
};
