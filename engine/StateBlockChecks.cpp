#include "StateBlockChecks.h"

#include "NumberText.h"
#include "XmlTextCheck.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

bool blockTextIsReadable (const void* data, int sizeInBytes) noexcept
{
    if (data == nullptr || sizeInBytes <= 8)
        return true;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return true;

    return xmlTextIsReadable (static_cast<const char*> (data) + 8, (size_t) std::min (sizeInBytes - 8, length));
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
