#pragma once

#include "DrawnCurve.h"

// Snapshot of the 18 sound-shaping parameters, copied whole. Whoever uses one fills it
// through readRiserSettings first; the drawn curve is filled in by the user of the snapshot.
struct RiserSettings
{
    int noise = 0;
    int filter = 0;
    int play = 1;
    bool targetMode = false;
    int direction = 0;
    int octaves = 2;
    int targetNote = 84;
    float tone = 0.5f;
    float rough = 0.3f;
    float cutoff = 900.0f;
    float resonance = 0.25f;
    float tracking = 1.0f;
    float curve = 0.0f;
    bool curveMode = false;
    DrawnCurve drawnCurve;
    float swell = 0.7f;
    float swirl = 0.3f;
    float width = 0.5f;
    float release = 0.4f;
};
