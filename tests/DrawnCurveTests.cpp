/*
 * Pins down how a drawn riser curve behaves: normaliseCurve's limits on count, order and values,
 * evaluateCurve over the drawn points and over the knob's curve value, bendShape, and the text
 * form that curveToString writes and curveFromString reads back. Points come from makeCurve as x,
 * y, bend triples, and the exact expected values below act as the rules for edge cases.
 */
#include "CurveTestSupport.h"
#include "engine/RiserSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Turns on curveMode so evaluateCurve follows the given points.
RiserSettings drawnSettings (const DrawnCurve& curve)
{
    RiserSettings settings;
    settings.curveMode = true;
    settings.drawnCurve = curve;
    return settings;
}

// Leaves curveMode as RiserSettings starts it; the power shapes KnobCurve expects show that this
// start is not the drawn mode.
RiserSettings knobSettings (float curve)
{
    RiserSettings settings;
    settings.curve = curve;
    return settings;
}

// Points (0, 0) and (1, 1) without bend: x and y with five decimals, bend with four, points joined
// by '|'.
const juce::String defaultText { "0.00000 0.00000 0.0000|1.00000 1.00000 0.0000" };
} // namespace

TEST (DrawnCurve, DefaultIsStraightLineFromStartToTarget)
{
    const DrawnCurve curve;
    EXPECT_EQ (curve.count, 2);
    EXPECT_EQ (curve.x[1], 1.0f);
    EXPECT_EQ (curve.y[1], 1.0f);
    EXPECT_EQ (curveToString (curve), defaultText);

    for (auto p : { 0.0f, 0.25f, 0.7f, 1.0f })
        EXPECT_FLOAT_EQ (evaluateCurve (p, drawnSettings (curve)), p);
}

TEST (DrawnCurve, NormaliseLimitsCountAndPinsEnds)
{
    // Counts below 2 become 2 and counts above 32 become 32; even with every x at 0.3, the first x
    // becomes 0 and the last kept one becomes 1.
    for (auto [given, expected] : { std::pair { 0, 2 }, { -5, 2 }, { 40, 32 }, { 7, 7 } })
    {
        DrawnCurve curve;
        curve.count = given;
        curve.x.fill (0.3f);
        normaliseCurve (curve);

        EXPECT_EQ (curve.count, expected);
        EXPECT_EQ (curve.x[0], 0.0f);
        EXPECT_EQ (curve.x[(size_t) expected - 1], 1.0f);
    }
}

TEST (DrawnCurve, NormaliseKeepsOrderAndLimitsValues)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    // Non-finite y and bend become 0, y clamps to 0..1, bend clamps to -1..1, and x never falls,
    // so 0.4 after 0.6 rises to 0.6.
    auto curve = makeCurve ({ { 0.0f, nan, 3.0f }, { 0.6f, inf, -inf }, { 0.4f, -0.2f, -2.0f }, { 1.5f, 0.5f, 0.5f }, { 1.0f, 1.0f, 0.0f } });
    normaliseCurve (curve);

    EXPECT_EQ (curve.x[1], 0.6f);
    EXPECT_EQ (curve.x[2], 0.6f) << "a point before its predecessor moves to the predecessor's x";
    EXPECT_EQ (curve.x[3], 1.0f) << "an inner x beyond 1 becomes 1";
    EXPECT_EQ (curve.y[0], 0.0f);
    EXPECT_EQ (curve.y[1], 0.0f) << "positive infinity becomes 0, not 1";
    EXPECT_EQ (curve.y[2], 0.0f);
    EXPECT_EQ (curve.bend[0], 1.0f);
    EXPECT_EQ (curve.bend[1], 0.0f);
    EXPECT_EQ (curve.bend[2], -1.0f);

    const auto once = curve;
    normaliseCurve (curve);
    EXPECT_EQ (curveToString (curve), curveToString (once));
}

TEST (DrawnCurve, NotANumberXFollowsItsPredecessor)
{
    auto curve = makeCurve ({ { 0.0f, 0.0f, 0.0f }, { 0.3f, 0.5f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.7f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    normaliseCurve (curve);

    EXPECT_EQ (curve.x[2], 0.3f);
    // The NaN x takes 0.3, which makes a zero-width step from y 0.5 to 0.7; at 0.65, t = 0.35 /
    // 0.7 = 0.5 and y = 0.7 + 0.5 * 0.3 = 0.85.
    EXPECT_NEAR (evaluateCurve (0.65f, drawnSettings (curve)), 0.85f, 1.0e-6f);
}

TEST (DrawnCurve, BendShape)
{
    // Bend 1 gives 0.5^8 = 0.00390625 and bend -1 gives about 0.917, which is 0.5^(1/8); bends
    // clamp to -1..1 and progress to 0..1.
    EXPECT_FLOAT_EQ (bendShape (0.5f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ (bendShape (0.5f, 1.0f), 0.00390625f);
    EXPECT_NEAR (bendShape (0.5f, -1.0f), 0.917f, 0.001f);
    EXPECT_EQ (bendShape (0.5f, 3.0f), bendShape (0.5f, 1.0f));
    EXPECT_EQ (bendShape (0.5f, -3.0f), bendShape (0.5f, -1.0f));

    for (auto bend : { -3.0f, -1.0f, -0.4f, 0.0f, 0.6f, 1.0f, 5.0f })
    {
        EXPECT_EQ (bendShape (2.0f, bend), 1.0f);
        EXPECT_EQ (bendShape (-1.0f, bend), 0.0f);
    }
}

TEST (DrawnCurve, KnobCurve)
{
    EXPECT_FLOAT_EQ (evaluateCurve (0.37f, knobSettings (0.0f)), 0.37f);
    EXPECT_FLOAT_EQ (evaluateCurve (0.5f, knobSettings (0.5f)), 0.25f);
    EXPECT_FLOAT_EQ (evaluateCurve (0.5f, knobSettings (-1.0f)), std::pow (0.5f, 0.25f));
    EXPECT_EQ (evaluateCurve (-0.3f, knobSettings (0.3f)), 0.0f);
    EXPECT_EQ (evaluateCurve (1.7f, knobSettings (0.3f)), 1.0f);
}

TEST (DrawnCurve, SegmentSearchTakesTheSegmentEndingAtOrAfterTheProgress)
{
    const auto step = drawnSettings (makeCurve ({ { 0, 0, 0 }, { 0.5f, 0.2f, 0 }, { 0.5f, 0.8f, 0 }, { 1, 1, 0 } }));
    // At exactly 0.5 the first segment ending there wins, giving 0.2; at 0.5001 the last segment
    // gives t = 0.0001 / 0.5 = 0.0002 and y = 0.8 + 0.0002 * 0.2 = 0.80004.
    EXPECT_FLOAT_EQ (evaluateCurve (0.5f, step), 0.2f);
    EXPECT_NEAR (evaluateCurve (0.5001f, step), 0.80004f, 1.0e-5f);

    // A first segment of zero width, or of no more than 1e-6, counts as finished.
    for (const auto width : { 0.0f, 1.0e-6f })
    {
        const auto narrowFirst = drawnSettings (makeCurve ({ { 0, 0, 0 }, { width, 0.5f, 0 }, { 1, 1, 0 } }));
        EXPECT_FLOAT_EQ (evaluateCurve (0.0f, narrowFirst), 0.5f) << width;
    }

    const auto verticalEnd = drawnSettings (makeCurve ({ { 0, 0, 0 }, { 1, 0.6f, 0 }, { 1, 1, 0 } }));
    // Progress 1 likewise stops at the first segment that reaches x 1, so the jump to 1 is not
    // taken.
    EXPECT_FLOAT_EQ (evaluateCurve (1.0f, verticalEnd), 0.6f);

    // A point's bend shapes the segment that starts at it.
    const auto bent = drawnSettings (makeCurve ({ { 0, 0, 1.0f }, { 1, 1, 0 } }));
    EXPECT_FLOAT_EQ (evaluateCurve (0.5f, bent), 0.00390625f);
}

TEST (DrawnCurve, UnnormalisedCountsFallBackSafely)
{
    // One point makes no segment, so progress comes back clamped to 0..1; a count of 1000 must
    // still give a finite value.
    auto single = makeCurve ({ { 0.2f, 0.9f, 0 } });
    EXPECT_FLOAT_EQ (evaluateCurve (0.4f, drawnSettings (single)), 0.4f);
    EXPECT_EQ (evaluateCurve (3.0f, drawnSettings (single)), 1.0f);

    DrawnCurve tooMany;
    tooMany.count = 1000;
    tooMany.x.fill (0.0f);
    tooMany.y.fill (0.5f);
    EXPECT_TRUE (std::isfinite (evaluateCurve (0.5f, drawnSettings (tooMany))));
}

TEST (DrawnCurve, TextFormWritesFixedDecimals)
{
    const auto curve = makeCurve ({ { 0, 0, 0.5f }, { 0.25f, 0.75f, -0.3f }, { 1, 1, 0 } });
    EXPECT_EQ (curveToString (curve), "0.00000 0.00000 0.5000|0.25000 0.75000 -0.3000|1.00000 1.00000 0.0000");
}

TEST (DrawnCurve, TextFormReadsItemsAndFields)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };

    // Missing, empty or unreadable fields read as 0, and a fourth or fifth field is dropped; the
    // double space makes y empty, so 0.7 becomes the bend and 0.2 is lost. Results are normalised,
    // so the ends are pinned and the values clamped.
    const Case cases[] = {
        { "", "0.00000 0.00000 0.0000|1.00000 1.00000 0.0000" },
        { "0 0 0", "0.00000 0.00000 0.0000|1.00000 1.00000 0.0000" },
        { "0.5 0.5|", "0.00000 0.50000 0.0000|1.00000 0.00000 0.0000" },
        { "0 0 0|0.3  0.7 0.2|1 1 0", "0.00000 0.00000 0.0000|0.30000 0.00000 0.7000|1.00000 1.00000 0.0000" },
        { "0 0 0|0.5 0.5 0.5|1 1 0", "0.00000 0.00000 0.0000|0.50000 0.50000 0.5000|1.00000 1.00000 0.0000" },
        { "0 0 0|x y z|1 1 0 9 9", "0.00000 0.00000 0.0000|0.00000 0.00000 0.0000|1.00000 1.00000 0.0000" },
        { "0 0 0|0.5 2 -7|1 nan inf", "0.00000 0.00000 0.0000|0.50000 1.00000 -1.0000|1.00000 0.00000 0.0000" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (curveToString (curveFromString (c.text)), c.expected) << "text: " << c.text;
}

TEST (DrawnCurve, TextFormKeepsAtMostThirtyTwoPoints)
{
    juce::StringArray items;

    // Forty items with x from 0 to 0.975: only 32 are kept, and the last kept x is pinned to 1.
    for (int i = 0; i < 40; ++i)
        items.add (juce::String ((float) i / 40.0f) + " 0.5 0");

    const auto curve = curveFromString (items.joinIntoString ("|"));
    EXPECT_EQ (curve.count, 32);
    EXPECT_EQ (curve.x[31], 1.0f);

    // A record that never went through normaliseCurve is written with its 32 points at most.
    DrawnCurve tooMany;
    tooMany.count = 40;
    EXPECT_EQ (juce::StringArray::fromTokens (curveToString (tooMany), "|", "").size(), 32);
}

TEST (DrawnCurve, TextRoundTripKeepsPointsToItsDecimals)
{
    auto curve = makeCurve ({ { 0, 0.123456f, 0.98765f }, { 0.333333f, 0.666666f, -0.55554f }, { 1, 0.999999f, 0 } });
    normaliseCurve (curve);
    const auto read = curveFromString (curveToString (curve));

    // Each value must come back within half a unit of its last written decimal: 0.5e-5 for x and
    // y, 0.5e-4 for bend.
    ASSERT_EQ (read.count, curve.count);

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (read.x[i], curve.x[i], 0.5e-5f);
        EXPECT_NEAR (read.y[i], curve.y[i], 0.5e-5f);
        EXPECT_NEAR (read.bend[i], curve.bend[i], 0.5e-4f);
    }
}
