/*
 * Helpers that load the bundle and reach into host-side state. create wraps loadInstance and turns
 * a load failure into a test failure. pluginDocument and withPluginDocument convert between the
 * plug-in's XML and its binary block inside the component state.
 */
#include "HostedTolvaquen.h"

#include <gtest/gtest.h>

namespace HostedTolvaquen
{
std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = loadInstance (sampleRate, blockSize, error);

    // The failure is recorded, but null is still returned, so callers must assert on the result.
    if (instance == nullptr)
        ADD_FAILURE() << error;

    return instance;
}

void processBlock (juce::AudioPluginInstance& instance)
{
    // Silence at the prepared block size, with at least one channel even when no output is
    // reported.
    juce::AudioBuffer<float> buffer (juce::jmax (1, instance.getTotalNumOutputChannels()), instance.getBlockSize());
    juce::MidiBuffer midi;
    buffer.clear();
    instance.processBlock (buffer, midi);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

std::unique_ptr<juce::XmlElement> pluginDocument (const juce::MemoryBlock& hostState)
{
    // The plug-in's block leads the component state; its length field ends it before the
    // wrapper's private data.
    const auto component = componentState (hostState);
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

juce::MemoryBlock withPluginDocument (const juce::MemoryBlock& hostState, const juce::XmlElement& document)
{
    juce::MemoryBlock block;
    // copyXmlToBinary writes the format that getXmlFromBinary reads, so pluginDocument can read
    // back what this stores.
    juce::AudioProcessor::copyXmlToBinary (document, block);
    return withComponentState (hostState, block);
}
} // namespace HostedTolvaquen
