#pragma once

#include <juce_core/juce_core.h>

// JUCE's number reader overflows a signed int on an exponent above 2147483647, which takes ten
// significant digits or more. Nine already put every float and double out of range, so this
// returns the text with any longer exponent cut to nine nines, which reads as the same number.
juce::String withReadableExponent (const juce::String& text);
