#include "RecordingTypeface.h"

#include "DrawingRecorder.h"

#include "editor/JuceCompat.h"

namespace
{
// JUCE keeps the last 128 layouts of each of its text functions, keyed by the font's
// description rather than its typeface, and draws a kept layout with the glyphs it was made
// with. Laying out 129 texts that nothing else draws pushes every earlier layout out.
void forgetTextLayouts()
{
    DrawingRecorder sink ({ 0, 0, 1000, 1000 });
    juce::Graphics g (sink);
    g.setFont (juce::Font (juce::FontOptions ("RecordingTypeface flush", 10.0f, juce::Font::plain)));

    for (int i = 0; i < 129; ++i)
    {
        const juce::String text (i);
        g.drawText (text, juce::Rectangle<float> ((float) i, 0.0f, 20.0f, 10.0f), juce::Justification::left, false);
        g.drawFittedText (text, { i, 0, 20, 10 }, juce::Justification::left, 1);
        g.drawSingleLineText (text, i, 10);
        g.drawMultiLineText (text, i, 10, 20);
    }
}
} // namespace

struct RecordingTypeface::Face final : public juce::Typeface
{
    Face() :
        juce::Typeface ("RecordingTypeface", "Regular") {}

    float getAscent() const override { return ascent; }
    float getDescent() const override { return 1.0f - ascent; }
    float getHeightToPointsFactor() const override { return 1.0f; }
    float getStringWidth (const juce::String& text) override { return advance * (float) text.length(); }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        auto characters = text.getCharPointer();
        int index = 0;

        for (; ! characters.isEmpty(); ++index)
        {
            glyphs.add ((int) characters.getAndAdvance());
            xOffsets.add (advance * (float) index);
        }

        xOffsets.add (advance * (float) index);
    }

    bool getOutlineForGlyph (int, juce::Path&) override { return true; }
};

struct RecordingTypeface::Look final : public juce::LookAndFeel_V4
{
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override { return face; }

    juce::Typeface::Ptr face { new Face() };
};

RecordingTypeface::RecordingTypeface() :
    look (std::make_unique<Look>()),
    previous (&juce::LookAndFeel::getDefaultLookAndFeel())
{
    juce::LookAndFeel::setDefaultLookAndFeel (look.get());
    juce::Typeface::clearTypefaceCache();
    forgetTextLayouts();
}

RecordingTypeface::~RecordingTypeface()
{
    juce::LookAndFeel::setDefaultLookAndFeel (previous);
    juce::Typeface::clearTypefaceCache();
    forgetTextLayouts();
}
