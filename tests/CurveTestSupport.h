#pragma once

#include "engine/DrawnCurve.h"

#include <array>
#include <initializer_list>

// A curve from {x, y, bend} triples, as given: not normalised.
inline DrawnCurve makeCurve (std::initializer_list<std::array<float, 3>> points)
{
    DrawnCurve curve;
    curve.count = (int) points.size();
    size_t i = 0;

    for (const auto& point : points)
    {
        curve.x[i] = point[0];
        curve.y[i] = point[1];
        curve.bend[i] = point[2];
        ++i;
    }

    return curve;
}
