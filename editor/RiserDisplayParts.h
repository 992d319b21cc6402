#pragma once

#include "engine/DrawnCurve.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The riser display's pure pieces: its texts, its beat grid and its preset curves and menu.
// They depend on nothing but their arguments, so they can be checked on their own.

// Whole milliseconds below one second, else seconds with two decimals; decimal comma.
juce::String formatDuration (double seconds);

// Sharps, octave number, 60 is "C4"; empty for a note outside 0..127.
juce::String displayNoteName (float note);

// The header's left text: the notes of the rise (and back) and the interval in semitones,
// or in octaves when the target is set by octaves and the interval is a whole number of them.
juce::String intervalHeaderText (float startNote, float targetNote, bool upAndBack, bool fixedTarget);

// The header's right text: the length's name, its duration and the tempo in use.
juce::String lengthHeaderText (float lengthValue, double lengthSeconds, float bpm, bool hostTempo);

struct GridLine
{
    double share = 0.0; // of the plotted time, 0..1 exclusive
    bool barStart = false;
};

// Lines of the beat grid over the plotted time: every quarter note up to 24 of them, else
// only bar starts, and nothing at all when that would still be more than 64 steps.
juce::Array<GridLine> computeBeatGrid (double beats, double beatsPerBar);

// The eight preset curves of the right-click menu; curveKnob feeds the knob's own curve (1).
// Any other preset number gives the straight line.
DrawnCurve presetCurve (int preset, float curveKnob);

// Items 1..8 are the presets 0..7; item 9 returns to the knob and is enabled only in drawing mode.
juce::PopupMenu createPresetMenu (bool drawMode);
