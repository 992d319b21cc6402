#pragma once

#include "engine/RiserSynthVoice.h"

#include <cstdint>

// A voice seeds its noise from its own address, which changes from run to run. Tests that
// compare a rendering with a stored one fix the seed counter instead, before the first note.
struct RiserSynthVoiceProbe
{
    static void fixSeedCounter (RiserSynthVoice& voice, std::uint32_t seedCounter) noexcept
    {
        voice.seedCounter = seedCounter;
    }
};
