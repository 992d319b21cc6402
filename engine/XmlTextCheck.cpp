#include "XmlTextCheck.h"

#include <algorithm>

namespace
{
bool isContinuation (juce::uint8 byte) noexcept
{
    return (byte & 0xc0) == 0x80;
}

// No stray continuation bytes, no truncated, overlong or surrogate sequences, nothing above
// U+10FFFF. JUCE's XML reader steps over as many bytes as a lead byte announces without looking
// at them: a text ending on a lead byte inside a quote or an element's content takes it past the
// end, and elsewhere it swallows the markup that follows. This system writes only well-formed
// UTF-8, so a text with anything else is refused whole.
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

using Text = const juce::uint8*;

// Just past what was found, or the end when nothing was.
Text after (Text found, Text end, size_t length) noexcept
{
    return found == end ? end : found + length;
}

// The length of the reference at p, which JUCE's reader takes whole, or 0. It reads a name it
// does not know on to the next ";" wherever that is, and steps over the character after a
// number, taking it for the ";"; either can swallow a closing quote or the end of the text.
size_t referenceLength (Text p, Text end) noexcept
{
    for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        auto q = p + 1;

        while (*name != 0 && q != end && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) *q) == (juce::juce_wchar) *name)
            ++name, ++q;

        if (*name == 0)
            return (size_t) (q - p);
    }

    if (end - p < 2 || p[1] != '#')
        return 0;

    auto q = p + 2;
    const auto hex = q != end && (*q == 'x' || *q == 'X');

    if (hex)
        ++q;

    const auto digits = q;

    while (q != end && (hex ? juce::CharacterFunctions::getHexDigitValue (*q) >= 0 : juce::CharacterFunctions::isDigit ((char) *q)))
        ++q;

    const auto count = q - digits;
    return count > 0 && count <= (hex ? 8 : 12) && q != end && *q == ';' ? (size_t) (q + 1 - p) : 0;
}

// JUCE's reader calls itself for each element inside another, and a text nested some tens of
// thousands deep overflows its stack (less on a thread with a small one); ours nest two or
// three deep. This follows elements as JUCE's reader does, given a text whose references all
// pass referenceLength, so that its quotes end where JUCE ends them.
bool nestsShallowly (Text p, Text end) noexcept
{
    constexpr int deepest = 256;
    int depth = 0;
    bool inTag = false;

    // The declaration, which JUCE reads as a processing instruction.
    const juce::uint8 instructionEnd[] { '?', '>' };

    if (end - p >= 2 && p[0] == '<' && p[1] == '?')
        p = after (std::search (p + 2, end, std::begin (instructionEnd), std::end (instructionEnd)), end, 2);

    while (p != end)
    {
        const auto c = *p++;

        if (inTag)
        {
            if (c == '"' || c == '\'')
            {
                p = after (std::find (p, end, c), end, 1);
            }
            else if (c == '>')
            {
                inTag = false;
            }
            else if (c == '/' && p != end && *p == '>')
            {
                inTag = false;
                depth = std::max (0, depth - 1);
                ++p;
            }
        }
        else if (c == '<' && p != end && *p == '/')
        {
            depth = std::max (0, depth - 1);
            p = after (std::find (p, end, '>'), end, 1);
        }
        else if (c == '<')
        {
            if (++depth > deepest)
                return false;

            inTag = true;
        }
    }

    return true;
}
} // namespace

bool xmlTextIsReadable (const char* data, size_t sizeInBytes) noexcept
{
    const auto* text = reinterpret_cast<Text> (data);
    const auto* end = std::find (text, text + sizeInBytes, juce::uint8 { 0 });

    if (! isWellFormedUtf8 (text, (size_t) (end - text)))
        return false;

    // An element holding a processing instruction followed by text sends JUCE's reader round
    // in circles for ever. A document type makes it read whatever file the text names and expand
    // entities within entities without end. JUCE writes neither, no comment and no CDATA either:
    // nothing but the declaration at the very start.
    const juce::uint8 instruction[] { '<', '?' }, markup[] { '<', '!' };

    if (text != end
        && (std::search (text + 1, end, std::begin (instruction), std::end (instruction)) != end
            || std::search (text, end, std::begin (markup), std::end (markup)) != end))
        return false;

    for (auto p = std::find (text, end, '&'); p != end; p = std::find (p, end, '&'))
    {
        const auto length = referenceLength (p, end);

        if (length == 0)
            return false;

        p += length;
    }

    return nestsShallowly (text, end);
}
