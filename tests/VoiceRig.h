#pragma once

#include "VoiceSeedProbe.h"

#include "engine/RiserSound.h"
#include "engine/RiserSynthVoice.h"
#include "engine/RiserSynthesiser.h"
#include "engine/TolvaquenProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// Sets a synthesiser up as the processor sets up its own: eight voices reading one shared
// record, one sound, stealing on. Returns the voices, which the synthesiser owns. The voices
// get fixed seed counters in place of their addresses, so that they play the same noise in
// every run.
inline std::vector<RiserSynthVoice*> addRiserVoices (juce::Synthesiser& synth, RiserShared& shared, double sampleRate)
{
    std::vector<RiserSynthVoice*> voices;

    for (int i = 0; i < 8; ++i)
    {
        auto voice = std::make_unique<RiserSynthVoice> (shared);
        RiserSynthVoiceProbe::fixSeedCounter (*voice, RiserSynthVoiceProbe::defaultSeedCounter + (std::uint32_t) i);
        voices.push_back (voice.get());
        synth.addVoice (voice.release());
    }

    synth.addSound (std::make_unique<RiserSound>().release());
    synth.setNoteStealingEnabled (true);
    synth.setCurrentPlaybackSampleRate (sampleRate);
    return voices;
}

// The processor's synthesiser set up the same way, for the few things that only the voices
// themselves show.
struct VoiceRig
{
    explicit VoiceRig (double sampleRate = 48000.0)
    {
        shared.settings = TolvaquenProcessor().readRiserSettings();
        voices = addRiserVoices (synth, shared, sampleRate);
    }

    void render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi = {})
    {
        synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
    }

    const RiserSynthVoice* voicePlaying (int note) const
    {
        for (auto* voice : voices)
            if (voice->getCurrentlyPlayingNote() == note)
                return voice;

        return nullptr;
    }

    RiserShared shared;
    RiserSynthesiser synth;
    std::vector<RiserSynthVoice*> voices;
};
