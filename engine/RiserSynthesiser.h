#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// juce::Synthesiser with JUCE's own choice of the voice that a new note takes over when all
// of them sound, made without the heap and without a lock. JUCE 7.0.5 empties its list of
// candidates with Array::clear, which frees the list, so every stolen note allocated (and
// freed) on the audio thread, inside a critical section.
class RiserSynthesiser final : public juce::Synthesiser
{
protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel, int midiNoteNumber) const override;
};
