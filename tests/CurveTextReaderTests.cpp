#include "engine/DrawnCurve.h"

#include <gtest/gtest.h>

namespace
{
// Strings whose bytes are not well-formed UTF-8; on the first and the third JUCE's tokeniser
// copied a negative length (found by fuzzing the curve text reader). They must read like any
// other text.
TEST (CurveTextReader, TextOfMalformedUtf8Reads)
{
    const std::vector<std::pair<std::string, int>> cases {
        { "|\xa0", 2 },
        { "0 0 0|\xff\xff\xff 0.5 0.5|1 1 0", 3 },
        { "0 0 0|0.5\xa0\x96 0.5|1 1 1\xe2", 3 },
        { "\xc3|\xf0\x9f|\xed\xa0\x80|", 4 },
    };

    for (const auto& [bytes, count] : cases)
    {
        SCOPED_TRACE (bytes);
        const auto curve = curveFromString (juce::String::fromUTF8 (bytes.data(), (int) bytes.size()));

        ASSERT_EQ (curve.count, count);
        EXPECT_EQ (curve.x[0], 0.0f);
        EXPECT_EQ (curve.x[(size_t) count - 1], 1.0f);

        for (size_t i = 0; i < (size_t) count; ++i)
        {
            EXPECT_TRUE (curve.y[i] >= 0.0f && curve.y[i] <= 1.0f);
            EXPECT_TRUE (curve.bend[i] >= -1.0f && curve.bend[i] <= 1.0f);
        }
    }
}
// JUCE's number reader overflowed a signed int on exponents this long (found by fuzzing).
TEST (CurveTextReader, LongExponentsReadAsOutOfRange)
{
    const auto curve = curveFromString ("0 0 0|0.5 1e99999999999 -7e-123456789012|0.5e00000000000000000001 0.25 1e+0000000000000000003|1 1 0");

    ASSERT_EQ (curve.count, 4);
    EXPECT_EQ (curve.y[1], 0.0f);
    EXPECT_EQ (curve.bend[1], 0.0f);
    EXPECT_EQ (curve.x[2], 1.0f);
    EXPECT_EQ (curve.y[2], 0.25f);
    EXPECT_EQ (curve.bend[2], 1.0f);
}

} // namespace
