#pragma once

#include "engine/RiserSynthVoice.h"

#include <cstdint>

// A voice seeds its noise from its own address, which changes from run to run. Tests fix the
// seed counter instead, before the first note, so that a rendering repeats sample for sample.
struct RiserSynthVoiceProbe
{
    static void fixSeedCounter (RiserSynthVoice& voice, std::uint32_t seedCounter) noexcept
    {
        voice.seedCounter = seedCounter;
    }

    // Where the test rigs start their voices' seed counters unless a test sets its own.
    static constexpr std::uint32_t defaultSeedCounter = 0x7E570000u;
};
