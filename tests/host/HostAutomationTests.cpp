/*
 * Drives the hosted instrument as a host would. The parameterised test runs at 44.1, 48 and 96 kHz
 * and renders fifteen seconds with random block sizes, automation, tempo changes and MIDI. It
 * fails if HostOutput marks any frame bad, and then lists the last forty changes. A second test
 * sets the gain to zero one second into a note and expects the level to drop.
 */
#include "HostPlayHead.h"
#include "HostRendering.h"
#include "HostedTolvaquen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace
{
constexpr int largestBlock = 4096;
constexpr double secondsPerRate = 15.0;

// Block sizes spread evenly over their logarithm, so that tiny blocks are as common as large ones;
// now and then an empty block, with which hosts hand over parameter changes alone.
int nextBlockSize (juce::Random& random)
{
    if (random.nextInt (50) == 0)
        return 0;

    // The size is log-uniform: exp(u·ln 4097) runs from 1 to 4097 and is clamped to 4096, and its
    // median is √4097 ≈ 64, so half the blocks have 64 samples or fewer.
    return juce::jlimit (1, largestBlock, (int) std::exp (random.nextDouble() * std::log ((double) largestBlock + 1.0)));
}

// Automation lands on the ends of a range as often as inside it.
float nextAutomationValue (juce::Random& random)
{
    const auto pick = random.nextInt (5);
    // Each end gets one pick in five, and the other three picks fall anywhere in 0..1.
    return pick == 0 ? 0.0f : pick == 1 ? 1.0f
                                        : random.nextFloat();
}

juce::MidiMessage nextMidiEvent (juce::Random& random, std::vector<std::pair<int, int>>& held)
{
    const auto channel = 1 + random.nextInt (16);
    const auto pick = random.nextInt (20);

    // Picks 0–8 start a note, 9–14 release a held note, 15–17 bend the pitch, 18 sets the sustain
    // pedal (controller 64) and 19 sends all-notes-off. With nothing held, every pick starts a
    // note.
    if (pick < 9 || held.empty())
    {
        const auto note = random.nextInt (128);
        held.emplace_back (channel, note);
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random.nextInt (127)));
    }

    if (pick < 15)
    {
        const auto index = (size_t) random.nextInt ((int) held.size());
        const auto [heldChannel, note] = held[index];
        held.erase (held.begin() + (std::ptrdiff_t) index);
        return juce::MidiMessage::noteOff (heldChannel, note);
    }

    if (pick < 18)
        return juce::MidiMessage::pitchWheel (channel, random.nextInt (16384));

    if (pick < 19)
        return juce::MidiMessage::controllerEvent (channel, 64, random.nextBool() ? 127 : 0);

    held.clear();
    return juce::MidiMessage::allNotesOff (channel);
}

class HostAutomation : public ::testing::TestWithParam<double>
{
};

// Every parameter, bypass included, automated from block to block while notes come and go on
// all sixteen channels, with block sizes from 1 to 4096 changing at every block.
TEST_P (HostAutomation, EveryParameterWhileNotesPlayKeepsTheOutputInRange)
{
    const auto sampleRate = GetParam();
    const auto instance = HostedTolvaquen::create (sampleRate, largestBlock);
    ASSERT_NE (instance, nullptr);

    HostPlayHead playHead;
    playHead.set (120.0);
    instance->setPlayHead (&playHead);

    const auto parameters = instance->getParameters();
    std::vector<juce::AudioProcessorParameter*> automated;

    for (auto* parameter : parameters)
        if (parameter->isAutomatable())
            automated.push_back (parameter);

    // This count is fixed for the instrument and must change whenever an automatable parameter is
    // added or removed.
    ASSERT_EQ (automated.size(), 23u);

    // Seeding with the rate makes every run repeatable while giving each rate its own sequence.
    juce::Random random ((juce::int64) sampleRate);
    std::vector<std::pair<int, int>> held;
    std::deque<juce::String> recent;
    size_t nextParameter = 0;
    const auto numFrames = (juce::int64) (secondsPerRate * sampleRate);

    juce::AudioBuffer<float> block (2, largestBlock);
    juce::MidiBuffer midi;
    HostOutput output;
    output.sampleRate = sampleRate;

    const auto remember = [&recent] (const juce::String& what) {
        recent.push_back (what);

        if (recent.size() > 40)
            recent.pop_front();
    };

    for (juce::int64 frame = 0; frame < numFrames && output.firstBadFrame < 0;)
    {
        // The extremes come first, then anything in between.
        const auto numSamples = frame == 0 ? 1 : frame == 1 ? largestBlock
                                                            : nextBlockSize (random);
        // avoidReallocating keeps the 4096-sample allocation and changes only the length in use.
        block.setSize (2, numSamples, false, false, true);
        block.clear();
        midi.clear();

        // One parameter in turn, so that each is automated again and again, and one at random.
        for (auto* parameter : { automated[nextParameter++ % automated.size()], automated[(size_t) random.nextInt ((int) automated.size())] })
        {
            // Bypassed now and then, as a host's bypass button is pressed.
            const auto value = parameter == instance->getBypassParameter() ? (random.nextInt (8) == 0 ? 1.0f : 0.0f)
                                                                           : nextAutomationValue (random);
            parameter->setValue (value);
            remember (parameter->getName (64) + " = " + parameter->getText (value, 64));
        }

        if (random.nextInt (40) == 0)
        {
            playHead.set (20.0 + random.nextDouble() * 380.0, 1 + random.nextInt (12), 1 << random.nextInt (5));
            remember ("tempo and time signature changed");
        }

        // The expected number of events is the block's share of a twelfth of a second. At 48 kHz a
        // 10000-sample block gives 2.5, which means two certain events and a third with
        // probability 0.5.
        const auto eventChance = numSamples == 0 ? 0.0 : (double) numSamples / (sampleRate / 12.0);

        for (auto chance = eventChance; chance > 0.0; chance -= 1.0)
        {
            if (random.nextDouble() >= chance)
                break;

            const auto message = nextMidiEvent (random, held);
            midi.addEvent (message, random.nextInt (juce::jmax (1, numSamples)));
            remember (message.getDescription());
        }

        instance->processBlock (block, midi);
        output.append (block);
        playHead.advance (numSamples, sampleRate);
        frame += numSamples;
    }

    // playHead is declared after instance, so it is destroyed first, and the instance must not
    // keep a pointer to it.
    instance->setPlayHead (nullptr);

    juce::String lastChanges;

    for (const auto& change : recent)
        lastChanges << change << "\n";

    EXPECT_LT (output.firstBadFrame, 0) << "at " << (double) output.firstBadFrame / sampleRate << " s, after:\n"
                                        << lastChanges;
    // The run must also have made sound, so a silent instrument cannot pass.
    EXPECT_GT (output.peak(), 0.05f);
}

INSTANTIATE_TEST_SUITE_P (SampleRates, HostAutomation, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param) + "Hz"; });

double meanPeak (const HostOutput& output, double fromSecond, double toSecond)
{
    // framePeaks holds one value per frame, and the end is clamped to what was rendered: at 48 kHz
    // the range 0.9–1.0 s averages frames 43200 to 47999.
    const auto from = (size_t) (fromSecond * output.sampleRate);
    const auto to = std::min (output.framePeaks.size(), (size_t) (toSecond * output.sampleRate));
    auto sum = 0.0;

    for (auto i = from; i < to; ++i)
        sum += output.framePeaks[i];

    return to > from ? sum / (double) (to - from) : 0.0;
}

// The host's automation arrives inside the plug-in's processing, not only in its controller.
TEST (HostAutomationReach, GainAutomatedMidRiserTurnsItDown)
{
    constexpr double sampleRate = 48000.0;
    const auto instance = HostedTolvaquen::create (sampleRate, 480);
    ASSERT_NE (instance, nullptr);

    const auto output = HostRendering::render (*instance, (juce::int64) (1.2 * sampleRate), 480, [&] (juce::int64 frame, int, juce::MidiBuffer& midi) {
        if (frame == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

        // 48000 is a whole number of 480-frame blocks, so one block starts exactly at one second.
        if (frame == (juce::int64) sampleRate)
            HostRendering::setParameter (*instance, "Lautstärke", 0.0f);
    });

    EXPECT_LT (output.firstBadFrame, 0);

    const auto before = meanPeak (output, 0.9, 1.0);
    const auto after = meanPeak (output, 1.05, 1.15);
    EXPECT_GT (before, 0.01);
    EXPECT_LT (after, 0.2 * before);
}
} // namespace
