#pragma once

#include <array>

// One riser length: either a count of quarter notes or a count of bars, never both.
struct LengthRow
{
    const char* name;
    double beats;
    double bars;
};

// The choices of the length parameter, in order; the parameter's index is the row.
inline constexpr std::array<LengthRow, 21> lengthTable { {
    { "1/32", 0.125, 0.0 },
    { "1/16T", 1.0 / 6.0, 0.0 },
    { "1/16", 0.25, 0.0 },
    { "1/16.", 0.375, 0.0 },
    { "1/8T", 1.0 / 3.0, 0.0 },
    { "1/8", 0.5, 0.0 },
    { "1/8.", 0.75, 0.0 },
    { "1/4T", 2.0 / 3.0, 0.0 },
    { "1/4", 1.0, 0.0 },
    { "1/4.", 1.5, 0.0 },
    { "1/2T", 4.0 / 3.0, 0.0 },
    { "1/2", 2.0, 0.0 },
    { "1/2.", 3.0, 0.0 },
    { "1/1T", 8.0 / 3.0, 0.0 },
    { "1/1", 4.0, 0.0 },
    { "1/1.", 6.0, 0.0 },
    { "1 Takt", 0.0, 1.0 },
    { "2 Takte", 0.0, 2.0 },
    { "4 Takte", 0.0, 4.0 },
    { "8 Takte", 0.0, 8.0 },
    { "16 Takte", 0.0, 16.0 },
} };
