#include "HostPlayHead.h"
#include "HostRendering.h"
#include "HostedTolvaquen.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct Transport
{
    juce::Optional<double> bpm;
    int numerator;
    int denominator;
};

struct TransportChange
{
    const char* name;
    Transport before;
    double changeSecond;
    Transport after;
    double expectedEndSecond;
};

// A one-shot riser of "1 Takt" with the shortest release and no hall, so it falls silent as soon
// as it reaches the top. A change of tempo or time signature changes its speed from there on.
const std::vector<TransportChange> transportChanges {
    { "steady 60 BPM in 4/4", { 60.0, 4, 4 }, 1.0, { 60.0, 4, 4 }, 4.0 },
    { "60 to 240 BPM", { 60.0, 4, 4 }, 1.0, { 240.0, 4, 4 }, 1.0 + 0.75 * 1.0 },
    { "60 BPM from 4/4 to 2/4", { 60.0, 4, 4 }, 1.0, { 60.0, 2, 4 }, 1.0 + 0.75 * 2.0 },
    { "240 BPM in 4/4 to 60 BPM in 6/8", { 240.0, 4, 4 }, 0.5, { 60.0, 6, 8 }, 0.5 + 0.5 * 3.0 },
    { "90 BPM in 3/4 to 180 BPM in 7/8", { 90.0, 3, 4 }, 1.0, { 180.0, 7, 8 }, 1.0 + 0.5 * (3.5 * 60.0 / 180.0) },
    // Without a tempo from the host the riser follows "Tempo ohne DAW", 120 BPM.
    { "host without a tempo, then 60 BPM", { {}, 4, 4 }, 1.0, { 60.0, 4, 4 }, 1.0 + 0.5 * 4.0 },
    // What a host should not send is replaced: no usable tempo by "Tempo ohne DAW", a tempo out of
    // range by its nearest end, a broken time signature by 4/4.
    { "host tempo 0", { 0.0, 4, 4 }, 0.5, { 0.0, 4, 4 }, 2.0 },
    { "host tempo not a number", { std::numeric_limits<double>::quiet_NaN(), 4, 4 }, 0.5, { std::numeric_limits<double>::quiet_NaN(), 4, 4 }, 2.0 },
    { "host tempo infinite", { std::numeric_limits<double>::infinity(), 4, 4 }, 0.1, { std::numeric_limits<double>::infinity(), 4, 4 }, 0.6 },
    { "host tempo far too fast", { 1.0e9, 4, 4 }, 0.1, { 1.0e9, 4, 4 }, 0.6 },
    { "time signature 0/0", { 60.0, 0, 0 }, 1.0, { 60.0, 0, 0 }, 4.0 },
    { "time signature 1/64", { 60.0, 1, 64 }, 0.01, { 60.0, 1, 64 }, 0.0625 },
};

TEST (HostPlayHead, TempoAndTimeSignatureChangedMidRiserSetItsEnd)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    for (const auto& change : transportChanges)
    {
        const auto instance = HostedTolvaquen::create (sampleRate, blockSize);
        ASSERT_NE (instance, nullptr);

        HostRendering::setParameter (*instance, "Ausklang", 0.0f);
        HostRendering::setParameter (*instance, "Hall", 0.0f);
        HostedTolvaquen::processBlock (*instance);

        HostPlayHead playHead;
        playHead.set (change.before.bpm, change.before.numerator, change.before.denominator);
        instance->setPlayHead (&playHead);

        const auto changeFrame = (juce::int64) (change.changeSecond * sampleRate);
        const auto numFrames = (juce::int64) ((change.expectedEndSecond + 1.0) * sampleRate);

        const auto output = HostRendering::render (*instance, numFrames, blockSize, [&] (juce::int64 frame, int numSamples, juce::MidiBuffer& midi) {
            if (frame == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, 1.0f), 0);

            if (frame == changeFrame)
                playHead.set (change.after.bpm, change.after.numerator, change.after.denominator);

            playHead.advance (numSamples, sampleRate);
        });

        instance->setPlayHead (nullptr);

        EXPECT_LT (output.firstBadFrame, 0) << change.name;
        EXPECT_GT (output.peak(), 0.05f) << change.name;
        EXPECT_NEAR (output.lastSoundingSecond(), change.expectedEndSecond, 0.03) << change.name;
    }
}
} // namespace
