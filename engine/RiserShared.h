#pragma once

#include "RiserSettings.h"

#include <cstdint>

// What the processor hands every voice at the start of a block. Written and read on the
// audio thread only, so it needs no lock.
struct RiserShared
{
    RiserSettings settings;
    float riserLengthSeconds = 2.0f;
    std::uint64_t noteCounter = 0;
};
