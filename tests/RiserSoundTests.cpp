#include "AudioAnalysis.h"
#include "ProcessorHarness.h"

#include "engine/ParameterIds.h"

#include <gtest/gtest.h>


namespace
{
namespace Ids = ParameterIds;

constexpr int hold = 0, oneShot = 1;
constexpr int up = 0, down = 1;

// Settings under which the voice passes its noise through almost untouched: no comb, the
// smoothing as the one linear colouring, the filter wide open, no swell, swirl or reverb, and
// the output stage kept nearly linear.
void setPlainNoise (ProcessorHarness& host, int colour)
{
    host.setParameter (Ids::noise, (float) colour);
    host.setParameter (Ids::tone, 0.0f);
    host.setParameter (Ids::rough, 0.0f);
    host.setParameter (Ids::cutoff, 20000.0f);
    host.setParameter (Ids::tracking, 0.0f);
    host.setParameter (Ids::resonance, 0.0f);
    host.setParameter (Ids::swell, 0.0f);
    host.setParameter (Ids::swirl, 0.0f);
    host.setParameter (Ids::width, 0.0f);
    host.setParameter (Ids::hall, 0.0f);
    host.setParameter (Ids::gain, -24.0f);
    host.setParameter (Ids::play, (float) hold);
}

// Rendered with the key held, after the reverb's own parameter ramp has settled.
juce::AudioBuffer<float> renderHeldNote (ProcessorHarness& host, int note, double skipSeconds, double seconds)
{
    host.render (0.05);
    host.noteOn (note);
    host.render (skipSeconds);
    return host.render (seconds);
}

//==============================================================================
// Octave-band slopes of each colour, relative to white noise rendered the same way, so that
// the chain's own linear colouring cancels out. Nominal slopes: pink -3, brown -6, blue +3,
// violet +6 dB per octave; brown flattens towards its leaky integrator's corner (about 150 Hz)
// and the differences bend near Nyquist, hence ranges. Grey is brown below and violet above.
// Velvet is flat like white but sparse, which its kurtosis shows.
struct ColourCase
{
    int colour;
    const char* name;
    float lowMin, lowMax;   // 250 Hz to 2 kHz
    float highMin, highMax; // 4 kHz to 16 kHz
};

TEST (RiserSound, SevenNoiseColoursTellApartBySpectralSlope)
{
    const ColourCase cases[] = {
        { 0, "white", -0.5f, 0.5f, -0.5f, 0.5f },
        { 1, "pink", -3.5f, -2.5f, -3.5f, -2.5f },
        { 2, "brown", -6.5f, -4.5f, -6.5f, -4.5f },
        { 3, "blue", 2.0f, 3.5f, 1.5f, 3.5f },
        { 4, "violet", 4.5f, 6.5f, 4.0f, 6.5f },
        { 5, "grey", -6.0f, -3.5f, 1.5f, 4.0f },
        { 6, "velvet", -0.5f, 0.5f, -0.5f, 0.5f },
    };

    struct Measured
    {
        double low, high, kurtosis;
    };

    const auto measure = [] (int colour)
    {
        ProcessorHarness host;
        setPlainNoise (host, colour);
        const auto out = renderHeldNote (host, 60, 0.2, 3.0);
        const auto power = AudioAnalysis::powerSpectrum (out.getReadPointer (0), out.getNumSamples());
        return Measured { AudioAnalysis::spectralSlope (power, host.rate, 250.0, 4),
                          AudioAnalysis::spectralSlope (power, host.rate, 4000.0, 3),
                          AudioAnalysis::kurtosis (out.getReadPointer (0), out.getNumSamples()) };
    };

    const auto white = measure (0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto m = c.colour == 0 ? white : measure (c.colour);
        const auto low = m.low - white.low;
        const auto high = m.high - white.high;

        EXPECT_GE (low, c.lowMin);
        EXPECT_LE (low, c.lowMax);
        EXPECT_GE (high, c.highMin);
        EXPECT_LE (high, c.highMax);

        if (c.colour == 6)
        {
            EXPECT_GT (m.kurtosis, white.kurtosis + 0.4);
        }
    }
}

//==============================================================================
// With tone 1 the comb rings at the riser's pitch: measured at the start (a drawn curve
// keeps the pitch on the played note for the first half of the 4 s rise) and at the top,
// where the held key keeps it on the target.
struct PitchCase
{
    const char* name;
    int note;
    int direction;
    bool fixedTarget;
    int octavesIndex;
    int targetIndex;
    int wheel;
    double startPitch, topPitch; // MIDI notes
};

class RiserPitch : public ::testing::TestWithParam<PitchCase>
{
};

double hz (double pitch)
{
    return 440.0 * std::pow (2.0, (pitch - 69.0) / 12.0);
}

TEST_P (RiserPitch, StartsAtThePlayedNoteAndReachesTheTarget)
{
    const auto& row = GetParam();
    ProcessorHarness host;
    host.setParameter (Ids::tone, 1.0f);
    host.setParameter (Ids::rough, 0.0f);
    host.setParameter (Ids::curveMode, 1.0f);
    host.setParameter (Ids::length, 17.0f); // 2 Takte: 4 s at 120 BPM
    host.setParameter (Ids::play, (float) hold);
    host.setParameter (Ids::direction, (float) row.direction);
    host.setParameter (Ids::targetMode, row.fixedTarget ? 1.0f : 0.0f);
    host.setParameter (Ids::octaves, (float) row.octavesIndex);
    host.setParameter (Ids::target, (float) row.targetIndex);
    host.setParameter (Ids::swirl, 0.0f);
    host.setParameter (Ids::hall, 0.0f);
    host.setParameter (Ids::gain, -12.0f);

    // A band-pass that follows the pitch keeps the comb's fundamental: the loop also rings
    // near 0 Hz (its gain there is the whole feedback) and its upper partials run sharp.
    host.setParameter (Ids::filter, 1.0f);
    host.setParameter (Ids::cutoff, (float) hz (row.note));
    host.setParameter (Ids::tracking, 1.0f);
    host.setParameter (Ids::resonance, 0.5f);

    // Flat for the first half of the rise, then straight up to the target.
    DrawnCurve curve;
    curve.count = 3;
    curve.x = { 0.0f, 0.5f, 1.0f };
    curve.y = { 0.0f, 0.0f, 1.0f };
    host.processor.setDrawnCurve (curve);

    host.render (0.05);
    host.pitchWheel (row.wheel);
    host.noteOn (row.note);
    host.render (0.5);
    const auto start = host.render (1.4);
    host.render (2.3);
    const auto top = host.render (0.6);

    const auto measured = [&] (const juce::AudioBuffer<float>& b) { return AudioAnalysis::pitchByAutocorrelation (b.getReadPointer (0), b.getNumSamples(), host.rate, 40.0, 2000.0); };

    // Within a quarter of a semitone.
    EXPECT_NEAR (measured (start), hz (row.startPitch), 0.0145 * hz (row.startPitch));
    EXPECT_NEAR (measured (top), hz (row.topPitch), 0.0145 * hz (row.topPitch));
}


INSTANTIATE_TEST_SUITE_P (
    RiserSound,
    RiserPitch,
    ::testing::Values (PitchCase { "TwoOctavesUp", 48, up, false, 1, 60, 8192, 48.0, 72.0 },
                       PitchCase { "TwoOctavesDown", 72, down, false, 1, 60, 8192, 72.0, 48.0 },
                       PitchCase { "OneOctaveUpFromHigh", 69, up, false, 0, 60, 8192, 69.0, 81.0 },
                       PitchCase { "FixedTargetAbove", 48, up, true, 1, 36, 8192, 48.0, 60.0 },
                       PitchCase { "FixedTargetBelowFallsWhateverTheDirection", 67, up, true, 1, 19, 8192, 67.0, 43.0 },
                       PitchCase { "WheelUpBendsStartAndTop", 48, up, false, 1, 60, 16383, 50.0, 74.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
