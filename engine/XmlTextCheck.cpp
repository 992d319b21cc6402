#include "XmlTextCheck.h"

#include <algorithm>

namespace
{
bool isContinuation (juce::uint8 byte) noexcept
{
    return (byte & 0xc0) == 0x80;
}

// No stray continuation bytes, no truncated, overlong or surrogate sequences, nothing above
// U+10FFFF. JUCE's reader runs past the end of its text on such input.
bool isWellFormedUtf8 (const juce::uint8* text, size_t size) noexcept
{
    size_t i = 0;

    while (i < size)
    {
        const auto lead = text[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint8 lowest = 0x80, highest = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
        {
            extra = 1;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            lowest = lead == 0xe0 ? 0xa0 : 0x80;
            highest = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            lowest = lead == 0xf0 ? 0x90 : 0x80;
            highest = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
        {
            return false;
        }

        if (size - i <= extra || text[i + 1] < lowest || text[i + 1] > highest)
            return false;

        for (size_t k = 2; k <= extra; ++k)
            if (! isContinuation (text[i + k]))
                return false;

        i += extra + 1;
    }

    return true;
}

// JUCE's reader steps over the character after a hexadecimal character reference, taking it
// for the ";", and so runs past the end of a text that ends inside such a reference.
bool endsInsideHexReference (const juce::uint8* text, const juce::uint8* end) noexcept
{
    auto p = end;

    while (p != text && juce::CharacterFunctions::getHexDigitValue (p[-1]) >= 0)
        --p;

    return p - text >= 3 && (p[-1] == 'x' || p[-1] == 'X') && p[-2] == '#' && p[-3] == '&';
}
} // namespace

bool xmlTextIsReadable (const char* data, size_t sizeInBytes) noexcept
{
    const auto* text = reinterpret_cast<const juce::uint8*> (data);
    const auto* end = std::find (text, text + sizeInBytes, juce::uint8 { 0 });

    if (! isWellFormedUtf8 (text, (size_t) (end - text)) || endsInsideHexReference (text, end))
        return false;

    // An element holding a processing instruction followed by text sends JUCE's reader round
    // in circles for ever. JUCE writes none but the declaration at the very start.
    const juce::uint8 instruction[] { '<', '?' };
    return text == end || std::search (text + 1, end, std::begin (instruction), std::end (instruction)) == end;
}
