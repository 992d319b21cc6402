/*
 * Checks the parameters TolvaquenProcessor declares in its parameterState: ids, names, default
 * texts and order, choice lists, ranges and skews, value texts both ways, and the RiserSettings
 * snapshot that readRiserSettings builds from the current values. Tests run on the ParameterTest
 * fixture, which gives each test a fresh processor. Its helpers take plain values and turn them
 * into the 0..1 values the parameters take. The last test writes raw values straight into the
 * state to show how the snapshot reads them, and puts each value back afterwards.
 */
#include "engine/ParameterIds.h"
#include "engine/TolvaquenProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The literals hold UTF-8 bytes such as ß and ä, and juce::String reads a plain const char* as
// ASCII, so German texts are compared only after this conversion.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// One row of the expected declaration list, with its texts in UTF-8.
struct ParameterRow
{
    const char* id;
    const char* name;
    const char* defaultText;
};

// Declaration order is the order hosts list the parameters in.
const ParameterRow parameterTable[] = {
    { "noise", "Rauschen", "Weiß" },
    { "play", "Spiel", "Einmalig" },
    { "filter", "Filter", "Tiefpass" },
    { "length", "Länge", "1 Takt" },
    { "tempo", "Tempo ohne DAW", "120.0 BPM" },
    { "targetMode", "Ziel", "Oktaven" },
    { "direction", "Richtung", "Hoch" },
    { "octaves", "Oktaven", "2 Okt" },
    { "target", "Zielton", "C6" },
    { "tone", "Ton", "55 %" },
    { "rough", "Rauheit", "30 %" },
    { "cutoff", "Cutoff", "900 Hz" },
    { "resonance", "Resonanz", "25 %" },
    { "tracking", "Mitlauf", "100 %" },
    { "curve", "Kurve", "Spät 30 %" },
    { "curveMode", "Kurvenart", "Regler" },
    { "swell", "Anschwellen", "70 %" },
    { "swirl", "Wirbel", "20 %" },
    { "width", "Breite", "60 %" },
    { "release", "Ausklang", "400 ms" },
    { "hall", "Hall", "30 %" },
    { "gain", "Lautstärke", "0.0 dB" },
};

class ParameterTest : public ::testing::Test
{
protected:
    // Looks the parameter up by id in the processor's parameterState.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameterState.getParameter (id); }

    // Converts the plain value to 0..1 first, as a host would pass it; the 1024-character limit
    // never cuts these texts.
    juce::String textFor (const char* id, float plainValue)
    {
        auto& p = parameter (id);
        return p.getText (p.convertTo0to1 (plainValue), 1024);
    }

    // Sets the value through the host path; readRiserSettings called afterwards sees the new
    // value.
    void setPlain (const char* id, float plainValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    // Constructed anew for each test, so changes to ranges or values never reach another test.
    TolvaquenProcessor processor;
};
} // namespace

TEST_F (ParameterTest, DeclaresTheTwentyTwoParametersInOrderWithNamesAndDefaultTexts)
{
    const auto& parameters = processor.getParameters();
    // Stops here on a count mismatch, so the loop below never indexes past the table.
    ASSERT_EQ (parameters.size(), (int) std::size (parameterTable));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& row = parameterTable[i];
        // Every parameter must be a ranged parameter for the id, text and range checks to apply.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), utf8 (row.name));
        EXPECT_EQ (p->getCurrentValueAsText(), utf8 (row.defaultText)) << row.id;
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
    }
}

TEST_F (ParameterTest, ChoiceListsHoldTheirTexts)
{
    EXPECT_EQ (parameter (ParameterIds::noise).getAllValueStrings().joinIntoString (","), utf8 ("Weiß,Rosa,Braun,Blau,Violett,Grau,Samt"));
    // Only index 2 is checked here, the text with the ampersand and umlaut.
    EXPECT_EQ (parameter (ParameterIds::direction).getAllValueStrings()[2], utf8 ("Hoch & zurück"));
    EXPECT_EQ (parameter (ParameterIds::octaves).getAllValueStrings().joinIntoString (","), "1 Okt,2 Okt,3 Okt,4 Okt,5 Okt,6 Okt");

    const auto lengths = parameter (ParameterIds::length).getAllValueStrings();
    // 21 note lengths; index 13 is the triplet whole note.
    ASSERT_EQ (lengths.size(), 21);
    EXPECT_EQ (lengths[0], "1/32");
    EXPECT_EQ (lengths[13], "1/1T");
    EXPECT_EQ (lengths[20], "16 Takte");

    const auto targets = parameter (ParameterIds::target).getAllValueStrings();
    // C1 to C8 in semitones is 7 x 12 + 1 = 85 entries, so C4 sits at 3 x 12 = 36 and C#4 at 37.
    ASSERT_EQ (targets.size(), 85);
    EXPECT_EQ (targets[0], "C1");
    EXPECT_EQ (targets[36], "C4");
    EXPECT_EQ (targets[37], "C#4");
    EXPECT_EQ (targets[84], "C8");
}

TEST_F (ParameterTest, RangesStepsAndSkews)
{
    const auto& cutoff = parameter (ParameterIds::cutoff).getNormalisableRange();
    // The skew puts the midpoint at about 1000 Hz: 20 + 19980 x 0.5^(1 / 0.2299) gives about 1000.
    EXPECT_NEAR (cutoff.convertFrom0to1 (0.5f), 1000.0f, 1.0f);
    EXPECT_NEAR (cutoff.skew, 0.2299f, 0.0001f);
    EXPECT_EQ (cutoff.interval, 1.0f);

    const auto& release = parameter (ParameterIds::release).getNormalisableRange();
    // Likewise, 0.01 + 5.99 x 0.5^(1 / 0.2769) gives about 0.5 s.
    EXPECT_NEAR (release.convertFrom0to1 (0.5f), 0.5f, 0.001f);
    EXPECT_NEAR (release.skew, 0.2769f, 0.0001f);

    namespace id = ParameterIds;

    const struct
    {
        const char* id;
        float start, end, interval;
    } ranges[] = {
        { id::tempo, 40.0f, 240.0f, 0.1f },
        { id::tone, 0.0f, 1.0f, 0.001f },
        { id::rough, 0.0f, 1.0f, 0.001f },
        { id::cutoff, 20.0f, 20000.0f, 1.0f },
        { id::resonance, 0.0f, 1.0f, 0.001f },
        { id::tracking, 0.0f, 2.0f, 0.001f },
        { id::curve, -1.0f, 1.0f, 0.001f },
        { id::swell, 0.0f, 1.0f, 0.001f },
        { id::swirl, 0.0f, 1.0f, 0.001f },
        { id::width, 0.0f, 1.0f, 0.001f },
        { id::release, 0.01f, 6.0f, 0.001f },
        { id::hall, 0.0f, 1.0f, 0.001f },
        { id::gain, -24.0f, 6.0f, 0.1f },
    };

    // Start, end and interval are compared exactly as floats.
    for (const auto& row : ranges)
    {
        const auto& range = parameter (row.id).getNormalisableRange();
        EXPECT_EQ (range.start, row.start) << row.id;
        EXPECT_EQ (range.end, row.end) << row.id;
        EXPECT_EQ (range.interval, row.interval) << row.id;
    }
}

TEST_F (ParameterTest, ValueTexts)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };

    // The cases cover the switch points. Cutoff shows Hz below 1000 and kHz with one decimal from
    // there on, release shows ms below 1 s and seconds with two decimals, and curve reads Gerade
    // near 0 and Früh or Spät with a percent on either side.
    const Case cases[] = {
        { "tone", 0.55f, "55 %" },
        { "tone", 0.0f, "0 %" },
        { "tracking", 2.0f, "200 %" },
        { "tone", 0.125f, "12 %" },
        { "tone", 0.375f, "38 %" },
        { "tempo", 40.0f, "40.0 BPM" },
        { "tempo", 240.0f, "240.0 BPM" },
        { "cutoff", 20.0f, "20 Hz" },
        { "cutoff", 999.0f, "999 Hz" },
        { "cutoff", 1000.0f, "1.0 kHz" },
        { "cutoff", 20000.0f, "20.0 kHz" },
        { "curve", 0.0f, "Gerade" },
        { "curve", -0.3f, "Früh 30 %" },
        { "curve", 1.0f, "Spät 100 %" },
        { "curve", -1.0f, "Früh 100 %" },
        { "curve", 0.049f, "Gerade" },
        { "curve", -0.051f, "Früh 5 %" },
        { "curve", 0.057f, "Spät 6 %" },
        { "release", 0.01f, "10 ms" },
        { "release", 0.999f, "999 ms" },
        { "release", 1.0f, "1.00 s" },
        { "release", 6.0f, "6.00 s" },
        { "gain", -0.1f, "-0.1 dB" },
        { "gain", -24.0f, "-24.0 dB" },
        { "gain", 6.0f, "6.0 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textFor (c.id, c.value), utf8 (c.text)) << c.id << " at " << c.value;

    // Values off the parameters' grids: the curve and release thresholds themselves, and
    // fractions that tell rounding from cutting or raising. The parameter hands its text function
    // only values of its grid, and in single precision that grid misses 0.05 on both sides (it
    // gives 0.0500001 and -0.0499999) and lands just above 1 s; a range that starts at the value
    // hands it over exactly.
    const Case offGrid[] = {
        { "curve", 0.05f, "Spät 5 %" },
        { "curve", -0.05f, "Früh 5 %" },
        { "curve", 0.0499999f, "Gerade" },
        { "curve", -0.0499999f, "Gerade" },
        { "release", 1.0f, "1.00 s" },
        { "release", 0.0106f, "11 ms" },
        { "release", 0.0104f, "10 ms" },
        { "cutoff", 999.5f, "1000 Hz" },
        { "cutoff", 500.4f, "500 Hz" },
    };

    // Each case swaps in a range that starts at the value and has no interval. Normalised 0 then
    // hands getText exactly that value, so 0.0106 s must round to 11 ms and 999.5 Hz to 1000 Hz,
    // still in Hz.
    for (const auto& c : offGrid)
    {
        auto& p = parameter (c.id);
        // Changes this test's processor only, which the fixture builds anew for the next test.
        dynamic_cast<juce::AudioParameterFloat&> (p).range = { c.value, c.value + 1.0f };
        EXPECT_EQ (p.getText (0.0f, 1024), utf8 (c.text)) << c.id << " at " << c.value;
    }
}

TEST_F (ParameterTest, TextsAreNeverShortened)
{
    auto& curve = parameter (ParameterIds::curve);
    // A limit of 4 characters still returns the whole text.
    EXPECT_EQ (curve.getText (curve.convertTo0to1 (0.3f), 4), utf8 ("Spät 30 %"));
}

TEST_F (ParameterTest, TypedTextIsReadInTheParametersOwnUnit)
{
    auto& cutoff = parameter (ParameterIds::cutoff);
    // The kHz suffix is not applied: 1.5 is read as Hz, which lies below the range's start, so the
    // value lands on 20.
    EXPECT_EQ (cutoff.convertFrom0to1 (cutoff.getValueForText ("1.5 kHz")), 20.0f);

    auto& curve = parameter (ParameterIds::curve);
    EXPECT_EQ (curve.convertFrom0to1 (curve.getValueForText ("Gerade")), 0.0f);
}

TEST_F (ParameterTest, NewInstanceSettingsSnapshot)
{
    // Snapshot of a freshly built processor, so every field holds its parameter's default.
    const auto s = processor.readRiserSettings();

    EXPECT_EQ (s.noise, 0);
    EXPECT_EQ (s.filter, 0);
    EXPECT_EQ (s.play, 1);
    EXPECT_FALSE (s.targetMode);
    EXPECT_EQ (s.direction, 0);
    EXPECT_EQ (s.octaves, 2);
    // The default target C6 is choice index 60 of the list that starts at C1, and 60 + 24 gives
    // note 84.
    EXPECT_EQ (s.targetNote, 84);
    EXPECT_FLOAT_EQ (s.tone, 0.55f);
    EXPECT_FLOAT_EQ (s.rough, 0.3f);
    EXPECT_FLOAT_EQ (s.cutoff, 900.0f);
    EXPECT_FLOAT_EQ (s.resonance, 0.25f);
    EXPECT_FLOAT_EQ (s.tracking, 1.0f);
    EXPECT_FLOAT_EQ (s.curve, 0.3f);
    EXPECT_FALSE (s.curveMode);
    EXPECT_FLOAT_EQ (s.swell, 0.7f);
    EXPECT_FLOAT_EQ (s.swirl, 0.2f);
    EXPECT_FLOAT_EQ (s.width, 0.6f);
    EXPECT_FLOAT_EQ (s.release, 0.4f);
    EXPECT_EQ (curveToString (s.drawnCurve), curveToString (DrawnCurve {}));
}

TEST_F (ParameterTest, SettingsSnapshotAtTheEndsOfTheChoiceLists)
{
    setPlain (ParameterIds::noise, 6.0f);
    // Octave index 0 reads as 1 octave and target index 0 as note 24; below, index 5 reads as 6
    // and index 84 as note 108.
    setPlain (ParameterIds::octaves, 0.0f);
    setPlain (ParameterIds::target, 0.0f);
    setPlain (ParameterIds::direction, 2.0f);
    setPlain (ParameterIds::play, 0.0f);
    setPlain (ParameterIds::curveMode, 1.0f);

    auto s = processor.readRiserSettings();
    EXPECT_EQ (s.noise, 6);
    EXPECT_EQ (s.octaves, 1);
    EXPECT_EQ (s.targetNote, 24);
    EXPECT_EQ (s.direction, 2);
    EXPECT_EQ (s.play, 0);
    EXPECT_TRUE (s.curveMode);

    setPlain (ParameterIds::octaves, 5.0f);
    setPlain (ParameterIds::target, 84.0f);
    s = processor.readRiserSettings();
    EXPECT_EQ (s.octaves, 6);
    EXPECT_EQ (s.targetNote, 108);
}

TEST_F (ParameterTest, SettingsSnapshotReadsRawValuesAsWholeIndicesInRange)
{
    // A choice parameter only ever holds whole indices; written straight into the raw values,
    // fractions and strays show how the snapshot reads them: colour, filter and direction cut
    // toward zero and kept in their lists, the flags above one half, octaves and target rounded
    // and not limited.
    struct Case
    {
        const char* id;
        float raw;
        // Picks the snapshot field to compare; the capture-less lambdas below convert to this
        // pointer.
        int (*field) (const RiserSettings&);
        int expected;
    };

    const auto noise = [] (const RiserSettings& s) { return s.noise; };
    const auto filter = [] (const RiserSettings& s) { return s.filter; };
    const auto direction = [] (const RiserSettings& s) { return s.direction; };
    const auto play = [] (const RiserSettings& s) { return s.play; };
    const auto targetMode = [] (const RiserSettings& s) { return (int) s.targetMode; };
    const auto curveMode = [] (const RiserSettings& s) { return (int) s.curveMode; };
    const auto octaves = [] (const RiserSettings& s) { return s.octaves; };
    const auto targetNote = [] (const RiserSettings& s) { return s.targetNote; };

    // Worked readings: noise 7.5 cuts to 7 and is held at the last index, 6. Octaves 1.6 rounds to
    // 2 and reads as 3 octaves. Target 60.6 rounds to 61 and reads as note 85. A flag at exactly
    // 0.5 stays off.
    const Case cases[] = {
        { "noise", 5.6f, noise, 5 },
        { "noise", 7.5f, noise, 6 },
        { "noise", -0.7f, noise, 0 },
        { "noise", -1.5f, noise, 0 },
        { "filter", 1.6f, filter, 1 },
        { "filter", 3.0f, filter, 2 },
        { "filter", -2.0f, filter, 0 },
        { "direction", 1.7f, direction, 1 },
        { "direction", 2.9f, direction, 2 },
        { "direction", -1.0f, direction, 0 },
        { "play", 0.5f, play, 0 },
        { "play", 0.51f, play, 1 },
        { "targetMode", 0.5f, targetMode, 0 },
        { "targetMode", 0.51f, targetMode, 1 },
        { "curveMode", 0.5f, curveMode, 0 },
        { "curveMode", 0.51f, curveMode, 1 },
        { "octaves", 1.6f, octaves, 3 },
        { "octaves", 1.4f, octaves, 2 },
        { "octaves", 7.0f, octaves, 8 },
        { "target", 60.6f, targetNote, 85 },
        { "target", 60.4f, targetNote, 84 },
        { "target", 100.0f, targetNote, 124 },
    };

    for (const auto& c : cases)
    {
        // Writing the raw atomic value bypasses the parameter's range and snapping, which lets
        // fractions and out-of-range values reach the snapshot.
        auto& raw = *processor.parameterState.getRawParameterValue (c.id);
        const auto before = raw.load();
        raw = c.raw;
        EXPECT_EQ (c.field (processor.readRiserSettings()), c.expected) << c.id << " at " << c.raw;
        // Restores the default, so the next case reads the other fields from a clean state.
        raw = before;
    }
}
