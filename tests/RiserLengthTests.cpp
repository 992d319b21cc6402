#include "ProcessorHarness.h"

#include "editor/RiserDisplay.h"
#include "engine/ParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>
#include <vector>

namespace
{
namespace Ids = ParameterIds;

// The length list as the user reads it: each entry's name and what it lasts, in quarter notes
// for the note values (T triplet, dot dotted) or in bars, whose quarters the time signature gives.
struct ListedLength
{
    const char* name;
    double quarters;
    double bars;
};

constexpr ListedLength listedLengths[] = {
    { "1/32", 0.125, 0.0 },
    { "1/16T", 1.0 / 6.0, 0.0 },
    { "1/16", 0.25, 0.0 },
    { "1/16.", 0.375, 0.0 },
    { "1/8T", 1.0 / 3.0, 0.0 },
    { "1/8", 0.5, 0.0 },
    { "1/8.", 0.75, 0.0 },
    { "1/4T", 2.0 / 3.0, 0.0 },
    { "1/4", 1.0, 0.0 },
    { "1/4.", 1.5, 0.0 },
    { "1/2T", 4.0 / 3.0, 0.0 },
    { "1/2", 2.0, 0.0 },
    { "1/2.", 3.0, 0.0 },
    { "1/1T", 8.0 / 3.0, 0.0 },
    { "1/1", 4.0, 0.0 },
    { "1/1.", 6.0, 0.0 },
    { "1 Takt", 0.0, 1.0 },
    { "2 Takte", 0.0, 2.0 },
    { "4 Takte", 0.0, 4.0 },
    { "8 Takte", 0.0, 8.0 },
    { "16 Takte", 0.0, 16.0 },
};

// Where the tempo and the time signature come from. The own tempo comes with a host that gives
// a time signature but no tempo, which is when the tempo parameter and the host's bars meet.
struct TempoCase
{
    const char* name;
    double hostBpm; // 0: the host gives no tempo
    float tempoParameter;
    int numerator, denominator;
    const char* tempoText; // how the display's header names the tempo in use
};

void PrintTo (const TempoCase& tempo, std::ostream* os)
{
    *os << tempo.name;
}

constexpr double sampleRate = 8000.0;

// A voice steps its progress by 1 / (rate × seconds) in single precision. The top therefore
// comes on the first whole sample at or past the length, up to one sample late, and over a long
// riser the rounded sum drifts further: 68 samples (0.07 %) for the 12.8 s of "16 Takte" at
// 225 BPM, the longest case here. A tenth of a percent plus one sample covers that and still
// fails a row that is 2 % off (4 samples of the 213 of "1/16T" at 375 BPM).
double toleranceInSamples (double expectedSamples)
{
    return 1.0 + 0.001 * expectedSamples;
}

// Renders from a queued note-on and returns after how many samples the shown voice first
// reads the top (1 while holding, 3 once it releases there): whole blocks up to fastUntil,
// then one sample at a time so the count is exact; -1 if it is not there by limit.
int samplesToTheTop (ProcessorHarness& host, int fastUntil, int limit)
{
    const auto atTop = [&host] { return host.processor.displayProgress.load() >= 1.0f; };
    auto rendered = 0;

    while (rendered < fastUntil)
    {
        const auto n = std::min (host.blockSize, fastUntil - rendered);
        host.processBlock (n);
        rendered += n;

        // Too early; the count is only an upper bound then, which is enough to fail.
        if (atTop())
            return rendered;
    }

    while (rendered < limit)
    {
        host.processBlock (1);
        ++rendered;

        if (atTop())
            return rendered;
    }

    return -1;
}

// The duration as the header words it: whole milliseconds below a second, else seconds with
// two decimals, German decimal comma.
juce::String durationText (double seconds)
{
    if (seconds < 1.0)
        return juce::String (std::lround (seconds * 1000.0)) + " ms";

    const auto hundredths = std::lround (seconds * 100.0);
    return juce::String (hundredths / 100) + "," + juce::String (hundredths % 100).paddedLeft ('0', 2) + " s";
}

// Renders as the software renderer does and notes every glyph with its font and position, so
// that a test reads the texts a component really paints.
class GlyphRecorder final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        glyphs.push_back ({ getFont(), glyphNumber, transform.getTranslationX(), transform.getTranslationY() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    struct Glyph
    {
        juce::Font font;
        int number;
        float x, y;
    };

    std::vector<Glyph> glyphs;
};

// The texts of one paint of the display, one per run of glyphs on one baseline in one font.
// JUCE paints no glyph for a space, so the texts come without spaces.
juce::StringArray paintedTexts (RiserDisplay& display)
{
    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    GlyphRecorder recorder (image);

    {
        juce::Graphics g (recorder);
        display.paint (g);
    }

    static const auto candidates = juce::String::fromUTF8 ("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                           ".,:;=+-/()%#&·×→−äöüÄÖÜß");

    const auto decode = [] (const juce::Font& font, const std::vector<int>& numbers) {
        juce::Array<int> candidateNumbers;
        juce::Array<float> offsets;
        font.getGlyphPositions (candidates, candidateNumbers, offsets);

        juce::String text;

        for (const auto number : numbers)
        {
            const auto index = candidateNumbers.indexOf (number);
            text << (index >= 0 ? candidates[index] : (juce::juce_wchar) '?');
        }

        return text;
    };

    juce::StringArray texts;
    std::vector<int> run;

    for (size_t i = 0; i < recorder.glyphs.size(); ++i)
    {
        const auto& glyph = recorder.glyphs[i];
        run.push_back (glyph.number);

        const auto runGoesOn = i + 1 < recorder.glyphs.size()
                               && recorder.glyphs[i + 1].font == glyph.font
                               && recorder.glyphs[i + 1].y == glyph.y
                               && recorder.glyphs[i + 1].x > glyph.x;

        if (! runGoesOn)
        {
            texts.add (decode (glyph.font, run));
            run.clear();
        }
    }

    return texts;
}

//==============================================================================
class RiserLengthTable : public ::testing::TestWithParam<TempoCase>
{
};

TEST_P (RiserLengthTable, EveryRowReachesTheTopOnTimeAndShowsItsDuration)
{
    const auto& tempo = GetParam();
    const auto bpm = tempo.hostBpm > 0.0 ? tempo.hostBpm : (double) tempo.tempoParameter;
    const auto quartersPerBar = tempo.numerator * 4.0 / tempo.denominator;

    for (size_t index = 0; index < std::size (listedLengths); ++index)
    {
        const auto& length = listedLengths[index];
        SCOPED_TRACE (testing::Message() << '"' << length.name << "\" (row " << index << ")");

        const auto quarters = length.bars > 0.0 ? length.bars * quartersPerBar : length.quarters;
        const auto seconds = quarters * 60.0 / bpm;

        // One channel and big blocks: this measures time, not sound, so keep it cheap.
        ProcessorHarness host (sampleRate, 2048, 1);

        if (tempo.hostBpm > 0.0)
        {
            host.playHead.setTempo (tempo.hostBpm, tempo.numerator, tempo.denominator);
        }
        else
        {
            juce::AudioPlayHead::PositionInfo position;
            position.setTimeSignature (juce::AudioPlayHead::TimeSignature { tempo.numerator, tempo.denominator });
            host.playHead.position = position;
        }

        host.setParameter (Ids::tempo, tempo.tempoParameter);
        host.setParameter (Ids::length, (float) index);
        host.setParameter (Ids::play, 1.0f);      // Einmalig
        host.setParameter (Ids::direction, 0.0f); // Hoch

        RiserDisplay display { host.processor };
        display.setBounds (0, 0, 948, 184);

        const auto expectedSamples = seconds * sampleRate;
        const auto tolerance = toleranceInSamples (expectedSamples);

        host.noteOn (60);
        const auto reached = samplesToTheTop (host,
                                              std::max (0, (int) std::floor (expectedSamples - tolerance) - 1),
                                              (int) std::ceil (expectedSamples + tolerance) + 1);
        EXPECT_NEAR (reached, expectedSamples, tolerance)
            << "samples at " << sampleRate << " Hz for " << seconds << " s (-1: not at the top by then)";

        display.timerCallback();
        const auto texts = paintedTexts (display);
        const auto header = std::find_if (texts.begin(), texts.end(), [] (const auto& text) { return text.contains ("BPM"); });
        ASSERT_NE (header, texts.end()) << "all painted texts: " << texts.joinIntoString (" | ");

        const auto expected = juce::String (length.name) + " = " + durationText (seconds)
                              + juce::String::fromUTF8 ("  ·  ") + juce::String::fromUTF8 (tempo.tempoText);
        EXPECT_EQ (*header, expected.removeCharacters (" ")) << "all painted texts: " << texts.joinIntoString (" | ");
    }
}

// 375 and 225 BPM keep the longest row under 13 s of rendering, and put no row on half a
// millisecond or half a hundredth of a second, where rounding the text would be a matter of
// convention. 3/4 and 6/8 both have three quarters to the bar, reached by different fractions.
INSTANTIATE_TEST_SUITE_P (
    RiserLength,
    RiserLengthTable,
    ::testing::Values (TempoCase { "HostTempoIn3_4", 375.0, 120.0f, 3, 4, "375,0 BPM aus der DAW" },
                       TempoCase { "HostTempoIn6_8", 375.0, 120.0f, 6, 8, "375,0 BPM aus der DAW" },
                       TempoCase { "OwnTempoIn3_4", 0.0, 225.0f, 3, 4, "225,0 BPM (eigenes Tempo)" },
                       TempoCase { "OwnTempoIn6_8", 0.0, 225.0f, 6, 8, "225,0 BPM (eigenes Tempo)" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
