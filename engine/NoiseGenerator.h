#pragma once

#include <array>
#include <cstdint>

// One noise source: a xorshift state and the filter states that colour its white noise.
struct NoiseGenerator
{
    std::uint32_t seed = 1;
    std::array<float, 7> pink {};
    float brown = 0.0f;
    float previousPink = 0.0f;
    float previousWhite = 0.0f;
};

// One xorshift32 step; a non-zero state never reaches zero.
inline std::uint32_t xorshiftStep (std::uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The state read as a signed 32-bit value and scaled into -1 .. 1.
inline float xorshiftToBipolar (std::uint32_t x) noexcept
{
    return (float) (std::int32_t) x * 4.6566128730773926e-10f;
}
