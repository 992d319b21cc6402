#include "DrawnCurve.h"

#include "NumberText.h"
#include "RiserSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
float limit (float value, float lo, float hi) noexcept
{
    return value > hi ? hi : (value < lo ? lo : value);
}

float finiteOrZero (float value) noexcept
{
    return std::isfinite (value) ? value : 0.0f;
}

// JUCE's tokeniser can copy a negative length on a string whose bytes are not well-formed UTF-8
// (a stray continuation byte after a separator, or a text ending inside a sequence).
// Rebuilt character by character, with anything that is no Unicode character replaced by "?"
// (which, like any character outside the text form, only ends a number), it reads safely.
juce::String withWellFormedCharacters (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto isCharacter = c != 0 && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
        result += isCharacter ? c : (juce::juce_wchar) '?';
    }

    return result;
}
} // namespace

void normaliseCurve (DrawnCurve& curve) noexcept
{
    curve.count = std::clamp (curve.count, 2, DrawnCurve::maxPoints);

    curve.x[0] = 0.0f;
    curve.x[(size_t) curve.count - 1] = 1.0f;

    for (size_t i = 0; i < (size_t) curve.count; ++i)
    {
        if (i >= 1)
        {
            auto& x = curve.x[i];

            // A NaN x would pass both comparisons untouched and leave every segment around it
            // finished; treating it like a point before its predecessor keeps the curve usable.
            if (std::isnan (x))
                x = curve.x[i - 1];
            else if (x > 1.0f)
                x = 1.0f;
            else if (curve.x[i - 1] > x)
                x = curve.x[i - 1];
        }

        curve.y[i] = limit (finiteOrZero (curve.y[i]), 0.0f, 1.0f);
        curve.bend[i] = limit (finiteOrZero (curve.bend[i]), -1.0f, 1.0f);
    }
}

float bendShape (float t, float bend) noexcept
{
    return std::pow (limit (t, 0.0f, 1.0f), std::exp2 (3.0f * limit (bend, -1.0f, 1.0f)));
}

float evaluateCurve (float progress, const RiserSettings& settings) noexcept
{
    const auto p = limit (progress, 0.0f, 1.0f);

    if (! settings.curveMode)
    {
        const auto c = settings.curve;
        return std::pow (p, std::exp2 (c + c));
    }

    const auto& curve = settings.drawnCurve;

    // A record that never went through normaliseCurve may claim more points than it holds.
    const auto count = std::min (curve.count, DrawnCurve::maxPoints);

    if (count < 2)
        return p;

    auto i = (size_t) count - 2;

    for (size_t j = 0; j + 3 <= (size_t) count; ++j)
    {
        if (! (p > curve.x[j + 1]))
        {
            i = j;
            break;
        }
    }

    const auto w = curve.x[i + 1] - curve.x[i];
    const auto t = w > 1.0e-6f ? (p - curve.x[i]) / w : 1.0f;
    const auto shaped = bendShape (t, curve.bend[i]) * (curve.y[i + 1] - curve.y[i]);

    return curve.y[i] + shaped;
}

juce::String curveToString (const DrawnCurve& curve)
{
    juce::StringArray items;

    for (size_t i = 0; i < (size_t) curve.count && i < (size_t) DrawnCurve::maxPoints; ++i)
        items.add (juce::String (curve.x[i], 5) + " " + juce::String (curve.y[i], 5) + " "
                   + juce::String (curve.bend[i], 4));

    return items.joinIntoString ("|");
}

DrawnCurve curveFromString (const juce::String& text)
{
    DrawnCurve curve;
    const auto items = juce::StringArray::fromTokens (withWellFormedCharacters (text), "|", "");

    if (items.size() < 2)
        return curve;

    curve.count = std::min (items.size(), DrawnCurve::maxPoints);

    for (int i = 0; i < curve.count; ++i)
    {
        const auto fields = juce::StringArray::fromTokens (items[i], " ", "");
        const auto field = [&fields] (int index) { return index < fields.size() ? withReadableExponent (fields[index]).getFloatValue() : 0.0f; };

        curve.x[(size_t) i] = field (0);
        curve.y[(size_t) i] = field (1);
        curve.bend[(size_t) i] = field (2);
    }

    normaliseCurve (curve);
    return curve;
}
