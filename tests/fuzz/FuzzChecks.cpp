/*
 * Checks shared by the fuzzers: fuzzCheck aborts with a message when its condition is false,
 * isNormalised tests a curve's count, endpoints, ranges and order of x, and sameCurve compares two
 * curves field by field.
 */
#include "FuzzChecks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

void fuzzCheck (bool condition, const char* what)
{
    if (condition)
        return;

    std::fprintf (stderr, "check failed: %s\n", what);
    std::abort();
}

bool isNormalised (const DrawnCurve& curve)
{
    if (curve.count < 2 || curve.count > DrawnCurve::maxPoints)
        return false;

    const auto last = (size_t) curve.count - 1;

    if (curve.x[0] != 0.0f || curve.x[last] != 1.0f)
        return false;

    for (size_t i = 0; i <= last; ++i)
    {
        const auto inside = [] (float value, float lo, float hi) { return std::isfinite (value) && value >= lo && value <= hi; };

        if (! inside (curve.x[i], 0.0f, 1.0f) || ! inside (curve.y[i], 0.0f, 1.0f) || ! inside (curve.bend[i], -1.0f, 1.0f))
            return false;

        // Equal neighbouring x values pass; only a step back fails, so 0, 0.5, 0.5, 1 is accepted
        // and 0, 0.6, 0.4, 1 is not.
        if (i > 0 && curve.x[i] < curve.x[i - 1])
            return false;
    }

    return true;
}

bool sameCurve (const DrawnCurve& a, const DrawnCurve& b)
{
    return a.count == b.count && a.x == b.x && a.y == b.y && a.bend == b.bend;
}
