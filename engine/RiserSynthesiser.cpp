#include "RiserSynthesiser.h"

juce::SynthesiserVoice* RiserSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int, int midiNoteNumber) const
{
    // The same heuristics as JUCE's: reuse the oldest note first, and protect the lowest and
    // the highest note unless they have been released. Each rule looks for its oldest voice
    // directly instead of sorting a list of them.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay) || voice->isPlayingButReleased())
            continue;

        const auto note = voice->getCurrentlyPlayingNote();

        if (low == nullptr || note < low->getCurrentlyPlayingNote())
            low = voice;

        if (top == nullptr || note > top->getCurrentlyPlayingNote())
            top = voice;
    }

    // With a single protected note the lowest keeps the protection.
    if (top == low)
        top = nullptr;

    const auto oldestWhere = [this, soundToPlay] (auto&& condition) {
        juce::SynthesiserVoice* oldest = nullptr;

        for (auto* voice : voices)
            if (voice->canPlaySound (soundToPlay) && condition (voice) && (oldest == nullptr || voice->wasStartedBefore (*oldest)))
                oldest = voice;

        return oldest;
    };

    const auto unprotected = [low, top] (const juce::SynthesiserVoice* v) { return v != low && v != top; };

    if (auto* samePitch = oldestWhere ([midiNoteNumber] (const juce::SynthesiserVoice* v) { return v->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return samePitch;

    if (auto* released = oldestWhere ([&] (const juce::SynthesiserVoice* v) { return unprotected (v) && v->isPlayingButReleased(); }))
        return released;

    if (auto* noFinger = oldestWhere ([&] (const juce::SynthesiserVoice* v) { return unprotected (v) && ! v->isKeyDown(); }))
        return noFinger;

    if (auto* oldest = oldestWhere (unprotected))
        return oldest;

    // Only protected voices are left: the top one goes, so the bass note keeps sounding.
    jassert (low != nullptr);
    return top != nullptr ? top : low;
}
