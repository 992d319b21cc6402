/*
 * Drives the hosted plug-in through the lifecycles a host may impose. It creates, renders and
 * destroys instances again and again at changing rates and block sizes. It prepares one instance
 * again while it is in use. It runs four instances in turn, block by block, each with its own play
 * head. Every test renders through HostRendering and checks that no frame went non-finite or past
 * -1..1, and that sound came out wherever a note was played. The multi-instance test advances each
 * play head after its block so that each transport moves on as a host's would.
 */
#include "HostPlayHead.h"
#include "HostRendering.h"
#include "HostedTolvaquen.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// Returns a callback that queues one note-on at offset 0 of the block that starts at frame 0 and
// does nothing in later blocks, so each render plays exactly one note from the first sample.
HostRendering::BeforeBlock oneNoteAtTheStart (int note)
{
    return [note] (juce::int64 frame, int, juce::MidiBuffer& midi) {
        if (frame == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    };
}

// A host that loads and unloads the plug-in again and again, changing rate and block size.
TEST (HostLifecycle, RepeatedCreatePrepareReleaseDestroy)
{
    const std::array<double, 4> rates { 44100.0, 48000.0, 96000.0, 22050.0 };
    const std::array<int, 4> blockSizes { 64, 512, 1, 4096 };

    for (int cycle = 0; cycle < 20; ++cycle)
    {
        // The rate changes every cycle while the block size changes every five cycles. Cycle 7,
        // for example, gives rates[3] = 22050 Hz and blockSizes[1] = 512. Five consecutive cycles
        // cover all four rates, so every rate meets every block size at least once.
        const auto rate = rates[(size_t) cycle % rates.size()];
        const auto blockSize = blockSizes[(size_t) cycle / 5 % blockSizes.size()];

        auto instance = HostedTolvaquen::create (rate, blockSize);
        ASSERT_NE (instance, nullptr) << cycle;

        // Renders 50 ms plus one block, so even 4096-frame blocks at 22050 Hz (1102 + 4096 = 5198
        // frames) take two calls. The note rises by one each cycle.
        const auto output = HostRendering::render (*instance, (juce::int64) (0.05 * rate) + blockSize, blockSize, oneNoteAtTheStart (60 + cycle));
        EXPECT_LT (output.firstBadFrame, 0) << cycle;
        EXPECT_GT (output.peak(), 0.0f) << cycle;

        // Released before the instance is destroyed, so both teardown steps run in every cycle.
        instance->releaseResources();
        instance.reset();
    }
}

// One instance prepared again at other rates and block sizes while a riser sounds.
TEST (HostLifecycle, PreparedAgainAtOtherRatesKeepsPlaying)
{
    const auto instance = HostedTolvaquen::create (44100.0, 512);
    ASSERT_NE (instance, nullptr);

    const std::array<std::pair<double, int>, 5> setups { { { 44100.0, 512 }, { 96000.0, 128 }, { 48000.0, 4096 }, { 48000.0, 33 }, { 44100.0, 1 } } };

    for (const auto& [rate, blockSize] : setups)
    {
        // The order a host uses to prepare again: release, then declare no inputs and two outputs
        // at the new rate and size, then prepare.
        instance->releaseResources();
        instance->setPlayConfigDetails (0, 2, rate, blockSize);
        instance->prepareToPlay (rate, blockSize);

        // 200 ms per setup. With 1-frame blocks at 44.1 kHz, that is 8820 separate processBlock
        // calls.
        const auto output = HostRendering::render (*instance, (juce::int64) (0.2 * rate), blockSize, oneNoteAtTheStart (55));
        EXPECT_LT (output.firstBadFrame, 0) << rate << " Hz, " << blockSize;
        EXPECT_GT (output.peak(), 0.01f) << rate << " Hz, " << blockSize;
    }
}

// Four instances processed in turn, block by block, as a host runs four tracks: each riser ends
// when its own host tempo says, and the instance that is given no note stays silent.
TEST (HostLifecycle, SeveralInstancesAtOnceKeepTheirOwnTempoAndNotes)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    const std::array<double, 4> tempos { 240.0, 120.0, 80.0, 160.0 };
    const std::array<bool, 4> played { true, true, true, false };

    std::array<std::unique_ptr<juce::AudioPluginInstance>, 4> instances;
    std::array<HostPlayHead, 4> playHeads;
    std::array<HostOutput, 4> outputs;

    for (size_t i = 0; i < instances.size(); ++i)
    {
        instances[i] = HostedTolvaquen::create (sampleRate, blockSize);
        ASSERT_NE (instances[i], nullptr) << i;

        // No release and no hall, so silence follows the top of the riser without a tail and the
        // last sounding frame marks its end.
        HostRendering::setParameter (*instances[i], "Ausklang", 0.0f);
        HostRendering::setParameter (*instances[i], "Hall", 0.0f);
        // The empty block delivers the queued parameter changes before any note is played.
        HostedTolvaquen::processBlock (*instances[i]);

        playHeads[i].set (tempos[i]);
        // Each instance reads only its own play head. The pointers are cleared again before the
        // test ends.
        instances[i]->setPlayHead (&playHeads[i]);
        outputs[i].sampleRate = sampleRate;
    }

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    // Four seconds of blocks. Within each block span, all four instances share one buffer, which
    // is cleared before each of them so that none hears another's output.
    for (juce::int64 frame = 0; frame < (juce::int64) (4.0 * sampleRate); frame += blockSize)
    {
        for (size_t i = 0; i < instances.size(); ++i)
        {
            block.clear();
            midi.clear();

            // Only in the first block, each played instance gets its own channel, note and sample
            // offset, all derived from i.
            if (frame == 0 && played[i])
                midi.addEvent (juce::MidiMessage::noteOn (1 + (int) i, 50 + (int) i, 1.0f), (int) i);

            instances[i]->processBlock (block, midi);
            outputs[i].append (block);
            // Advanced after the block, so the next block of this instance sees a transport 256
            // frames later.
            playHeads[i].advance (blockSize, sampleRate);
        }
    }

    for (size_t i = 0; i < instances.size(); ++i)
    {
        instances[i]->setPlayHead (nullptr);
        EXPECT_LT (outputs[i].firstBadFrame, 0) << i;

        if (played[i])
            EXPECT_NEAR (outputs[i].lastSoundingSecond(), 4.0 * 60.0 / tempos[i], 0.03) << i;
        else
            EXPECT_EQ (outputs[i].peak(), 0.0f) << i;
    }
}
} // namespace
