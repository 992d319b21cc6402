#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Checks that keep damaged state blocks away from the places where JUCE's XML reader and value
// tree would hang, read out of bounds or keep a state that saves differently from how it plays.
// A block that fails one is ignored like any other block that does not parse.

// The text that getXmlFromBinary would read from the block passes xmlTextIsReadable.
// Blocks that getXmlFromBinary rejects by themselves (too short, length 0 or negative) pass,
// and are left to it.
bool blockTextIsReadable (const void* data, int sizeInBytes) noexcept;

// Some element of the tree holds one property name twice.
bool hasRepeatedProperty (const juce::ValueTree& tree);

// Readies the parameter values of a restored tree for JUCE's parameter state: an exponent too
// long for JUCE's number reader is shortened (the value stays the same), and a value that is
// not a number is removed, so that its parameter takes its default as when the value is missing.
// Only the children that JUCE's parameter state reads are touched: the direct children whose id
// is exactly one of parameterIds, whatever their type. Everything else is kept as it came.
void makeParameterValuesReadable (juce::ValueTree& tree, const juce::StringArray& parameterIds);
