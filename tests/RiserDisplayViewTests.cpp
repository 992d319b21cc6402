#include "RiserDisplayTestSupport.h"

#include "editor/RiserDisplayParts.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

//==============================================================================
TEST (RiserDisplayTexts, DurationsAndNoteNames)
{
    const std::pair<double, const char*> durations[] = {
        { 0.01875, "19 ms" },
        { 0.0123, "12 ms" },
        { 0.5, "500 ms" },
        { 0.9996, "1000 ms" },
        { 1.0, "1,00 s" },
        { 1.5, "1,50 s" },
        { 2.0, "2,00 s" },
        { 192.0, "192,00 s" },
    };

    for (const auto& [seconds, text] : durations)
        EXPECT_EQ (formatDuration (seconds), text) << seconds;

    const std::pair<float, const char*> notes[] = {
        { 60.0f, "C4" },
        { 61.0f, "C#4" },
        { 59.0f, "B3" },
        { 59.6f, "C4" },
        { 60.4f, "C4" },
        { 0.0f, "C-1" },
        { -0.4f, "C-1" },
        { 127.0f, "G9" },
        { 127.6f, "" },
        { 128.0f, "" },
        { -1.0f, "" },
        { -12.0f, "" },
    };

    for (const auto& [note, text] : notes)
        EXPECT_EQ (displayNoteName (note), text) << note;
}

TEST (RiserDisplayTexts, HeaderInterval)
{
    struct Case
    {
        float start, target;
        bool upAndBack, fixedTarget;
        const char* text;
    };

    const Case cases[] = {
        { 48.0f, 72.0f, false, false, "C3  →  C5   (+2 Okt)" },
        { 60.0f, 72.0f, false, true, "C4  →  C5   (+12 HT)" },
        { 60.0f, 72.0f, false, false, "C4  →  C5   (+1 Okt)" },
        { 72.0f, 48.0f, false, false, "C5  →  C3   (−2 Okt)" },
        { 60.0f, 53.0f, false, true, "C4  →  F3   (−7 HT)" },
        { 60.0f, 67.0f, false, false, "C4  →  G4   (+7 HT)" },
        { 60.0f, 72.6f, false, false, "C4  →  C#5   (+13 HT)" },
        { 60.0f, 72.4f, false, false, "C4  →  C5   (+1 Okt)" },
        { 60.0f, 60.0f, false, true, "C4  →  C4   (+0 HT)" },
        { 48.0f, 72.0f, true, false, "C3  →  C5  →  C3   (+2 Okt)" },
        { 120.0f, 144.0f, false, false, "C9  →     (+2 Okt)" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (intervalHeaderText (c.start, c.target, c.upAndBack, c.fixedTarget), utf8 (c.text)) << c.text;
}

TEST (RiserDisplayTexts, HeaderLength)
{
    EXPECT_EQ (lengthHeaderText (16.0f, 2.0, 120.0f, false), utf8 ("1 Takt = 2,00 s  ·  120,0 BPM (eigenes Tempo)"));
    EXPECT_EQ (lengthHeaderText (0.0f, 0.01875, 400.0f, true), utf8 ("1/32 = 19 ms  ·  400,0 BPM aus der DAW"));
    EXPECT_EQ (lengthHeaderText (25.0f, 192.0, 128.5f, true), utf8 ("16 Takte = 192,00 s  ·  128,5 BPM aus der DAW"));
    EXPECT_EQ (lengthHeaderText (-3.0f, 0.5, 60.0f, false), utf8 ("1/32 = 500 ms  ·  60,0 BPM (eigenes Tempo)"));
    EXPECT_EQ (lengthHeaderText (15.6f, 2.0, 120.0f, false), utf8 ("1 Takt = 2,00 s  ·  120,0 BPM (eigenes Tempo)"));
    EXPECT_EQ (lengthHeaderText (16.4f, 2.0, 120.0f, false), utf8 ("1 Takt = 2,00 s  ·  120,0 BPM (eigenes Tempo)"));
}

//==============================================================================
TEST (RiserDisplayGrid, BeatsBarsAndLimits)
{
    const auto shares = [] (const juce::Array<GridLine>& lines) {
        std::vector<double> result;

        for (const auto& line : lines)
            result.push_back (line.share);

        return result;
    };

    // Up to 24 beats: every beat, bar starts marked.
    const auto eight = computeBeatGrid (8.0, 4.0);
    ASSERT_EQ (eight.size(), 7);

    for (int i = 0; i < eight.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (eight[i].share, (i + 1) / 8.0);
        EXPECT_EQ (eight[i].barStart, i == 3);
    }

    EXPECT_EQ (computeBeatGrid (24.0, 4.0).size(), 23);

    // Above 24 beats: bar starts only.
    const auto thirtyTwo = computeBeatGrid (32.0, 4.0);
    EXPECT_EQ (shares (thirtyTwo), (std::vector<double> { 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875 }));

    for (const auto& line : thirtyTwo)
        EXPECT_TRUE (line.barStart);

    // Just past 24 beats already: bar starts only.
    EXPECT_EQ (computeBeatGrid (24.5, 4.0).size(), 6);

    // 6/8 has three quarter notes to the bar.
    EXPECT_EQ (computeBeatGrid (30.0, 3.0).size(), 9);

    // 64 steps still draw, 65 draw nothing.
    EXPECT_EQ (computeBeatGrid (256.0, 4.0).size(), 63);
    EXPECT_TRUE (computeBeatGrid (260.0, 4.0).isEmpty());

    // One beat or less: no line at the start, none at the end.
    EXPECT_TRUE (computeBeatGrid (1.0, 4.0).isEmpty());
    EXPECT_TRUE (computeBeatGrid (0.125, 4.0).isEmpty());
    EXPECT_EQ (computeBeatGrid (1.5, 4.0).size(), 1);

    // A bar of no length (or less) gives no steps to count; none are drawn.
    for (const auto bar : { 0.0, -4.0, std::numeric_limits<double>::quiet_NaN() })
        EXPECT_TRUE (computeBeatGrid (32.0, bar).isEmpty()) << bar;

    // Rounding in the beat count (one bar at 79 BPM comes to 4 plus one step of the last bit)
    // draws no line on the right edge.
    EXPECT_EQ (computeBeatGrid (std::nextafter (8.0, 9.0), 4.0).size(), 7);

    // Bars that are no whole number of beats still mark their starts: in 1/5 the sixth bar
    // starts on beat 4, where 4 mod 0.8 comes to just under 0.8.
    const auto oneFifth = computeBeatGrid (4.5, 0.8);
    ASSERT_EQ (oneFifth.size(), 4);
    EXPECT_FALSE (oneFifth[2].barStart);
    EXPECT_TRUE (oneFifth[3].barStart);
}

//==============================================================================
TEST_F (RiserDisplayTest, PlotMappingAroundTheShownNotes)
{
    // Idle at first: the last start note 48 and the default two octaves up.
    auto plot = display.getPlotArea();
    EXPECT_EQ (plot.area, juce::Rectangle<float> (52.0f, 40.0f, 876.0f, 118.0f));
    EXPECT_FLOAT_EQ (plot.lowNote, 46.0f);
    EXPECT_FLOAT_EQ (plot.highNote, 74.0f);
    EXPECT_EQ (screenPointOf (0.0f, 0.0f), juce::Point<float> (52.0f, plot.area.getBottom() - 2.0f / 28.0f * 118.0f));
    EXPECT_EQ (screenPointOf (1.0f, 1.0f), juce::Point<float> (928.0f, plot.area.getY() + 2.0f / 28.0f * 118.0f));

    const auto roundTrip = display.screenToCurve (screenPointOf (0.3f, 0.7f), plot);
    EXPECT_NEAR (roundTrip.x, 0.3f, 1.0e-5f);
    EXPECT_NEAR (roundTrip.y, 0.7f, 1.0e-5f);
    EXPECT_EQ (display.screenToCurve ({ 0.0f, 0.0f }, plot), juce::Point<float> (0.0f, 1.0f));
    EXPECT_EQ (display.screenToCurve ({ 1000.0f, 184.0f }, plot), juce::Point<float> (1.0f, 0.0f));

    // Start equals target: an octave centred on the note plus the margin, a flat line.
    sound (60.0f, 60.0f, 0.2f);
    plot = display.getPlotArea();
    EXPECT_FLOAT_EQ (plot.lowNote, 52.0f);
    EXPECT_FLOAT_EQ (plot.highNote, 68.0f);
    EXPECT_FLOAT_EQ (screenPointOf (0.4f, 0.9f).y, plot.area.getCentreY());

    // A falling riser: the start at the top, the target at the bottom, v still 0 at the start.
    sound (72.0f, 48.0f, 0.2f);
    plot = display.getPlotArea();
    EXPECT_FLOAT_EQ (plot.lowNote, 46.0f);
    EXPECT_FLOAT_EQ (plot.highNote, 74.0f);
    EXPECT_LT (screenPointOf (0.0f, 0.0f).y, screenPointOf (1.0f, 1.0f).y);
    EXPECT_NEAR (display.screenToCurve (screenPointOf (0.5f, 0.25f), plot).y, 0.25f, 1.0e-5f);

    // Up and back: the rise takes the left half, times are doubled on the way back from the screen.
    sound (48.0f, 60.0f, 0.2f, true);
    plot = display.getPlotArea();
    EXPECT_FLOAT_EQ (plot.lowNote, 46.0f);
    EXPECT_FLOAT_EQ (plot.highNote, 62.0f);
    EXPECT_FLOAT_EQ (screenPointOf (1.0f, 1.0f).x, plot.area.getCentreX());
    EXPECT_FLOAT_EQ (display.screenToCurve ({ plot.area.getX() + plot.area.getWidth() / 4.0f, 100.0f }, plot).x, 0.5f);
    EXPECT_FLOAT_EQ (display.screenToCurve ({ plot.area.getRight(), 100.0f }, plot).x, 1.0f);

    // Eleven semitones still grow to an octave, half a semitone on each side.
    sound (60.0f, 71.0f, 0.2f);
    plot = display.getPlotArea();
    EXPECT_FLOAT_EQ (plot.lowNote, 57.5f);
    EXPECT_FLOAT_EQ (plot.highNote, 73.5f);

    // A voice at its very start already shows its own notes, not the settings'.
    sound (62.0f, 86.0f, 0.0f);
    plot = display.getPlotArea();
    EXPECT_FLOAT_EQ (plot.lowNote, 60.0f);
    EXPECT_FLOAT_EQ (plot.highNote, 88.0f);
}

TEST_F (RiserDisplayTest, IdleFollowsTheSettingsFromTheLastStartNote)
{
    sound (50.4f, 74.4f, 0.5f);
    EXPECT_FLOAT_EQ (display.getShownProgress(), 0.5f);

    silence();
    EXPECT_LT (display.getShownProgress(), 0.0f);
    auto plot = display.getPlotArea();
    EXPECT_FLOAT_EQ (plot.lowNote, 48.4f);
    EXPECT_FLOAT_EQ (plot.highNote, 76.0f); // rounded start 50 + 24, plus the margin

    setPlain (ParameterIds::octaves, 2.0f); // the third choice, "3 Okt"
    setPlain (ParameterIds::direction, 1.0f);
    display.timerCallback();
    plot = display.getPlotArea();
    EXPECT_FLOAT_EQ (plot.lowNote, 12.0f);
    EXPECT_FLOAT_EQ (plot.highNote, 52.4f);

    setPlain (ParameterIds::targetMode, 1.0f);
    setPlain (ParameterIds::target, 40.0f); // the target list starts at note 24
    display.timerCallback();
    plot = display.getPlotArea();
    EXPECT_FLOAT_EQ (plot.lowNote, 48.4f);
    EXPECT_FLOAT_EQ (plot.highNote, 66.0f);

    // Up and back counts upwards and plots over twice the time.
    setPlain (ParameterIds::targetMode, 0.0f);
    setPlain (ParameterIds::direction, 2.0f);
    display.timerCallback();
    EXPECT_FLOAT_EQ (display.getPlotArea().highNote, 88.0f);
    EXPECT_FLOAT_EQ (screenPointOf (1.0f, 1.0f).x, display.getPlotArea().area.getCentreX());
}

//==============================================================================
// Counts the display's repaint requests: JUCE hands every repaint to a component's cached image.
class RepaintCounter final : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return countOne(); }
    bool invalidate (const juce::Rectangle<int>&) override { return countOne(); }
    void releaseResources() override {}

    int count = 0;

private:
    bool countOne()
    {
        ++count;
        return false;
    }
};

class RiserDisplayRepaintTest : public RiserDisplayTest
{
protected:
    RiserDisplayRepaintTest()
    {
        auto owned = std::make_unique<RepaintCounter>();
        counter = owned.get();
        display.setVisible (true);
        display.setCachedComponentImage (owned.release());
    }

    ~RiserDisplayRepaintTest() override { display.setCachedComponentImage (nullptr); }

    int repaintsOfTick()
    {
        counter->count = 0;
        display.timerCallback();
        return counter->count;
    }

    RepaintCounter* counter = nullptr;
};

TEST_F (RiserDisplayRepaintTest, IdleTicksRepaintOnlyAfterAChange)
{
    // The fixture's first tick has repainted (-2 against -1); nothing has changed since.
    EXPECT_EQ (repaintsOfTick(), 0);
    EXPECT_EQ (repaintsOfTick(), 0);

    const std::pair<const char*, std::function<void()>> changes[] = {
        { "new drawn curve", [this] { processor.setDrawnCurve (makeCurve ({ { 0, 0, 0.3f }, { 1, 1, 0 } })); } },
        { "same curve again", [this] { processor.setDrawnCurve (processor.getDrawnCurve()); } },
        { "swell", [this] { setPlain (ParameterIds::swell, 0.2f); } },
        { "swirl", [this] { setPlain (ParameterIds::swirl, 0.9f); } },
        { "curve knob", [this] { setPlain (ParameterIds::curve, -0.5f); } },
        { "play mode", [this] { setPlain (ParameterIds::play, 0.0f); } },
        { "curve mode", [this] { setPlain (ParameterIds::curveMode, 1.0f); } },
        { "length", [this] { setPlain (ParameterIds::length, 18.0f); } },
        { "octaves", [this] { setPlain (ParameterIds::octaves, 4.0f); } },
        { "up and back", [this] { setPlain (ParameterIds::direction, 2.0f); } },
        { "fixed target", [this] { setPlain (ParameterIds::targetMode, 1.0f); } },
        { "tempo in use", [this] { processor.displayBpm = 98.0f; } },
        // Absurd tempos a host might report: they count, and saturate or read as 0 rather than
        // overflow in the conversion (the sanitized build checks the conversion itself).
        { "absurdly fast tempo", [this] { processor.displayBpm = 1.0e12f; } },
        { "absurdly slow tempo", [this] { processor.displayBpm = -1.0e12f; } },
        { "tempo not a number", [this] { processor.displayBpm = std::numeric_limits<float>::quiet_NaN(); } },
        { "tempo back to normal", [this] { processor.displayBpm = 120.0f; } },
    };

    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE (name);
        change();
        EXPECT_EQ (repaintsOfTick(), 1);
        EXPECT_EQ (repaintsOfTick(), 0);
    }

    // A knob that shapes nothing on the display leaves it alone.
    setPlain (ParameterIds::cutoff, 3000.0f);
    EXPECT_EQ (repaintsOfTick(), 0);
}

TEST_F (RiserDisplayRepaintTest, ModeSwitchRepaintsAtOnce)
{
    counter->count = 0;
    setPlain (ParameterIds::curveMode, 1.0f);
    EXPECT_GE (counter->count, 1);
}

TEST_F (RiserDisplayRepaintTest, EveryTickRepaintsWhileAVoiceSounds)
{
    // From the very start of the rise, where the progress is still 0.
    processor.displayProgress = 0.0f;

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (repaintsOfTick(), 1);

    processor.displayProgress = 0.25f;

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (repaintsOfTick(), 1);

    processor.displayProgress = 2.4f;
    EXPECT_EQ (repaintsOfTick(), 1);
    EXPECT_EQ (repaintsOfTick(), 1);

    // The voice ends: one repaint to remove the playhead, then quiet.
    processor.displayProgress = -1.0f;
    EXPECT_EQ (repaintsOfTick(), 1);
    EXPECT_EQ (repaintsOfTick(), 0);
}

TEST_F (RiserDisplayRepaintTest, HoverRepaintsOnlyWhenItsHandleChanges)
{
    setPlain (ParameterIds::curveMode, 1.0f);
    display.timerCallback();

    const auto firstPoint = screenPointOf (0.0f, 0.0f);
    const auto repaintsOfMove = [this] (juce::Point<float> position) {
        counter->count = 0;
        display.mouseMove (mouseEventOn (display, position, {}, 0));
        return counter->count;
    };

    EXPECT_EQ (repaintsOfMove (firstPoint), 1);
    EXPECT_EQ (repaintsOfMove (firstPoint.translated (2.0f, 0.0f)), 0); // the same handle
    EXPECT_EQ (repaintsOfMove (screenPointOf (0.8f, 0.1f)), 1);
    EXPECT_EQ (repaintsOfMove (screenPointOf (0.8f, 0.2f)), 0); // still none

    // Leaving the display forgets the hovered handle, so coming back onto it lights it again.
    EXPECT_EQ (repaintsOfMove (firstPoint), 1);
    counter->count = 0;
    display.mouseExit (mouseEventOn (display, firstPoint, {}, 0));
    EXPECT_EQ (counter->count, 1);
    EXPECT_EQ (repaintsOfMove (firstPoint), 1);
}

//==============================================================================
bool isNearWhite (juce::Colour c)
{
    return c.getRed() >= 250 && c.getGreen() >= 250 && c.getBlue() >= 250;
}

bool isGold (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() > 150 && c.getBlue() < 120;
}

// Centre of the pure white pixels in the plot's rows: only the playhead's core is that white.
std::optional<juce::Point<float>> whiteCentre (const juce::Image& image)
{
    juce::Point<float> sum;
    int count = 0;

    for (int y = 32; y < 162; ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (isNearWhite (image.getPixelAt (x, y)))
            {
                sum += { (float) x + 0.5f, (float) y + 0.5f };
                ++count;
            }
        }
    }

    if (count == 0)
        return {};

    return sum / (float) count;
}

int goldPixelsAround (const juce::Image& image, juce::Point<float> centre)
{
    int count = 0;

    for (auto y = (int) centre.y - 9; y <= (int) centre.y + 9; ++y)
        for (auto x = (int) centre.x - 9; x <= (int) centre.x + 9; ++x)
            count += isGold (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

TEST_F (RiserDisplayTest, PlayheadSitsWhereTheProgressSays)
{
    EXPECT_FALSE (whiteCentre (render()).has_value());

    struct Case
    {
        float progress;
        bool upAndBack, returning;
        float share; // of the plot's width
    };

    const Case cases[] = {
        { 0.0f, false, false, 0.0f },
        { 0.5f, false, false, 0.5f },
        { 1.0f, false, false, 1.0f },
        { 0.5f, true, false, 0.25f },
        { 0.3f, true, true, 0.85f },
        { 1.7f, false, false, 1.0f },
    };

    const auto settings = processor.readRiserSettings();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.share);
        sound (48.0f, 72.0f, c.progress, c.upAndBack, c.returning);

        const auto plot = display.getPlotArea();
        const auto folded = ! c.upAndBack ? c.share : (c.share < 0.5f ? 2.0f * c.share : 2.0f * (1.0f - c.share));
        const juce::Point<float> expected { plot.area.getX() + c.share * plot.area.getWidth(),
                                            screenPointOf (0.0f, evaluateCurve (folded, settings)).y };

        const auto centre = whiteCentre (render());
        ASSERT_TRUE (centre.has_value());
        EXPECT_NEAR (centre->x, expected.x, 1.0f);
        EXPECT_NEAR (centre->y, expected.y, 1.0f);
    }
}

TEST_F (RiserDisplayTest, ReleasingPlayheadIsDimmer)
{
    // Off the curve, inside the glow: dark when idle, lit by the playhead, half as much in the release.
    const auto settings = processor.readRiserSettings();
    const auto probe = screenPointOf (0.5f, evaluateCurve (0.5f, settings)).translated (0.0f, -12.0f).toInt();
    const auto brightnessAtProbe = [&] { return render().getPixelAt (probe.x, probe.y).getBrightness(); };

    const auto idle = brightnessAtProbe();
    sound (48.0f, 72.0f, 0.5f);
    const auto rising = brightnessAtProbe();
    sound (48.0f, 72.0f, 2.5f);
    const auto releasing = brightnessAtProbe();

    EXPECT_FALSE (whiteCentre (render()).has_value());
    EXPECT_GT (releasing, idle + 0.1f);
    EXPECT_GT (rising, releasing + 0.1f);
}

TEST_F (RiserDisplayTest, HandlesOnlyInDrawingMode)
{
    processor.setDrawnCurve (makeCurve ({ { 0, 0, 0 }, { 0.5f, 0.2f, 0 }, { 1, 1, 0 } }));
    sound (48.0f, 72.0f, 0.9f);

    const auto interiorPoint = screenPointOf (0.5f, 0.2f);
    EXPECT_EQ (goldPixelsAround (render(), interiorPoint), 0);

    setPlain (ParameterIds::curveMode, 1.0f);
    const auto drawing = render();
    EXPECT_GT (goldPixelsAround (drawing, interiorPoint), 20);
    EXPECT_TRUE (isNearWhite (drawing.getPixelAt ((int) interiorPoint.x, (int) interiorPoint.y)));

    // No interval, nothing to draw: no handles even in drawing mode.
    sound (60.0f, 60.0f, 0.9f);
    EXPECT_EQ (goldPixelsAround (render(), screenPointOf (0.5f, 0.2f)), 0);
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// The processor never stores a time signature part below 1; were one there, the grid would
// draw it as 1 rather than divide by it or step by zero.
TEST_F (RiserDisplayTest, TimeSignatureBelowOneDrawsAsOne)
{
    setPlain (ParameterIds::length, 15.0f); // "1/1.": six quarter notes, whatever the bar
    display.timerCallback();

    const auto renderIn = [this] (int numerator, int denominator) {
        processor.timeSigNumerator = numerator;
        processor.timeSigDenominator = denominator;
        return render();
    };

    // The bar shows: a bar of one quarter note marks every beat, one of four only the fifth.
    EXPECT_FALSE (sameImage (renderIn (1, 4), renderIn (4, 4)));

    const std::pair<std::array<int, 2>, std::array<int, 2>> cases[] = {
        { { 0, 4 }, { 1, 4 } },
        { { 1, 0 }, { 1, 1 } },
        { { -3, -2 }, { 1, 1 } },
    };

    for (const auto& [below, one] : cases)
        EXPECT_TRUE (sameImage (renderIn (below[0], below[1]), renderIn (one[0], one[1]))) << below[0] << "/" << below[1];
}
} // namespace
