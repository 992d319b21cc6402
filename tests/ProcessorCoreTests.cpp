/*
 * Checks the processor from outside: its identity and bus rules, its starting display values, how
 * it takes tempo and time signature from the host with separate fallbacks, the riser length, the
 * hand-off of a drawn curve to the voices, and the output stage. ProcessorCoreTest prepares a
 * stereo processor at 48 kHz with 256-sample blocks, sets parameters by plain value and renders
 * silent blocks with or without a play head. The output tests drive a ProcessorHarness instead,
 * which renders longer spans with fixed voice seeds. Each test builds its own processor, so no
 * state passes between tests.
 */
#include "ProcessorHarness.h"
#include "ProcessorProbe.h"
#include "engine/ParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Tempo and time signature are each optional, so a case can leave out either one on its own.
juce::AudioPlayHead::PositionInfo positionWith (juce::Optional<double> bpm, juce::Optional<juce::AudioPlayHead::TimeSignature> signature)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (signature);
    return info;
}

class ProcessorCoreTest : public ::testing::Test
{
protected:
    // Two outputs and no inputs, then prepareToPlay, so every test can call processBlock at once.
    ProcessorCoreTest()
    {
        processor.setPlayConfigDetails (0, 2, 48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
    }

    // Takes the value in the parameter's own unit and maps it with convertTo0to1, so a choice
    // takes its index.
    void setPlain (const char* id, float plainValue)
    {
        auto* p = processor.parameterState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    void renderBlock()
    {
        // Two channels of 256 samples with no MIDI: a block that starts no voice but still makes
        // the processor read the play head.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    void renderWithHost (juce::Optional<double> bpm, juce::Optional<juce::AudioPlayHead::TimeSignature> signature)
    {
        // The play head is handed in again on each call, so it is in place even after a test has
        // set another one or none.
        playHead.position = positionWith (bpm, signature);
        processor.setPlayHead (&playHead);
        renderBlock();
    }

    TolvaquenProcessor processor;
    TestPlayHead playHead;
};

using Signature = juce::AudioPlayHead::TimeSignature;
} // namespace

TEST_F (ProcessorCoreTest, PresentsItselfAsTheInstrument)
{
    EXPECT_EQ (processor.getName(), "Tolvaquen");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 6.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST_F (ProcessorCoreTest, AcceptsMonoAndStereoOutputOnly)
{
    // One output bus with the given set and no input bus.
    const auto layoutWith = [] (const juce::AudioChannelSet& set) {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        return layout;
    };

    // Through JUCE's check, which hands on only layouts with as many buses as the processor has.
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::mono())));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::disabled())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::discreteChannels (2))));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::create5point1())));
    // An empty layout has no output bus and is refused.
    EXPECT_FALSE (processor.checkBusesLayoutSupported ({}));

    // Our own answer to layouts that JUCE would not hand on: the main output decides alone,
    // and a layout without an output bus has none.
    auto withInput = layoutWith (juce::AudioChannelSet::mono());
    withInput.inputBuses.add (juce::AudioChannelSet::create5point1());
    auto inputOnly = juce::AudioProcessor::BusesLayout();
    inputOnly.inputBuses.add (juce::AudioChannelSet::stereo());
    auto twoOutputs = layoutWith (juce::AudioChannelSet::stereo());
    twoOutputs.outputBuses.add (juce::AudioChannelSet::create5point1());

    EXPECT_FALSE (processor.isBusesLayoutSupported ({}));
    EXPECT_FALSE (processor.isBusesLayoutSupported (inputOnly));
    EXPECT_TRUE (processor.isBusesLayoutSupported (withInput));
    EXPECT_TRUE (processor.isBusesLayoutSupported (twoOutputs));
}

TEST_F (ProcessorCoreTest, DisplayValuesStartAtTheirInitialValues)
{
    TolvaquenProcessor fresh;
    // -1 means no sounding riser, the same value a block without a voice writes.
    EXPECT_EQ (fresh.displayProgress.load(), -1.0f);
    EXPECT_EQ (fresh.displayNote.load(), 48.0f);
    EXPECT_EQ (fresh.displayTarget.load(), 72.0f);
    EXPECT_EQ (fresh.displayBpm.load(), 120.0f);
    EXPECT_FALSE (fresh.hostTempoActive.load());
    EXPECT_FALSE (fresh.displayUpAndBack.load());
    EXPECT_FALSE (fresh.displayReturning.load());
    EXPECT_EQ (fresh.timeSigNumerator.load(), 4);
    EXPECT_EQ (fresh.timeSigDenominator.load(), 4);
}

TEST_F (ProcessorCoreTest, TempoAndTimeSignatureFallBackIndependently)
{
    struct Case
    {
        juce::Optional<double> bpm;
        juce::Optional<Signature> signature;
        float expectedBpm;
        bool fromHost;
        int numerator, denominator;
    };

    // The fallback tempo that every case without a usable host tempo must show.
    setPlain (ParameterIds::tempo, 90.0f);

    // Read from the table: 1.0 BPM is refused while 1.0001 is taken, so a host tempo must be above
    // 1; 500 is shown as given; a zero numerator or denominator gives 4/4 while the tempo is still
    // taken; a negative tempo falls back to 90 while its 7/16 is kept.
    const Case cases[] = {
        { {}, {}, 90.0f, false, 4, 4 },
        { 1.0, Signature { 3, 4 }, 90.0f, false, 3, 4 },
        { 1.0001, {}, 1.0001f, true, 4, 4 },
        { 500.0, Signature { 6, 8 }, 500.0f, true, 6, 8 },
        { 10.0, Signature { 0, 4 }, 10.0f, true, 4, 4 },
        { 128.0, Signature { 3, 0 }, 128.0f, true, 4, 4 },
        { 128.0, Signature { 1, 1 }, 128.0f, true, 1, 1 },
        { -20.0, Signature { 7, 16 }, 90.0f, false, 7, 16 },
    };

    // The cases run in order on one processor, so each one must overwrite what the case before it
    // left.
    for (const auto& c : cases)
    {
        renderWithHost (c.bpm, c.signature);
        EXPECT_FLOAT_EQ (processor.displayBpm.load(), c.expectedBpm);
        EXPECT_EQ (processor.hostTempoActive.load(), c.fromHost);
        EXPECT_EQ (processor.timeSigNumerator.load(), c.numerator);
        EXPECT_EQ (processor.timeSigDenominator.load(), c.denominator);
    }
}

TEST_F (ProcessorCoreTest, NoPlayHeadOrNoPositionUsesTheTempoParameter)
{
    setPlain (ParameterIds::tempo, 150.0f);

    // Both ways a host can fail to give a position must end in the same fallback.
    const struct
    {
        const char* name;
        juce::AudioPlayHead* playHead;
    } cases[] = { { "no play head", nullptr }, { "a play head without a position", &playHead } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The block before gives everything from the host, so the fallback has to write each value.
        renderWithHost (200.0, Signature { 6, 8 });
        ASSERT_FLOAT_EQ (processor.displayBpm.load(), 200.0f);
        ASSERT_TRUE (processor.hostTempoActive.load());
        ASSERT_EQ (processor.timeSigNumerator.load(), 6);

        // Cleared so that the second case's play head answers with no position.
        playHead.position = {};
        processor.setPlayHead (c.playHead);
        renderBlock();

        EXPECT_FLOAT_EQ (processor.displayBpm.load(), 150.0f);
        EXPECT_FALSE (processor.hostTempoActive.load());
        EXPECT_EQ (processor.timeSigNumerator.load(), 4);
        EXPECT_EQ (processor.timeSigDenominator.load(), 4);
        // At the default length the riser is one 4/4 bar at the parameter's tempo: 4 * 60 / 150 =
        // 1.6 s.
        EXPECT_DOUBLE_EQ (processor.getRiserLengthSeconds(), 4.0 * 60.0 / 150.0);
    }
}

TEST_F (ProcessorCoreTest, RiserLengthFollowsRowTempoAndTimeSignature)
{
    struct Case
    {
        int row;
        double bpm;
        Signature signature;
        double seconds;
    };

    // Row 16 is one bar: 2 s in 4/4 at 120, and 1.5 s in 6/8, six eighths of 0.25 s each. Row 20
    // at 20 BPM gives 192 s, sixteen 12 s bars. The last two rows show the length using a tempo
    // held to 20..400: 500 counts as 400 and 10 as 20, although the display shows both as given.
    const Case cases[] = {
        { 16, 120.0, { 4, 4 }, 2.0 },
        { 16, 120.0, { 6, 8 }, 1.5 },
        { 17, 120.0, { 7, 16 }, 1.75 },
        { 20, 20.0, { 4, 4 }, 192.0 },
        { 0, 400.0, { 4, 4 }, 0.01875 },
        { 8, 90.0, { 3, 4 }, 2.0 / 3.0 },
        { 1, 60.0, { 4, 4 }, 1.0 / 6.0 },
        { 16, 500.0, { 4, 4 }, 4.0 * 60.0 / 400.0 },
        { 16, 10.0, { 4, 4 }, 4.0 * 60.0 / 20.0 },
    };

    for (const auto& c : cases)
    {
        setPlain (ParameterIds::length, (float) c.row);
        renderWithHost (c.bpm, c.signature);
        EXPECT_NEAR (processor.getRiserLengthSeconds(), c.seconds, 1.0e-9) << "row " << c.row << " at " << c.bpm;
    }
}

TEST_F (ProcessorCoreTest, BlockWithoutSoundingVoiceShowsNoProgress)
{
    // Set by hand so the block's writes show: progress must return to -1 while the note stays as
    // it was.
    processor.displayProgress = 0.5f;
    processor.displayNote = 61.0f;
    renderBlock();

    EXPECT_EQ (processor.displayProgress.load(), -1.0f);
    EXPECT_EQ (processor.displayNote.load(), 61.0f);
}

TEST_F (ProcessorCoreTest, EveryCurveHandOffRaisesTheVersionAndWritesTheTree)
{
    TolvaquenProcessor fresh;
    // A new processor has already stored one curve, the straight line from (0,0) to (1,1), so its
    // version starts at 1 and the tree holds it as text.
    EXPECT_EQ (fresh.curveVersion.load(), 1);
    EXPECT_EQ (fresh.parameterState.state.getProperty (TolvaquenProcessor::drawnCurveProperty).toString(),
               "0.00000 0.00000 0.0000|1.00000 1.00000 0.0000");

    const auto wholeNumbers = curveFromString ("0 0 0|0.5 0.5 0.5|1 1 0");

    // Handing in the same curve three times raises the version each time, from 1 to 4.
    for (int i = 0; i < 3; ++i)
        fresh.setDrawnCurve (wholeNumbers);

    EXPECT_EQ (fresh.curveVersion.load(), 4);
    EXPECT_EQ (fresh.parameterState.state.getProperty (TolvaquenProcessor::drawnCurveProperty).toString(),
               "0.00000 0.00000 0.0000|0.50000 0.50000 0.5000|1.00000 1.00000 0.0000");
    // A curve of whole numbers survives the text round trip unchanged.
    EXPECT_EQ (curveToString (fresh.getDrawnCurve()), curveToString (wholeNumbers));

    // To the voices: a curve handed in while the message thread holds the lock through a block
    // leaves them on the previous curve for that block; the first block after it takes it.
    // Flat at the bottom keeps the riser on its played note, flat at the top on its target.
    const auto flatAt = [] (float y) { return curveFromString ("0 " + juce::String (y) + " 0|1 " + juce::String (y) + " 0"); };
    setPlain (ParameterIds::curveMode, 1.0f);
    setPlain (ParameterIds::play, 0.0f);
    // Row 20 lasts many seconds, so the riser is still sounding through the blocks below.
    setPlain (ParameterIds::length, 20.0f);
    processor.setDrawnCurve (flatAt (0.0f));

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, 1.0f), 0);
    processor.processBlock (buffer, midi);

    const auto voices = TolvaquenProcessorProbe::voices (processor);
    // Finds the voice that took note 48; its engine reference stays valid, so later blocks can be
    // read through it.
    const auto playing = std::find_if (voices.begin(), voices.end(), [] (auto* v) { return v->getCurrentlyPlayingNote() == 48; });
    ASSERT_NE (playing, voices.end());
    const auto& engine = (*playing)->getEngine();
    EXPECT_EQ (engine.getCurrentPitch(), 48.0f);

    processor.setDrawnCurve (flatAt (1.0f));

    {
        // With curveLock held here, the block finds it taken, and the voices must stay on the
        // flat-bottom curve at 48.
        const juce::SpinLock::ScopedLockType editorHoldsTheCurve (processor.curveLock);
        renderBlock();
        EXPECT_EQ (engine.getCurrentPitch(), 48.0f);
    }

    renderBlock();
    // 72 is the target, the same value as displayTarget's initial one.
    EXPECT_EQ (engine.getCurrentPitch(), 72.0f);
}

TEST_F (ProcessorCoreTest, HandedCurveIsNormalised)
{
    DrawnCurve wild;
    // Too many points and y out of range: the stored curve has its count cut to 32, its last x set
    // to 1 and each y held to 1.
    wild.count = 50;
    wild.y.fill (4.0f);
    processor.setDrawnCurve (wild);

    const auto stored = processor.getDrawnCurve();
    EXPECT_EQ (stored.count, 32);
    EXPECT_EQ (stored.x[31], 1.0f);
    EXPECT_EQ (stored.y[5], 1.0f);
}

TEST (ProcessorOutput, GainScalesBeforeTheSaturationAndRampsBetweenBlocks)
{
    ProcessorHarness host (48000.0, 480);
    // Hall at 0 leaves the reverb a plain scale, so the ratio below depends on the gain and the
    // saturation.
    host.setParameter (ParameterIds::hall, 0.0f);
    host.setParameter (ParameterIds::swell, 0.0f);
    host.setParameter (ParameterIds::length, 20.0f);
    host.noteOn (60);
    host.render (0.5);

    // The gain factor of each sample of the next block: the output undone by atanh, over what
    // the voices put in before the reverb (whose dry path is a plain scale at hall 0).
    const auto factorsOfNextBlock = [&host] {
        const auto voices = TolvaquenProcessorProbe::nextVoiceOutput (host.processor, 2, host.blockSize);
        const auto& out = host.processBlock();
        std::vector<double> factors ((size_t) out.getNumSamples(), 0.0);

        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            // Takes the louder channel so the ratio is worked out from the larger input.
            const auto c = std::abs (voices.getSample (0, i)) > std::abs (voices.getSample (1, i)) ? 0 : 1;
            const auto in = (double) voices.getSample (c, i);
            // Inputs under 1e-3 give NaN and are skipped, because a small input makes the ratio
            // unreliable.
            factors[(size_t) i] = std::abs (in) > 1.0e-3 ? std::atanh ((double) out.getSample (c, i)) / in : std::nan ("");
        }

        return factors;
    };

    const auto atUnity = factorsOfNextBlock();
    // The factor at unity gain, which every later factor is divided by.
    const auto dryScale = atUnity.front();
    ASSERT_GT (dryScale, 0.5);

    for (size_t i = 0; i < atUnity.size(); ++i)
    {
        if (! std::isnan (atUnity[i]))
        {
            // At unity gain nothing ramps, so every factor in the block is the same.
            ASSERT_NEAR (atUnity[i] / dryScale, 1.0, 1.0e-5) << "sample " << i;
        }
    }

    // A linear ramp of floor(0.02 * 48000) = 960 samples from the old factor to the new one,
    // the first step taken at the first sample of the block after the change.
    const auto target = juce::Decibels::decibelsToGain (-24.0);
    host.setParameter (ParameterIds::gain, -24.0f);
    auto rampSamples = 0;
    auto compared = 0;

    for (int block = 0; block < 3; ++block)
    {
        const auto factors = factorsOfNextBlock();

        for (size_t i = 0; i < factors.size(); ++i, ++rampSamples)
        {
            // Worked example: with target 0.0631, sample 0 gives 1 + (0.0631 - 1) / 960 ≈ 0.99902,
            // and sample 959 reaches 0.0631 exactly.
            const auto expected = rampSamples < 960 ? 1.0 + (target - 1.0) * (rampSamples + 1) / 960.0 : target;

            if (! std::isnan (factors[i]))
            {
                ASSERT_NEAR (factors[i] / dryScale, expected, 1.0e-4) << "sample " << rampSamples << " of the ramp";
                ++compared;
            }
        }
    }

    // Three blocks of 480 give 1440 samples; more than 1000 compared keeps the NaN skips from
    // hiding the ramp.
    EXPECT_GT (compared, 1000);

    const auto rms = [&host] (double seconds) {
        const auto out = host.render (seconds);
        return out.getRMSLevel (0, 0, out.getNumSamples());
    };

    // At these amplitudes tanh is nearly linear: the level follows the factor.
    host.setParameter (ParameterIds::gain, 0.0f);
    // 0.02 s is the 960-sample ramp, so the level is measured only once it has finished.
    host.render (0.02);
    const auto loudAtUnity = rms (0.2);
    host.setParameter (ParameterIds::gain, -24.0f);
    host.render (0.02);
    const auto atMinus24 = rms (0.2);
    // 0.0631 is -24 dB as a gain factor.
    EXPECT_NEAR (atMinus24 / loudAtUnity, 0.0631f, 0.02f);

    host.setParameter (ParameterIds::gain, 6.0f);
    const auto loud = host.render (0.3);

    // At +6 dB the saturation must still keep every sample below 1 in size.
    for (int c = 0; c < loud.getNumChannels(); ++c)
        for (int i = 0; i < loud.getNumSamples(); ++i)
            ASSERT_LT (std::abs (loud.getSample (c, i)), 1.0f);
}

TEST (ProcessorOutput, PreparingAgainAtTheSameRateKeepsVoicesAndReleasesScreenKeys)
{
    ProcessorHarness host (48000.0, 480);
    host.noteOn (60);
    host.render (0.1);
    host.processor.keyboardState.noteOn (1, 64, 1.0f);
    EXPECT_TRUE (host.processor.keyboardState.isNoteOn (1, 64));

    host.prepare (48000.0, 480);
    // Preparing again at the same rate releases the screen keyboard's notes.
    EXPECT_FALSE (host.processor.keyboardState.isNoteOn (1, 64));

    host.render (0.05);
    // The riser begun before goes on sounding.
    EXPECT_GE (host.processor.displayProgress.load(), 0.0f);

    host.prepare (44100.0, 480);
    host.render (0.01);
    // A new rate leaves no riser sounding.
    EXPECT_EQ (host.processor.displayProgress.load(), -1.0f);
}

// Preparing again starts from silence: the hall of what played before does not ring on.
TEST (ProcessorOutput, PreparingAgainClearsTheHall)
{
    ProcessorHarness host (48000.0, 480);
    host.setParameter (ParameterIds::hall, 0.5f);
    host.setParameter (ParameterIds::length, 11.0f); // "1/2": 1 s at 120 BPM
    host.setParameter (ParameterIds::release, 0.01f);
    host.noteOn (60);
    host.render (1.1);
    // Row 11 lasts 1 s, so after 1.1 s only the hall is left.
    ASSERT_EQ (host.processor.displayProgress.load(), -1.0f) << "the riser has ended";

    const auto tail = host.render (0.05);
    ASSERT_GT (tail.getMagnitude (0, tail.getNumSamples()), 1.0e-3f);

    host.prepare (48000.0, 480);
    const auto after = host.render (0.05);
    // Exactly zero: no trace of the earlier hall is left.
    EXPECT_EQ (after.getMagnitude (0, after.getNumSamples()), 0.0f);
}

// The hall is the only thing that sounds once the voices have ended: on a mono output it runs
// on the one channel, about half as loud as on the left of a stereo output, whose reverb takes
// both sides in.
TEST (ProcessorOutput, MonoOutputKeepsTheHall)
{
    const auto tailLevel = [] (int numChannels, float hall) {
        ProcessorHarness host (48000.0, 480, numChannels);
        host.setParameter (ParameterIds::hall, hall);
        host.setParameter (ParameterIds::length, 11.0f); // "1/2": 1 s at 120 BPM
        host.setParameter (ParameterIds::release, 0.01f);
        host.noteOn (60);
        host.render (1.1);
        EXPECT_EQ (host.processor.displayProgress.load(), -1.0f) << "the riser has ended";

        const auto tail = host.render (0.5);
        return tail.getRMSLevel (0, 0, tail.getNumSamples());
    };

    // With hall at 0 the tail is exactly silent.
    EXPECT_EQ (tailLevel (1, 0.0f), 0.0f);

    const auto mono = tailLevel (1, 0.5f);
    const auto stereo = tailLevel (2, 0.5f);
    EXPECT_GT (stereo, 1.0e-3f);
    // Between a quarter and all of the stereo level, which fits the mono tail being about half as
    // loud.
    EXPECT_GT (mono, 0.25f * stereo);
    EXPECT_LT (mono, stereo);
}
