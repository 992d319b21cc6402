#pragma once

#include "JuceCompat.h"

// The editor's named colours, 0xAARRGGBB.
namespace Palette
{
inline const juce::Colour navy { 0xff12386e };
inline const juce::Colour lightCyan { 0xff8fe0ff };
inline const juce::Colour accent { 0xff2aa7ff };
inline const juce::Colour lineBlue { 0xff1d3b66 };
inline const juce::Colour deepNavy { 0xff061430 };
inline const juce::Colour gold { 0xffffcf3f };
inline const juce::Colour white { 0xffffffff };
inline const juce::Colour black { 0xff000000 };
inline const juce::Colour outlineBlue { 0xff2f5f9e };
inline const juce::Colour mutedText { 0xffa9bbd6 };
} // namespace Palette

// The editor's one font family at a height, with JUCE's style flags (plain, bold, italic).
inline juce::Font uiFont (float height, int styleFlags)
{
    return juce::Font (juce::FontOptions ("Segoe UI", height, styleFlags));
}
