#include "StateBlockChecks.h"

#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace
{
bool isContinuation (juce::uint8 byte) noexcept
{
    return (byte & 0xc0) == 0x80;
}

// No stray continuation bytes, no truncated, overlong or surrogate sequences, nothing above
// U+10FFFF. JUCE's XML reader steps over as many bytes as a lead byte announces without looking
// at them: a text ending on a lead byte inside a quote or an element's content takes it past the
// end, and elsewhere it swallows the markup that follows. The instrument writes only well-formed
// UTF-8, so a block with anything else is refused whole.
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
// for the ";", and so runs past the end of a text that ends inside such a reference in an
// element's content. Inside an attribute value it stops, but the instrument writes no such text.
bool endsInsideHexReference (const juce::uint8* text, const juce::uint8* end) noexcept
{
    auto p = end;

    while (p != text && juce::CharacterFunctions::getHexDigitValue (p[-1]) >= 0)
        --p;

    return p - text >= 3 && (p[-1] == 'x' || p[-1] == 'X') && p[-2] == '#' && p[-3] == '&';
}
} // namespace

bool blockTextIsReadable (const void* data, int sizeInBytes) noexcept
{
    if (data == nullptr || sizeInBytes <= 8)
        return true;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return true;

    const auto* text = static_cast<const juce::uint8*> (data) + 8;
    const auto* end = std::find (text, text + std::min (sizeInBytes - 8, length), juce::uint8 { 0 });

    if (! isWellFormedUtf8 (text, (size_t) (end - text)) || endsInsideHexReference (text, end))
        return false;

    // An element holding a processing instruction followed by text sends JUCE's reader round
    // in circles for ever. JUCE writes none but the declaration at the very start.
    const juce::uint8 instruction[] { '<', '?' };
    return text == end || std::search (text + 1, end, std::begin (instruction), std::end (instruction)) == end;
}

// XML allows each attribute once per element, yet JUCE's reader takes repeats, and a tree that
// holds a name twice plays the first value but saves the last.
bool hasRepeatedProperty (const juce::ValueTree& tree)
{
    const auto numProperties = tree.getNumProperties();

    if (numProperties > 1)
    {
        // Identifiers are pooled: equal names share one text, so its address stands for the name.
        std::unordered_set<const void*> names;
        names.reserve ((size_t) numProperties);

        for (int i = 0; i < numProperties; ++i)
            if (! names.insert (tree.getPropertyName (i).getCharPointer().getAddress()).second)
                return true;
    }

    for (const auto& child : tree)
        if (hasRepeatedProperty (child))
            return true;

    return false;
}

void makeParameterValuesReadable (juce::ValueTree& tree, const juce::StringArray& parameterIds)
{
    static const juce::Identifier idProperty { "id" };
    static const juce::Identifier valueProperty { "value" };

    // JUCE's parameter state reads the value of every direct child whose id names a parameter,
    // whatever its type, and stays connected to the last of them; it compares ids with case.
    for (auto child : tree)
    {
        if (! parameterIds.contains (child.getProperty (idProperty).toString()))
            continue;

        const auto value = child.getProperty (valueProperty);

        if (! value.isString())
            continue;

        const auto text = withReadableExponent (value.toString());

        if (std::isnan (text.getFloatValue()))
            child.removeProperty (valueProperty, nullptr);
        else if (text != value.toString())
            child.setProperty (valueProperty, text, nullptr);
    }
}
