#include "HostedTolvaquen.h"

#include <gtest/gtest.h>

namespace HostedTolvaquen
{
namespace
{
const juce::String componentSection { "IComponent" };
} // namespace

juce::File bundle()
{
    return juce::File (TOLVAQUEN_VST3_BUNDLE);
}

std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle().getFullPathName());

    if (descriptions.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in class in " << bundle().getFullPathName() << ", found " << descriptions.size();
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << "the plug-in did not load: " << error;
        return {};
    }

    instance->enableAllBuses();
    instance->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

void processBlock (juce::AudioPluginInstance& instance)
{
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

juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* section = xml->getChildByName (componentSection))
            component.fromBase64Encoding (section->getAllSubText());

    return component;
}

juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (xml == nullptr)
        return {};

    if (auto* old = xml->getChildByName (componentSection))
        xml->removeChildElement (old, true);

    xml->createNewChildElement (componentSection)->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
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
    juce::AudioProcessor::copyXmlToBinary (document, block);
    return withComponentState (hostState, block);
}
} // namespace HostedTolvaquen
