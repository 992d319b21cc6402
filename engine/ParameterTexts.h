#pragma once

#include <juce_core/juce_core.h>

// Value-to-text functions shared by several parameters; none of them shortens its text,
// whatever length the host asks for.
juce::String percentToText (float value, int maximumLength);
juce::String secondsToText (float value, int maximumLength);

// MIDI note name with sharps and octave number, middle C (60) being "C4".
juce::String noteName (int note);
