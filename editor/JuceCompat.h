#pragma once

#include <juce_graphics/juce_graphics.h>

// Newer JUCE describes fonts with juce::FontOptions and measures text through
// juce::GlyphArrangement. JUCE 7 lacks both; this header supplies them with the same meaning,
// so the rest of the editor reads as the newer JUCE would.
#if JUCE_MAJOR_VERSION < 8

namespace juce
{
class FontOptions
{
public:
    FontOptions() = default;

    FontOptions (const String& typefaceName, float fontHeight, int styleFlags) :
        name (typefaceName), height (fontHeight), flags (styleFlags)
    {
    }

    FontOptions (const String& typefaceName, const String& typefaceStyle, float fontHeight) :
        name (typefaceName), style (typefaceStyle), height (fontHeight)
    {
    }

    [[nodiscard]] FontOptions withName (const String& x) const { return with (&FontOptions::name, x); }
    [[nodiscard]] FontOptions withStyle (const String& x) const { return with (&FontOptions::style, x); }
    [[nodiscard]] FontOptions withHeight (float x) const { return with (&FontOptions::height, x); }
    [[nodiscard]] FontOptions withKerningFactor (float x) const { return with (&FontOptions::kerning, x); }

    // Lets juce::Font (juce::FontOptions (...)) compile: the font is built through its copy constructor.
    operator Font() const
    {
        Font font = style.isNotEmpty() ? Font (name, style, height) : Font (name, height, flags);
        font.setExtraKerningFactor (kerning);
        return font;
    }

private:
    template <typename Member, typename Value>
    FontOptions with (Member member, Value value) const
    {
        auto copy = *this;
        copy.*member = value;
        return copy;
    }

    String name;
    String style;
    float height = 15.0f;
    int flags = Font::plain;
    float kerning = 0.0f;
};
} // namespace juce

#endif

// Width of a text laid out on one line, as the glyph layout measures it.
inline float stringWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION < 8
    return font.getStringWidthFloat (text);
#else
    return juce::GlyphArrangement::getStringWidth (font, text);
#endif
}
