#include "ProcessorHarness.h"
#include "VoiceRig.h"

#include "engine/ParameterIds.h"
#include "engine/RiserEngine.h"
#include "engine/RiserSound.h"
#include "engine/RiserSynthVoice.h"
#include "engine/RiserSynthesiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
namespace Ids = ParameterIds;

constexpr int lengthQuarter = 8; // "1/4" in the length table
constexpr int lengthOneBar = 16; // "1 Takt"

//==============================================================================
// What the shown voice's progress and returning flag read at moments of a 0.25 s riser
// (1/4 at 240 BPM) with a 10 ms release, by play mode, direction and the time of the note-off.
struct Checkpoint
{
    double seconds;
    float progress;
    float tolerance; // 0: exactly
    int returning;   // 0 or 1; -1 when it does not matter
};

struct PlayModeCase
{
    const char* name;
    int play;
    int direction;
    double noteOffSeconds; // negative: key held throughout
    std::vector<Checkpoint> checkpoints;
    // A play mode or direction turned while the riser sounds; negative: nothing turned.
    double switchSeconds = -1.0;
    int playAfterSwitch = 0;
    int directionAfterSwitch = 0;
};

class PlayModeTable : public ::testing::TestWithParam<PlayModeCase>
{
};

TEST_P (PlayModeTable, ProgressAndFlagsFollowThePlayModeAndDirection)
{
    const auto& row = GetParam();

    ProcessorHarness host (48000.0, 240);
    host.setParameter (Ids::length, (float) lengthQuarter);
    host.setParameter (Ids::tempo, 240.0f);
    host.setParameter (Ids::release, 0.01f);
    host.setParameter (Ids::play, (float) row.play);
    host.setParameter (Ids::direction, (float) row.direction);

    host.noteOn (60, 0.8f);
    const auto noteOffBlock = row.noteOffSeconds < 0.0 ? -1 : host.samples (row.noteOffSeconds) / host.blockSize;
    const auto switchBlock = row.switchSeconds < 0.0 ? -1 : host.samples (row.switchSeconds) / host.blockSize;
    auto block = 0;

    for (const auto& checkpoint : row.checkpoints)
    {
        for (; block < host.samples (checkpoint.seconds) / host.blockSize; ++block)
        {
            if (block == noteOffBlock)
                host.noteOff (60);

            if (block == switchBlock)
            {
                host.setParameter (Ids::play, (float) row.playAfterSwitch);
                host.setParameter (Ids::direction, (float) row.directionAfterSwitch);
            }

            host.processBlock();
        }

        SCOPED_TRACE (testing::Message() << "at " << checkpoint.seconds << " s");
        const auto progress = host.processor.displayProgress.load();

        if (checkpoint.tolerance == 0.0f)
            EXPECT_EQ (progress, checkpoint.progress);
        else
            EXPECT_NEAR (progress, checkpoint.progress, checkpoint.tolerance);

        if (checkpoint.returning >= 0)
        {
            EXPECT_EQ (host.processor.displayReturning.load(), checkpoint.returning == 1);
        }
    }
}

constexpr int hold = 0, oneShot = 1;
constexpr int up = 0, down = 1, upAndBack = 2;
constexpr float near = 1.0e-3f;

INSTANTIATE_TEST_SUITE_P (
    RiserVoice,
    PlayModeTable,
    ::testing::Values (
        // Hold, up or down: a note-off before the top releases at once, the progress still rising.
        PlayModeCase { "HoldUpOffBeforeTop", hold, up, 0.1, { { 0.05, 0.2f, near, 0 }, { 0.105, 2.42f, near, 0 }, { 0.15, -1.0f, 0.0f, -1 } } },
        PlayModeCase { "HoldUpOffAfterTop", hold, up, 0.4, { { 0.2, 0.8f, near, 0 }, { 0.3, 1.0f, 0.0f, 0 }, { 0.395, 1.0f, 0.0f, 0 }, { 0.405, 3.0f, 0.0f, 0 }, { 0.45, -1.0f, 0.0f, -1 } } },
        PlayModeCase { "HoldDownOffAfterTop", hold, down, 0.4, { { 0.3, 1.0f, 0.0f, 0 }, { 0.405, 3.0f, 0.0f, 0 }, { 0.45, -1.0f, 0.0f, -1 } } },
        // Hold, up and back: the note-off turns the riser back; the release starts at exactly 0.
        PlayModeCase { "HoldBackOffBeforeTop", hold, upAndBack, 0.1, { { 0.05, 0.2f, near, 0 }, { 0.105, 0.38f, near, 1 }, { 0.195, 0.02f, near, 1 }, { 0.205, 2.0f, 0.0f, 1 }, { 0.25, -1.0f, 0.0f, -1 } } },
        PlayModeCase { "HoldBackOffAfterTop", hold, upAndBack, 0.4, { { 0.3, 1.0f, 0.0f, 0 }, { 0.395, 1.0f, 0.0f, 0 }, { 0.45, 0.8f, near, 1 }, { 0.655, 2.0f, 0.0f, 1 }, { 0.7, -1.0f, 0.0f, -1 } } },
        // One shot: the note-off changes nothing audible; the top releases or turns back.
        PlayModeCase { "OneShotUpOffBeforeTop", oneShot, up, 0.1, { { 0.2, 0.8f, near, 0 }, { 0.255, 3.0f, 0.0f, 0 }, { 0.3, -1.0f, 0.0f, -1 } } },
        PlayModeCase { "OneShotUpKeyHeld", oneShot, up, -1.0, { { 0.2, 0.8f, near, 0 }, { 0.255, 3.0f, 0.0f, 0 }, { 0.3, -1.0f, 0.0f, -1 } } },
        PlayModeCase { "OneShotBackOffBeforeTop", oneShot, upAndBack, 0.1, { { 0.2, 0.8f, near, 0 }, { 0.3, 0.8f, near, 1 }, { 0.505, 2.0f, 0.0f, 1 }, { 0.55, -1.0f, 0.0f, -1 } } },
        PlayModeCase { "OneShotBackKeyHeld", oneShot, upAndBack, -1.0, { { 0.3, 0.8f, near, 1 }, { 0.505, 2.0f, 0.0f, 1 }, { 0.55, -1.0f, 0.0f, -1 } } },
        // Turned while the riser sounds: the top follows the mode it finds, and a key let go
        // under one shot no longer holds the riser there.
        PlayModeCase { "OneShotOffThenHoldReleasesAtTop", oneShot, up, 0.1, { { 0.2, 0.8f, near, 0 }, { 0.255, 3.0f, 0.0f, 0 }, { 0.3, -1.0f, 0.0f, -1 } }, 0.15, hold, up },
        PlayModeCase { "HoldKeyHeldThenOneShotReleasesAtTop", hold, up, -1.0, { { 0.2, 0.8f, near, 0 }, { 0.255, 3.0f, 0.0f, 0 }, { 0.3, -1.0f, 0.0f, -1 } }, 0.1, oneShot, up },
        PlayModeCase { "OneShotUpThenBackTurnsAtTop", oneShot, up, -1.0, { { 0.3, 0.8f, near, 1 }, { 0.505, 2.0f, 0.0f, 1 }, { 0.55, -1.0f, 0.0f, -1 } }, 0.1, oneShot, upAndBack }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (RiserVoice, AttackRisesLinearlyOverFourMilliseconds)
{
    // At 64 kHz the steps add up to exactly 1, and the attack ends on that very sample.
    for (const auto rate : { 44100.0, 48000.0, 64000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        VoiceRig rig (rate);
        juce::AudioBuffer<float> oneSample (2, 1);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

        const auto& engine = rig.voices[0]->getEngine();
        rig.render (oneSample, midi);
        auto samples = 1;

        while (engine.state == VoiceState::attack && samples < 100000)
        {
            EXPECT_NEAR (engine.envelope, (float) samples / (0.004f * (float) rate), 1.0e-4f);
            EXPECT_LT (engine.envelope, 1.0f) << "full level ends the attack";
            rig.render (oneSample);
            ++samples;
        }

        EXPECT_EQ (engine.state, VoiceState::hold);
        EXPECT_EQ (engine.envelope, 1.0f);
        EXPECT_NEAR (samples, 0.004 * rate, 1.0);
    }
}

TEST (RiserVoice, ReleaseLastsTheReleaseTime)
{
    for (const auto releaseSeconds : { 0.05f, 0.5f, 2.0f })
    {
        SCOPED_TRACE (releaseSeconds);
        ProcessorHarness host (48000.0, 48);
        host.setParameter (Ids::play, (float) hold);
        host.setParameter (Ids::release, releaseSeconds);

        host.noteOn (60);
        host.render (0.1);
        host.noteOff (60);
        host.render (0.98 * releaseSeconds);
        EXPECT_GE (host.processor.displayProgress.load(), 2.0f);

        host.render (0.04 * releaseSeconds + 0.002);
        EXPECT_EQ (host.processor.displayProgress.load(), -1.0f);
    }
}

// A running release keeps the time it started with, and a time under 5 ms counts as 5 ms:
// from full level, 0.0005 after the release time.
TEST (RiserVoice, ReleaseStartsOnceAndLastsAtLeastFiveMilliseconds)
{
    constexpr float rate = 48000.0f;
    RiserShared shared;
    shared.settings = TolvaquenProcessor().readRiserSettings();
    shared.settings.release = 0.5f;

    RiserEngine engine;
    engine.setSampleRate (rate);
    engine.start (60, 1.0f, 8192, 1u, shared);
    engine.beginRelease();
    const auto coefficient = engine.releaseCoefficient;
    EXPECT_NEAR (std::pow (coefficient, 0.5f * rate), 0.0005f, 1.0e-5f);

    engine.settings.release = 0.05f;
    engine.beginRelease();
    EXPECT_EQ (engine.releaseCoefficient, coefficient);

    for (const auto releaseSeconds : { 0.0f, 0.001f })
    {
        SCOPED_TRACE (releaseSeconds);
        shared.settings.release = releaseSeconds;
        engine.start (60, 1.0f, 8192, 1u, shared);
        engine.beginRelease();
        EXPECT_NEAR (std::pow (engine.releaseCoefficient, 0.005f * rate), 0.0005f, 1.0e-5f);
    }
}

// At 64 kHz a riser of 64 ms steps by exactly 2^-12, so its progress lands on 1 and, turned
// back, on 0: the release begins on the very sample that reaches the start.
TEST (RiserVoice, TurnedRiserReleasesOnTheSampleItReachesTheStart)
{
    RiserShared shared;
    shared.settings = TolvaquenProcessor().readRiserSettings();
    shared.settings.play = oneShot;
    shared.settings.direction = upAndBack;
    shared.riserLengthSeconds = 0.064f;

    RiserEngine engine;
    engine.setSampleRate (64000.0);
    engine.start (60, 1.0f, 8192, 1u, shared);

    std::vector<float> left (4096), right (4096);
    engine.render (left.data(), right.data(), 4096);
    EXPECT_EQ (engine.progress, 1.0f);
    EXPECT_TRUE (engine.returning);

    engine.render (left.data(), right.data(), 4095);
    EXPECT_EQ (engine.state, VoiceState::hold);
    engine.render (left.data(), right.data(), 1);
    EXPECT_EQ (engine.progress, 0.0f);
    EXPECT_EQ (engine.state, VoiceState::release);
}

// A riser already dying away runs on to the top but no longer turns back there, even when
// up and back is chosen on its way.
TEST (RiserVoice, ReleasedRiserDoesNotTurnAtTheTop)
{
    RiserShared shared;
    shared.settings = TolvaquenProcessor().readRiserSettings();
    shared.settings.play = hold;
    shared.settings.release = 1.0f;
    shared.riserLengthSeconds = 0.05f;

    RiserEngine engine;
    engine.setSampleRate (48000.0);
    engine.start (60, 1.0f, 8192, 1u, shared);

    std::vector<float> left (4800), right (4800);
    engine.render (left.data(), right.data(), 480);
    engine.keyHeld = false;
    engine.beginRelease();

    shared.settings.direction = upAndBack;
    engine.refresh (shared);
    engine.render (left.data(), right.data(), 4800);

    EXPECT_EQ (engine.progress, 1.0f);
    EXPECT_FALSE (engine.returning);
    EXPECT_EQ (engine.state, VoiceState::release);
}

// The direction alone says which way the riser goes; the octave count only how far.
TEST (RiserVoice, TargetLiesTheOctavesAwayInTheChosenDirection)
{
    const struct
    {
        int direction, octaves, target;
    } cases[] = { { up, 2, 84 }, { down, 2, 36 }, { upAndBack, 1, 72 }, { up, -2, 84 }, { down, -3, 24 } };

    for (const auto& c : cases)
    {
        RiserEngine engine;
        engine.playedNote = 60;
        engine.settings.direction = c.direction;
        engine.settings.octaves = c.octaves;
        EXPECT_EQ (engine.getTargetNote(), c.target) << "direction " << c.direction << ", octaves " << c.octaves;
    }
}

TEST (RiserVoice, VelocityGivesGainFromPointThreeFiveToOne)
{
    const struct
    {
        float velocity, gain;
    } cases[] = { { 0.0f, 0.35f }, { 0.5f, 0.675f }, { 1.0f, 1.0f }, { 1.5f, 1.0f }, { -0.2f, 0.35f } };

    for (const auto& c : cases)
    {
        VoiceRig rig;
        rig.voices[0]->startNote (60, c.velocity, nullptr, 8192);
        EXPECT_FLOAT_EQ (rig.voices[0]->getEngine().velocityGain, c.gain) << "velocity " << c.velocity;
    }

    // Heard through the processor: the softest note (MIDI velocity 1) plays at about 0.355 of the loudest.
    const auto rmsAtVelocity = [] (float velocity) {
        ProcessorHarness host;
        host.setParameter (Ids::gain, -24.0f); // keeps the output stage's tanh nearly linear
        host.setParameter (Ids::hall, 0.0f);
        host.setParameter (Ids::swell, 0.0f);
        host.setParameter (Ids::swirl, 0.0f);
        host.noteOn (60, velocity);
        host.render (0.1);
        const auto out = host.render (0.4);
        return out.getRMSLevel (0, 0, out.getNumSamples());
    };

    EXPECT_NEAR (rmsAtVelocity (1.0f / 127.0f) / rmsAtVelocity (1.0f), 0.35f + 0.65f / 127.0f, 0.03f);
}

TEST (RiserVoice, PitchWheelBendsTwoSemitonesEachWay)
{
    const struct
    {
        int wheel;
        float semitones;
    } cases[] = { { 8192, 0.0f }, { 0, -2.0f }, { 16383, 1.999755859375f }, { 12288, 1.0f } };

    for (const auto& c : cases)
    {
        VoiceRig rig;
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        rig.render (buffer, midi);

        midi.clear();
        midi.addEvent (juce::MidiMessage::pitchWheel (1, c.wheel), 0);
        rig.render (buffer, midi);

        const auto& engine = rig.voicePlaying (60)->getEngine();
        EXPECT_EQ (engine.pitchBend, c.semitones) << "wheel " << c.wheel;

        // A note started with the wheel already moved starts bent.
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 62, 1.0f), 0);
        rig.render (buffer, midi);
        EXPECT_EQ (rig.voicePlaying (62)->getEngine().pitchBend, c.semitones) << "wheel " << c.wheel;
    }
}

TEST (RiserVoice, NinthNoteTakesAVoiceWithoutRelease)
{
    VoiceRig rig;
    rig.shared.settings.play = hold;
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;

    for (int i = 0; i < 8; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 2 * i, 1.0f), 0);

    rig.render (buffer, midi);
    rig.render (buffer);

    // A short block, so the new riser is still in its attack afterwards.
    juce::AudioBuffer<float> shortBuffer (2, 64);
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 72, 1.0f), 0);
    rig.render (shortBuffer, midi);

    auto sounding = 0, stolen = 0;

    for (int i = 0; i < 8; ++i)
    {
        const auto note = 48 + 2 * i;
        const auto* voice = rig.voicePlaying (note);

        if (voice == nullptr)
            ++stolen;
        else
            EXPECT_EQ (voice->getEngine().state, VoiceState::hold) << "note " << note;
    }

    for (const auto* voice : rig.voices)
        if (voice->getEngine().state != VoiceState::idle)
            ++sounding;

    EXPECT_EQ (stolen, 1);
    EXPECT_EQ (sounding, 8);

    const auto* newVoice = rig.voicePlaying (72);
    ASSERT_NE (newVoice, nullptr);
    EXPECT_EQ (newVoice->getEngine().state, VoiceState::attack);
    EXPECT_EQ (newVoice->getEngine().playedNote, 72);
    EXPECT_NEAR (newVoice->getEngine().envelope, 64.0f / 192.0f, 1.0e-5f);
    EXPECT_NEAR (newVoice->getEngine().progress, 64.0f / (48000.0f * 2.0f), 1.0e-7f);
}

TEST (RiserVoice, SampleRateChangeSilencesEveryVoice)
{
    ProcessorHarness host;
    host.setParameter (Ids::play, (float) hold);

    for (int i = 0; i < 8; ++i)
        host.noteOn (48 + 3 * i);

    host.render (0.2);
    ASSERT_GE (host.processor.displayProgress.load(), 0.0f);

    host.prepare (96000.0, 512);
    const auto out = host.render (0.05);

    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    EXPECT_EQ (host.processor.displayProgress.load(), -1.0f);

    // The same rate again leaves sounding voices alone.
    host.noteOn (60);
    host.render (0.05);
    host.prepare (96000.0, 512);
    host.render (0.01);
    EXPECT_GE (host.processor.displayProgress.load(), 0.0f);

    // A voice handed a new rate on its own, outside a synthesiser, falls silent as well.
    VoiceRig rig;
    rig.voices[0]->startNote (60, 1.0f, nullptr, 8192);
    juce::AudioBuffer<float> buffer (2, 64);
    rig.voices[0]->renderNextBlock (buffer, 0, 64);
    ASSERT_GT (rig.voices[0]->getEngine().envelope, 0.0f);
    rig.voices[0]->setCurrentPlaybackSampleRate (96000.0);
    EXPECT_EQ (rig.voices[0]->getEngine().state, VoiceState::idle);
    EXPECT_EQ (rig.voices[0]->getEngine().envelope, 0.0f);
}

// One fifteenth of a second and four samples more, rounded up: 61380 and 61395 Hz fall on
// either side of 4096 samples, 32000 Hz needs more than its sixteenth of a second.
TEST (RiserVoice, DelayLinesHoldOneFifteenthOfASecondRoundedUpToAPowerOfTwo)
{
    const struct
    {
        double rate;
        size_t length;
    } cases[] = { { 32000.0, 4096 }, { 44100.0, 4096 }, { 48000.0, 4096 }, { 61380.0, 4096 }, { 61395.0, 8192 }, { 88200.0, 8192 }, { 96000.0, 8192 }, { 192000.0, 16384 } };

    for (const auto& c : cases)
    {
        RiserShared shared;
        RiserSynthVoice voice (shared);
        voice.setCurrentPlaybackSampleRate (c.rate);
        EXPECT_EQ (voice.getSampleRate(), c.rate);

        for (const auto& line : voice.getEngine().toneLines)
        {
            EXPECT_EQ (line.buffer.size(), c.length) << c.rate;
            EXPECT_EQ (line.mask, c.length - 1) << c.rate;
        }

        voice.setCurrentPlaybackSampleRate (0.0);
        EXPECT_EQ (voice.getEngine().toneLines[1].buffer.size(), c.length) << "a rate of 0 changes nothing";
    }
}

TEST (RiserVoice, RenderingBeforeAnySampleRateIsSilentAndFreesTheVoice)
{
    RiserShared shared;
    shared.settings = TolvaquenProcessor().readRiserSettings();
    RiserSynthesiser synth;
    auto* voice = synth.addVoice (new RiserSynthVoice (shared));
    synth.addSound (new RiserSound());
    synth.noteOn (1, 60, 1.0f);
    ASSERT_TRUE (voice->isVoiceActive());

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    voice->renderNextBlock (buffer, 0, 256);

    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (dynamic_cast<RiserSynthVoice*> (voice)->getEngine().state, VoiceState::idle);
    EXPECT_FALSE (voice->isVoiceActive());
}

TEST (RiserVoice, VoiceEndingMidBlockAddsNothingAfterItsLastSampleAndIsFree)
{
    VoiceRig rig;
    rig.shared.settings.play = oneShot;
    rig.shared.settings.release = 0.01f;
    rig.shared.riserLengthSeconds = 0.01f;

    juce::AudioBuffer<float> buffer (2, 4096);
    constexpr float marker = 0.25f;

    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), marker, buffer.getNumSamples());

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    rig.render (buffer, midi);

    EXPECT_EQ (rig.voicePlaying (60), nullptr);
    EXPECT_FALSE (rig.voices[0]->isVoiceActive());

    auto lastTouched = -1;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (0, i) != marker)
            lastTouched = i;

    // 10 ms of rise and 10 ms of release at 48 kHz.
    EXPECT_NEAR (lastTouched, 960, 4);

    for (int c = 0; c < 2; ++c)
        for (int i = lastTouched + 1; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), marker) << "channel " << c << " sample " << i;
}

// The synthesiser cuts voices off without a tail when it changes the sample rate or is told
// to: they fall silent at once and are free for the next note.
TEST (RiserVoice, CutOffWithoutTailFallsSilentAtOnceAndFreesTheVoice)
{
    VoiceRig rig;
    rig.shared.settings.play = hold;
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, 1.0f), 0);
    rig.render (buffer, midi);
    ASSERT_GT (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);

    rig.synth.allNotesOff (0, false);

    for (const auto* voice : rig.voices)
    {
        EXPECT_FALSE (voice->isVoiceActive());
        EXPECT_EQ (voice->getEngine().state, VoiceState::idle);
        EXPECT_EQ (voice->getEngine().envelope, 0.0f);
    }

    buffer.clear();
    rig.render (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);
}

TEST (RiserVoice, PlaysTheRiserSoundOnly)
{
    struct OtherSound final : public juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };

    RiserShared shared;
    RiserSynthVoice voice (shared);
    RiserSound riser;
    OtherSound other;

    EXPECT_TRUE (voice.canPlaySound (&riser));
    EXPECT_FALSE (voice.canPlaySound (&other));
    EXPECT_FALSE (voice.canPlaySound (nullptr));
}

// A buffer without channels has nowhere to put the riser; the voice goes on sounding.
TEST (RiserVoice, BufferWithoutChannelsIsLeftAlone)
{
    VoiceRig rig;
    rig.voices[0]->startNote (60, 1.0f, nullptr, 8192);

    juce::AudioBuffer<float> noChannels (0, 64);
    rig.voices[0]->renderNextBlock (noChannels, 0, 64);

    EXPECT_EQ (rig.voices[0]->getEngine().state, VoiceState::attack);
    EXPECT_EQ (rig.voices[0]->getEngine().envelope, 0.0f);
}

// xorshift stays at zero once there, so a seed that would come out as zero is replaced. Each
// of these seed counters, once advanced for the note, would give a zero seed: to the left
// noise, to the right noise and to the crackle in turn.
TEST (RiserVoice, NoNoiseSourceStartsFromASeedOfZero)
{
    for (const auto seedCounter : { 0x6A8A61E6u, 0x6844B80Au, 0x16AE48DEu })
    {
        SCOPED_TRACE (seedCounter);
        RiserShared shared;
        shared.settings = TolvaquenProcessor().readRiserSettings();
        RiserSynthVoice voice (shared);
        RiserSynthVoiceProbe::fixSeedCounter (voice, seedCounter);
        voice.setCurrentPlaybackSampleRate (48000.0);
        voice.startNote (60, 1.0f, nullptr, 8192);

        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        voice.renderNextBlock (buffer, 0, 64);

        const auto& engine = voice.getEngine();
        EXPECT_NE (engine.channelNoise[0].seed, 0u);
        EXPECT_NE (engine.channelNoise[1].seed, 0u);
        EXPECT_NE (engine.crackleNoise.seed, 0u);
    }
}

// However short a length the riser is handed, it lasts 10 ms: a length of zero would step the
// rise by an infinite amount.
TEST (RiserVoice, RiserLastsAtLeastTenMilliseconds)
{
    const struct
    {
        float handed, lasts;
    } cases[] = { { 0.0f, 0.01f }, { -1.0f, 0.01f }, { 0.005f, 0.01f }, { 0.015f, 0.015f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.handed);
        RiserShared shared;
        shared.settings = TolvaquenProcessor().readRiserSettings();
        shared.riserLengthSeconds = c.handed;

        RiserEngine engine;
        engine.setSampleRate (48000.0);
        engine.start (60, 1.0f, 8192, 1u, shared);
        EXPECT_EQ (engine.lengthSeconds, c.lasts);

        engine.refresh (shared);
        EXPECT_EQ (engine.lengthSeconds, c.lasts);

        std::vector<float> left (1024), right (1024);
        engine.render (left.data(), right.data(), juce::roundToInt (0.5f * c.lasts * 48000.0f));
        EXPECT_NEAR (engine.progress, 0.5f, 1.0e-3f);
    }
}

// A start plays the new riser from silence, whatever the engine played before: a second start
// mid-sound renders sample for sample what a fresh engine renders. The first riser runs up and
// part of the way back, rough and ringing, so that every state the chain keeps is stirred up.
TEST (RiserVoice, EveryStartBeginsFromSilenceWhateverPlayedBefore)
{
    constexpr int blockSize = 480;

    const auto renderInto = [] (RiserEngine& engine, std::vector<float>& left, std::vector<float>& right) {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);

        for (size_t start = 0; start < left.size(); start += blockSize)
            engine.render (left.data() + start, right.data() + start, (int) std::min (left.size() - start, (size_t) blockSize));
    };

    for (int colour = 0; colour < 7; ++colour)
    {
        SCOPED_TRACE (colour);
        RiserShared before;
        before.settings = TolvaquenProcessor().readRiserSettings();
        before.settings.noise = colour;
        before.settings.direction = upAndBack;
        before.settings.rough = 0.8f;
        before.settings.tone = 0.9f;
        before.settings.swirl = 1.0f;
        before.riserLengthSeconds = 0.05f;

        RiserShared shared;
        shared.settings = TolvaquenProcessor().readRiserSettings();
        shared.settings.noise = colour;

        std::vector<float> freshLeft (4 * blockSize), freshRight (4 * blockSize);
        RiserEngine fresh;
        fresh.setSampleRate (48000.0);
        fresh.start (60, 0.8f, 8192, 7u, shared);
        renderInto (fresh, freshLeft, freshRight);

        // More than the comb's whole delay line of 4096 samples, and not a whole number of the
        // eight-sample stretches between coefficient updates.
        std::vector<float> left (9 * blockSize + 3), right (9 * blockSize + 3);
        RiserEngine used;
        used.setSampleRate (48000.0);
        used.start (40, 1.0f, 0, 3u, before);
        renderInto (used, left, right);
        ASSERT_TRUE (used.returning);
        ASSERT_EQ (used.state, VoiceState::hold);

        left.resize (freshLeft.size());
        right.resize (freshRight.size());
        used.start (60, 0.8f, 8192, 7u, shared);
        renderInto (used, left, right);

        EXPECT_EQ (left, freshLeft);
        EXPECT_EQ (right, freshRight);
    }
}

// The engine stops on the sample at which its voice falls idle and says how many it rendered;
// played one sample at a time, a twin shows which sample that is.
TEST (RiserVoice, RenderStopsOnTheSampleTheVoiceFallsIdle)
{
    RiserShared shared;
    shared.settings = TolvaquenProcessor().readRiserSettings();
    shared.settings.play = oneShot;
    shared.settings.release = 0.01f;
    shared.riserLengthSeconds = 0.01f;

    RiserEngine twin;
    twin.setSampleRate (48000.0);
    twin.start (60, 1.0f, 8192, 1u, shared);
    float left = 0.0f, right = 0.0f;
    auto samples = 0;

    while (twin.state != VoiceState::idle && samples < 48000)
    {
        twin.render (&left, &right, 1);
        ++samples;
    }

    RiserEngine engine;
    engine.setSampleRate (48000.0);
    engine.start (60, 1.0f, 8192, 1u, shared);
    std::vector<float> block (4096), otherBlock (4096);

    EXPECT_EQ (engine.render (block.data(), otherBlock.data(), 4096), samples);
    EXPECT_EQ (engine.state, VoiceState::idle);
    EXPECT_EQ (engine.progress, twin.progress);
}

//==============================================================================
struct DisplayCase
{
    const char* name;
    int direction;
    bool targetMode;
    int octavesIndex;
    int targetIndex;
    int firstNote, secondNote;
    float expectedTarget;
};

class ShownVoice : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P (ShownVoice, IsTheSoundingVoiceThatStartedLast)
{
    const auto& row = GetParam();
    ProcessorHarness host;
    host.setParameter (Ids::play, (float) hold);
    host.setParameter (Ids::direction, (float) row.direction);
    host.setParameter (Ids::targetMode, row.targetMode ? 1.0f : 0.0f);
    host.setParameter (Ids::octaves, (float) row.octavesIndex);
    host.setParameter (Ids::target, (float) row.targetIndex);
    host.setParameter (Ids::length, (float) lengthOneBar);
    host.setParameter (Ids::release, 0.05f);

    // Both start in the first block; the later one is shown.
    host.noteOn (row.firstNote, 1.0f, 0);
    host.noteOn (row.secondNote, 1.0f, 100);
    host.processBlock (480);

    EXPECT_EQ (host.processor.displayNote.load(), (float) row.secondNote);
    EXPECT_EQ (host.processor.displayTarget.load(), row.expectedTarget);
    EXPECT_EQ (host.processor.displayUpAndBack.load(), row.direction == upAndBack);
    EXPECT_FALSE (host.processor.displayReturning.load());
    EXPECT_NEAR (host.processor.displayProgress.load(), 380.0f / 96000.0f, 1.0e-6f);

    // Its release shows 2 plus its progress; the earlier voice is still rising but not shown.
    host.noteOff (row.secondNote);
    host.processBlock (480);

    if (row.direction == upAndBack)
    {
        // Back at the start after 380 samples, then releasing from exactly 0.
        EXPECT_TRUE (host.processor.displayReturning.load());
        EXPECT_EQ (host.processor.displayProgress.load(), 2.0f);
    }
    else
    {
        EXPECT_NEAR (host.processor.displayProgress.load(), 2.0f + 860.0f / 96000.0f, 1.0e-6f);
    }

    // Once only the first voice sounds, it is shown.
    host.render (0.1);
    EXPECT_EQ (host.processor.displayNote.load(), (float) row.firstNote);

    // With nothing sounding the progress reads -1 and the rest keeps the last shown voice.
    host.noteOff (row.firstNote);
    host.render (1.0);
    EXPECT_EQ (host.processor.displayProgress.load(), -1.0f);
    EXPECT_EQ (host.processor.displayNote.load(), (float) row.firstNote);
}

INSTANTIATE_TEST_SUITE_P (
    RiserVoice,
    ShownVoice,
    ::testing::Values (DisplayCase { "TwoOctavesUp", up, false, 1, 60, 48, 55, 79.0f },
                       DisplayCase { "ThreeOctavesDown", down, false, 2, 60, 72, 84, 48.0f },
                       DisplayCase { "UpAndBackCountsUpwards", upAndBack, false, 0, 60, 40, 41, 53.0f },
                       DisplayCase { "FixedTargetNote", up, true, 1, 12, 60, 62, 36.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
