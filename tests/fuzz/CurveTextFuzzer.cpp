/*
 * Feeds arbitrary bytes, read as UTF-8, to curveFromString and checks the curve's text round trip.
 * The parsed curve must be normalised, and normalising it again must change nothing. Writing and
 * rereading it must keep the point count and every value within the text form's rounding. Writing
 * the reread curve must give the same text again.
 */
#include "FuzzChecks.h"

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // JUCE's UTF-8 reader may look one byte past a truncated sequence; the string's own
    // terminator keeps that byte inside the buffer.
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

    const auto curve = curveFromString (text);
    fuzzCheck (isNormalised (curve), "curveFromString gives a normalised curve");

    auto again = curve;
    normaliseCurve (again);
    fuzzCheck (sameCurve (again, curve), "normalising a normalised curve changes nothing");

    const auto written = curveToString (curve);
    const auto reread = curveFromString (written);
    fuzzCheck (reread.count == curve.count, "the text form keeps the point count");

    for (size_t i = 0; i < (size_t) curve.count; ++i)
    {
        // The tolerance is half a unit in the fifth decimal plus 1e-7 of float slack: 0.123456
        // written as 0.12346 is off by 4e-6.
        fuzzCheck (std::abs (reread.x[i] - curve.x[i]) <= 0.5e-5f + 1e-7f, "x survives to five decimals");
        fuzzCheck (std::abs (reread.y[i] - curve.y[i]) <= 0.5e-5f + 1e-7f, "y survives to five decimals");
        fuzzCheck (std::abs (reread.bend[i] - curve.bend[i]) <= 0.5e-4f + 1e-7f, "bend survives to four decimals");
    }

    fuzzCheck (curveToString (reread) == written, "the text form is stable once written");
    return 0;
}
