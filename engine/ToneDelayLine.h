#pragma once

#include <cstdint>
#include <vector>

// Delay line of the tuned comb. Its power-of-two length lets every index wrap by masking;
// the buffer is sized only when the sample rate is set, never while rendering.
struct ToneDelayLine
{
    std::vector<float> buffer;
    std::uint64_t mask = 0;
    std::uint64_t writeIndex = 0;
    float dampingState = 0.0f;
};
