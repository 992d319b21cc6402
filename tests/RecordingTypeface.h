#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A font with fixed metrics in place of every font JUCE looks up, while it lives: glyph numbers
// are the characters, every advance is a quarter of the height, the ascent three quarters. So a
// recording reads the same whatever fonts the machine has. It also makes JUCE forget the text
// layouts it keeps, on the way in and out, since those hold glyphs of the typeface they were
// laid out with.
class RecordingTypeface final
{
public:
    RecordingTypeface();
    ~RecordingTypeface();

    static constexpr float advance = 0.25f;
    static constexpr float ascent = 0.75f;

private:
    struct Face;
    struct Look;

    std::unique_ptr<Look> look;
    juce::LookAndFeel* previous = nullptr;
};
