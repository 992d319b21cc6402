/*
 * Finds the first e or E, skips a sign and any leading zeros, and counts the exponent's digits;
 * only ten or more are replaced, and everything else passes unchanged.
 */
#include "NumberText.h"

juce::String withReadableExponent (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (! p.isEmpty() && *p != 'e' && *p != 'E')
        ++p;

    if (p.isEmpty())
        return text;

    ++p;

    if (*p == '+' || *p == '-')
        ++p;

    while (*p == '0')
        ++p;

    const auto digitsStart = p;
    auto digits = 0;

    for (; p.isDigit(); ++p)
        ++digits;

    if (digits <= 9)
        return text;

    return juce::String (text.getCharPointer(), digitsStart) + "999999999" + juce::String (p);
}
