#pragma once

#include <juce_core/juce_core.h>

#include <array>

struct RiserSettings;

// The hand-drawn rise curve: a fixed-size value record, so it can be copied whole under a
// spin lock and on the audio thread without touching the heap.
struct DrawnCurve
{
    static constexpr int maxPoints = 32;

    DrawnCurve() noexcept
    {
        x[1] = 1.0f;
        y[1] = 1.0f;
    }

    int count = 2;
    std::array<float, maxPoints> x {};
    std::array<float, maxPoints> y {};
    std::array<float, maxPoints> bend {};
};

// Pulls the point count into 2..32, pins the end points to x 0 and 1, keeps x from
// decreasing, and limits y to 0..1 and bend to -1..1 (non-finite values become 0).
void normaliseCurve (DrawnCurve& curve) noexcept;

// Shape of one bent segment: t^(2^(3 bend)), mapping 0 to 0 and 1 to 1 for every bend.
float bendShape (float t, float bend) noexcept;

// Rise progress to a curve value 0..1, by the curve knob or by the drawn curve.
float evaluateCurve (float progress, const RiserSettings& settings) noexcept;

// Text form: "x y bend" per point, x and y with five decimals and bend with four, joined by "|".
juce::String curveToString (const DrawnCurve& curve);
DrawnCurve curveFromString (const juce::String& text);
