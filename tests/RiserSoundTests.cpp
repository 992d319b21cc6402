#include "AudioAnalysis.h"
#include "ProcessorHarness.h"
#include "VoiceRig.h"

#include "engine/ParameterIds.h"
#include "engine/RiserSynthVoice.h"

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

    const auto measure = [] (int colour) {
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
// where the held key keeps it on the target. The comb's resonance wanders a little around its
// pitch from one stretch of noise to the next, more so at low pitches: the top, where the key
// holds, is measured over twice the time.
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
    const auto top = host.render (2.8);

    // Both sides carry the same comb pitch in independent noise; their sum halves the scatter.
    const auto measured = [&] (juce::AudioBuffer<float> b) {
        b.addFrom (0, 0, b, 1, 0, b.getNumSamples());
        return AudioAnalysis::pitchByAutocorrelation (b.getReadPointer (0), b.getNumSamples(), host.rate, 40.0, 2000.0);
    };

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
//==============================================================================
// A one-shot riser sounds for its tempo-synced length plus the shortest release (10 ms),
// then the output is exactly silent (no reverb). The single-precision progress steps may
// round the top a little late: a tenth of a percent of the length is allowed for that.
TEST (RiserSound, RiserLastsTheTempoSyncedLength)
{
    const struct
    {
        const char* name;
        double hostBpm; // 0: no tempo from the host
        int numerator, denominator;
        float tempoParameter;
        int lengthIndex;
        double seconds;
    } cases[] = {
        { "1 Takt in 3/4 at 150 BPM", 150.0, 3, 4, 120.0f, 16, 1.2 },
        { "1 Takt in 6/8 at 120 BPM", 120.0, 6, 8, 90.0f, 16, 1.5 },
        { "1/2. at 100 BPM", 100.0, 4, 4, 120.0f, 12, 1.8 },
        { "1/4 at the tempo parameter's 90 BPM", 0.0, 4, 4, 90.0f, 8, 60.0 / 90.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness host (48000.0, 512);

        if (c.hostBpm > 0.0)
            host.playHead.setTempo (c.hostBpm, c.numerator, c.denominator);

        host.setParameter (Ids::tempo, c.tempoParameter);
        host.setParameter (Ids::length, (float) c.lengthIndex);
        host.setParameter (Ids::play, (float) oneShot);
        host.setParameter (Ids::release, 0.01f);
        host.setParameter (Ids::hall, 0.0f);
        host.setParameter (Ids::swell, 0.0f);
        host.render (0.05);

        host.noteOn (60);
        const auto out = host.render (c.seconds + 0.3);

        auto lastSounding = -1;

        for (int i = 0; i < out.getNumSamples(); ++i)
            if (out.getSample (0, i) != 0.0f || out.getSample (1, i) != 0.0f)
                lastSounding = i;

        const auto lasted = (lastSounding + 1) / host.rate;
        EXPECT_GE (lasted, c.seconds);
        EXPECT_LE (lasted, 1.001 * c.seconds + 0.0105);
    }
}

//==============================================================================
// With width 0 both sides get the same signal but for the crackle, which is double
// high-passed (above 2.5 kHz) and reaches the left side at 1 and the right at 0.85; at a
// rough of 0.001 or less there is no crackle, so the sides are equal to the last bit.
// (A rough near 1 also drives both sides hard, which mixes the crackle down into the
// difference; the moderate settings keep the drive gentle. The filter all but closed keeps
// the common signal out of the crackle's band.)
TEST (RiserSound, WidthZeroLeavesOnlyTheCrackleBetweenTheSides)
{
    const struct
    {
        float rough;
        bool crackles;
    } cases[] = { { 0.0f, false }, { 0.0005f, false }, { 0.001f, false }, { 0.002f, true }, { 0.3f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rough);
        ProcessorHarness host;
        host.setParameter (Ids::rough, c.rough);
        host.setParameter (Ids::width, 0.0f);
        host.setParameter (Ids::cutoff, 20.0f);
        host.setParameter (Ids::tracking, 0.0f);
        host.setParameter (Ids::hall, 0.0f);
        host.setParameter (Ids::gain, -24.0f);
        host.setParameter (Ids::play, (float) hold);
        const auto out = renderHeldNote (host, 60, 0.1, 1.0);

        juce::AudioBuffer<float> difference (1, out.getNumSamples());
        difference.copyFrom (0, 0, out, 0, 0, out.getNumSamples());
        difference.addFrom (0, 0, out, 1, 0, out.getNumSamples(), -1.0f);

        if (! c.crackles)
        {
            EXPECT_EQ (difference.getMagnitude (0, 0, difference.getNumSamples()), 0.0f);
            continue;
        }

        const auto power = AudioAnalysis::powerSpectrum (difference.getReadPointer (0), difference.getNumSamples());
        auto below = 0.0, above = 0.0;

        for (size_t k = 0; k < power.size(); ++k)
            ((double) k * host.rate / 4096.0 < 1500.0 ? below : above) += power[k];

        EXPECT_GT (above, 0.0);
        EXPECT_LT (below, 0.05 * above);

        // The split: the right side's crackle over the left's, by least squares on the second
        // differences of the sides, which keep the crackle and leave out the slow common signal.
        const auto* left = out.getReadPointer (0);
        const auto* right = out.getReadPointer (1);
        auto leftRight = 0.0, leftLeft = 0.0;

        for (int i = 2; i < out.getNumSamples(); ++i)
        {
            const auto l = (double) left[i] - 2.0 * left[i - 1] + left[i - 2];
            const auto r = (double) right[i] - 2.0 * right[i - 1] + right[i - 2];
            leftRight += l * r;
            leftLeft += l * l;
        }

        EXPECT_NEAR (leftRight / leftLeft, 0.85, 0.01);
    }
}

// A voice writes the mean of its two sides into a mono buffer. Played twice from one fixed
// seed, it plays the same noise both times.
TEST (RiserSound, MonoBufferGetsTheMeanOfBothSides)
{
    RiserShared shared;
    shared.settings = TolvaquenProcessor().readRiserSettings();
    shared.settings.width = 1.0f;

    const auto renderInto = [&] (juce::AudioBuffer<float>& buffer) {
        RiserSynthVoice voice (shared);
        RiserSynthVoiceProbe::fixSeedCounter (voice, RiserSynthVoiceProbe::defaultSeedCounter);
        voice.setCurrentPlaybackSampleRate (48000.0);
        voice.startNote (60, 1.0f, nullptr, 8192);
        buffer.clear();

        for (int start = 0; start < buffer.getNumSamples(); start += 480)
            voice.renderNextBlock (buffer, start, 480);
    };

    juce::AudioBuffer<float> stereo (2, 48000), mono (1, 48000);
    renderInto (stereo);
    renderInto (mono);

    auto differingSides = 0;

    for (int i = 0; i < mono.getNumSamples(); ++i)
    {
        const auto left = stereo.getSample (0, i), right = stereo.getSample (1, i);
        differingSides += left != right ? 1 : 0;
        ASSERT_NEAR (mono.getSample (0, i), 0.5f * (left + right), 1.0e-6f) << "sample " << i;
    }

    EXPECT_GT (differingSides, mono.getNumSamples() / 2);
}

//==============================================================================
// Every colour, filter type and a set of extreme settings at four sample rates: the output
// stays finite and within -1..1. Two notes at the ends of the keyboard push the pitch, the
// comb and the filters to their clamps. The output stage's tanh would hide a voice gone
// wild, so the voices are also played on their own, through a synthesiser built as the
// processor builds its own and given the processor's settings: each of the two adds at most
// 0.55 to a side, its own drive and gains being bounded by 1.
struct ExtremeSettings
{
    const char* name;
    std::vector<std::pair<const char*, float>> parameters;
    int wheel;
    bool noteOffHalfway;
};

TEST (RiserSound, ExtremeSettingsStayFiniteAndWithinRange)
{
    const ExtremeSettings extremes[] = {
        { "all high",
          { { Ids::tone, 1.0f }, { Ids::rough, 1.0f }, { Ids::cutoff, 20000.0f }, { Ids::resonance, 1.0f }, { Ids::tracking, 2.0f }, { Ids::curve, 1.0f }, { Ids::swell, 1.0f }, { Ids::swirl, 1.0f }, { Ids::width, 1.0f }, { Ids::release, 0.01f }, { Ids::octaves, 5.0f }, { Ids::direction, (float) up }, { Ids::gain, 6.0f }, { Ids::hall, 1.0f } },
          16383,
          false },
        { "all low",
          { { Ids::tone, 0.0f }, { Ids::rough, 0.0f }, { Ids::cutoff, 20.0f }, { Ids::resonance, 0.0f }, { Ids::tracking, 0.0f }, { Ids::curve, -1.0f }, { Ids::swell, 0.0f }, { Ids::swirl, 0.0f }, { Ids::width, 0.0f }, { Ids::release, 6.0f }, { Ids::octaves, 5.0f }, { Ids::direction, (float) down }, { Ids::gain, -24.0f }, { Ids::hall, 0.0f } },
          0,
          true },
        { "ringing comb, sharp filter, fixed high target, up and back",
          { { Ids::tone, 1.0f }, { Ids::rough, 0.002f }, { Ids::cutoff, 20.0f }, { Ids::resonance, 1.0f }, { Ids::tracking, 2.0f }, { Ids::targetMode, 1.0f }, { Ids::target, 84.0f }, { Ids::direction, 2.0f }, { Ids::play, (float) hold }, { Ids::curveMode, 1.0f }, { Ids::gain, 6.0f }, { Ids::hall, 1.0f } },
          0,
          true },
    };

    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto& extreme : extremes)
        {
            for (int colour = 0; colour < 7; ++colour)
            {
                for (int filter = 0; filter < 3; ++filter)
                {
                    SCOPED_TRACE (testing::Message() << rate << " Hz, " << extreme.name << ", colour " << colour << ", filter " << filter);
                    ProcessorHarness host (rate, 512);
                    host.setParameter (Ids::length, 0.0f); // 1/32
                    host.setParameter (Ids::tempo, 240.0f);
                    host.setParameter (Ids::noise, (float) colour);
                    host.setParameter (Ids::filter, (float) filter);

                    for (const auto& [id, value] : extreme.parameters)
                        host.setParameter (id, value);

                    host.pitchWheel (extreme.wheel);
                    host.noteOn (0, 1.0f);
                    host.noteOn (127, 1.0f);
                    auto out = host.render (0.03);

                    if (extreme.noteOffHalfway)
                    {
                        host.noteOff (0);
                        host.noteOff (127);
                    }

                    const auto rest = host.render (0.05);
                    out.setSize (out.getNumChannels(), out.getNumSamples() + rest.getNumSamples(), true);

                    for (int ch = 0; ch < out.getNumChannels(); ++ch)
                        out.copyFrom (ch, out.getNumSamples() - rest.getNumSamples(), rest, ch, 0, rest.getNumSamples());

                    auto worst = 0.0f;
                    auto allFinite = true;

                    for (int ch = 0; ch < out.getNumChannels(); ++ch)
                    {
                        for (int i = 0; i < out.getNumSamples(); ++i)
                        {
                            const auto x = out.getSample (ch, i);
                            allFinite = allFinite && std::isfinite (x);
                            worst = std::max (worst, std::abs (x));
                        }
                    }

                    ASSERT_TRUE (allFinite);
                    ASSERT_LE (worst, 1.0f);

                    VoiceRig rig (rate);
                    rig.shared.settings = host.processor.readRiserSettings();
                    rig.shared.riserLengthSeconds = (float) host.processor.getRiserLengthSeconds();
                    juce::MidiBuffer midi;
                    midi.addEvent (juce::MidiMessage::pitchWheel (1, extreme.wheel), 0);
                    midi.addEvent (juce::MidiMessage::noteOn (1, 0, 1.0f), 0);
                    midi.addEvent (juce::MidiMessage::noteOn (1, 127, 1.0f), 0);
                    auto voicesWorst = 0.0f;
                    auto voicesFinite = true;

                    const auto playVoices = [&] (double seconds) {
                        juce::AudioBuffer<float> block (2, host.blockSize);

                        for (int done = 0; done < (int) std::ceil (seconds * rate); done += host.blockSize)
                        {
                            block.clear();
                            rig.render (block, midi);
                            midi.clear();

                            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                            {
                                for (int i = 0; i < block.getNumSamples(); ++i)
                                {
                                    const auto x = block.getSample (ch, i);
                                    voicesFinite = voicesFinite && std::isfinite (x);
                                    voicesWorst = std::max (voicesWorst, std::abs (x));
                                }
                            }
                        }
                    };

                    playVoices (0.03);

                    if (extreme.noteOffHalfway)
                    {
                        midi.addEvent (juce::MidiMessage::noteOff (1, 0), 0);
                        midi.addEvent (juce::MidiMessage::noteOff (1, 127), 0);
                    }

                    playVoices (0.05);

                    ASSERT_TRUE (voicesFinite);
                    ASSERT_LE (voicesWorst, 1.1f);
                    ASSERT_GT (voicesWorst, 0.0f);
                }
            }
        }
    }
}
} // namespace
