#pragma once

#include "DrawingRecorder.h"

#include "editor/RiserDisplay.h"

class TolvaquenProcessor;

// What the riser display shows after its last tick: the voice's notes and flags, or the idle
// plot around the last start note, and the handles under the mouse.
struct ShownRise
{
    float startNote = 48.0f;
    float target = 72.0f;
    bool upAndBack = false;
    bool returning = false;
    float progress = -1.0f;
    HandleHit hover;
    HandleHit drag;
};

// No voice sounds: the current settings played from the last start note.
ShownRise idleRise (const TolvaquenProcessor& processor, float lastStartNote);

// The drawing calls a paint of the display must make, in order, worked out step by step from
// the display's design (panel, octave lines, grid, turn mark, ribbon, centre line, dots,
// handles, playhead, header and footer) and the processor's current values.
Drawing expectedRiserDisplay (const TolvaquenProcessor& processor, const ShownRise& shown, int width, int height);

// The swirl cycles the ribbon would show over the plotted time; the swirl is drawn below 90.
double plottedSwirlCycles (double plottedSeconds, bool upAndBack);
