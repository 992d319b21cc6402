/*
 * Tests that the plug-in's state survives the host's save and load path. Parameters and the drawn
 * curve, which exists only inside the state, must move from one instance to another. Restoring
 * states again and again on this thread while another thread renders must keep the output in
 * range, and the last restored state must stay. States are edited through pluginDocument and
 * withPluginDocument, which read and replace the plug-in's XML inside the host's binary state.
 * Plain values are compared by parameter id in that XML.
 */
#include "HostRendering.h"
#include "HostedTolvaquen.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace
{
// One change: the shown name to find the parameter, the id to find it in the document, the
// normalised value to set, and the plain value the document must then hold.
struct ParameterChange
{
    const char* name;
    const char* id;
    float normalised;
    double plain;
};

// Names as the plug-in shows them, with the plain values that the normalised ones stand for.
const std::vector<ParameterChange> parameterChanges {
    { "Rauschen", "noise", 4.0f / 6.0f, 4.0 },
    { "Länge", "length", 0.5f, 10.0 },
    { "Kurvenart", "curveMode", 1.0f, 1.0 },
    { "Hall", "hall", 0.75f, 0.75 },
    { "Lautstärke", "gain", 0.9f, 3.0 },
    { "Cutoff", "cutoff", 1.0f, 20000.0 },
};

const juce::String editedCurve { "0 0 0.5|0.3 0.8 -0.25|1 1 0" };
// The curve as the plug-in writes it back, with fixed decimals. Matching this text shows that the
// edit was parsed, not copied through.
const juce::String editedCurveAsWritten { "0.00000 0.00000 0.5000|0.30000 0.80000 -0.2500|1.00000 1.00000 0.0000" };

double plainValueInDocument (const juce::XmlElement& document, const char* parameterId)
{
    // Returns -1e9 when either the element or its value attribute is missing. No expected plain
    // value is near that, so a missing entry fails the comparison.
    if (const auto* element = document.getChildByAttribute ("id", parameterId))
        return element->getDoubleAttribute ("value", -1.0e9);

    return -1.0e9;
}

TEST (HostState, ParametersAndDrawnCurveTravelToASecondInstance)
{
    const auto first = HostedTolvaquen::create();
    ASSERT_NE (first, nullptr);

    for (const auto& change : parameterChanges)
    {
        auto* parameter = HostedTolvaquen::findParameter (*first, juce::String::fromUTF8 (change.name));
        ASSERT_NE (parameter, nullptr) << change.name;
        // The change is only queued for the plug-in. The silent block that follows delivers it
        // before the state is read.
        parameter->setValueNotifyingHost (change.normalised);
    }

    HostedTolvaquen::processBlock (*first);

    // The curve travels only inside the state: hand the first instance a state whose curve
    // was edited, then take its state again.
    juce::MemoryBlock state;
    first->getStateInformation (state);
    auto document = HostedTolvaquen::pluginDocument (state);
    ASSERT_NE (document, nullptr);
    // Asserted so that the test relies on the plug-in already writing a curve attribute, which the
    // next line then replaces.
    ASSERT_TRUE (document->hasAttribute ("drawnCurve"));
    document->setAttribute ("drawnCurve", editedCurve);
    // The edited document is spliced back into the host state and loaded, because loading a state
    // is the only way the curve enters the plug-in.
    const auto edited = HostedTolvaquen::withPluginDocument (state, *document);
    first->setStateInformation (edited.getData(), (int) edited.getSize());

    juce::MemoryBlock travelling;
    first->getStateInformation (travelling);

    const auto second = HostedTolvaquen::create();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (travelling.getData(), (int) travelling.getSize());

    const auto firstParameters = first->getParameters();
    const auto secondParameters = second->getParameters();
    ASSERT_EQ (firstParameters.size(), secondParameters.size());

    // Every parameter, bypass included, must match its counterpart at the same index.
    for (int i = 0; i < firstParameters.size(); ++i)
        EXPECT_FLOAT_EQ (secondParameters[i]->getValue(), firstParameters[i]->getValue()) << firstParameters[i]->getName (1024);

    for (const auto& change : parameterChanges)
    {
        const auto* parameter = HostedTolvaquen::findParameter (*second, juce::String::fromUTF8 (change.name));
        ASSERT_NE (parameter, nullptr) << change.name;
        EXPECT_NEAR (parameter->getValue(), change.normalised, 1.0e-6) << change.name;
    }

    // What the second instance itself holds, read back from its own state.
    juce::MemoryBlock secondState;
    second->getStateInformation (secondState);
    const auto secondDocument = HostedTolvaquen::pluginDocument (secondState);
    ASSERT_NE (secondDocument, nullptr);

    EXPECT_EQ (secondDocument->getStringAttribute ("drawnCurve"), editedCurveAsWritten);

    for (const auto& change : parameterChanges)
        EXPECT_NEAR (plainValueInDocument (*secondDocument, change.id), change.plain, 1.0e-4) << change.id;

    const auto firstDocument = HostedTolvaquen::pluginDocument (travelling);
    ASSERT_NE (firstDocument, nullptr);
    // With attribute order not ignored, the two documents must agree in attribute order as well as
    // in content.
    EXPECT_TRUE (secondDocument->isEquivalentTo (firstDocument.get(), false));
}

// A host that loads project states into an instance while its audio thread keeps playing.
TEST (HostState, RestoredAgainAndAgainWhileTheAudioThreadPlays)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    const auto instance = HostedTolvaquen::create (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);

    juce::MemoryBlock plain;
    instance->getStateInformation (plain);

    auto document = HostedTolvaquen::pluginDocument (plain);
    ASSERT_NE (document, nullptr);
    document->setAttribute ("drawnCurve", editedCurve);

    // Only elements that exist are changed, so the drawn state differs from the plain one in these
    // five values and the curve, and each restore flips them.
    for (const auto& [id, value] : { std::pair { "curveMode", 1.0 }, { "noise", 6.0 }, { "length", 2.0 }, { "direction", 2.0 }, { "play", 0.0 } })
        if (auto* element = document->getChildByAttribute ("id", id))
            element->setAttribute ("value", value);

    const auto drawn = HostedTolvaquen::withPluginDocument (plain, *document);
    const std::array<const juce::MemoryBlock*, 2> states { &drawn, &plain };

    std::atomic<bool> finished { false };
    HostOutput output;

    std::thread audioThread ([&] {
        // Renders 2 s with a note every 16th block, at pitch 40 + (block index mod 48). The
        // pitches run 40, 56, 72, then 40 again.
        output = HostRendering::render (*instance, (juce::int64) (2.0 * sampleRate), blockSize, [&] (juce::int64 frame, int, juce::MidiBuffer& midi) {
            if (frame % (blockSize * 16) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + (int) (frame / blockSize % 48), 1.0f), 0);
        });
        // Atomic because the main thread polls it while restoring.
        finished = true;
    });

    size_t restores = 0;

    // A do-while loop, so at least one restore happens and restores - 1 below is never negative.
    // The cap ends the restores after 5000 even if rendering is still going.
    do
    {
        const auto& state = *states[restores++ % states.size()];
        instance->setStateInformation (state.getData(), (int) state.getSize());
    } while (! finished && restores < 5000);

    // After the join, output is no longer written by the other thread and may be read.
    audioThread.join();

    EXPECT_LT (output.firstBadFrame, 0);
    EXPECT_GT (output.peak(), 0.01f);

    // The last state that went in is the one that stays.
    const auto& last = *states[(restores - 1) % states.size()];
    const auto expected = HostedTolvaquen::pluginDocument (last);
    juce::MemoryBlock now;
    instance->getStateInformation (now);
    const auto actual = HostedTolvaquen::pluginDocument (now);
    ASSERT_NE (expected, nullptr);
    ASSERT_NE (actual, nullptr);

    for (const auto* id : { "curveMode", "noise", "length", "direction", "play" })
        EXPECT_EQ (plainValueInDocument (*actual, id), plainValueInDocument (*expected, id)) << id;
}

} // namespace
