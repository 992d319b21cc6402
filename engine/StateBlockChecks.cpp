#include "StateBlockChecks.h"

#include "NumberText.h"
#include "XmlTextCheck.h"

#include <algorithm>
#include <cmath>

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
    for (int i = 0; i < tree.getNumProperties(); ++i)
        for (int k = i + 1; k < tree.getNumProperties(); ++k)
            if (tree.getPropertyName (i) == tree.getPropertyName (k))
                return true;

    for (const auto& child : tree)
        if (hasRepeatedProperty (child))
            return true;

    return false;
}

void makeParameterValuesReadable (juce::ValueTree& tree)
{
    static const juce::Identifier valueProperty { "value" };

    // JUCE connects every direct child with a parameter's id, whatever its type.
    for (auto child : tree)
    {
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
