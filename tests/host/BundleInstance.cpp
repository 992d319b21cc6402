/*
 * Finds the single plug-in class in the bundle named by TOLVAQUEN_VST3_BUNDLE and creates an
 * instance of it. It enables every bus, sets no inputs and two outputs, and prepares the instance
 * to play. If any step fails it returns null with a message in error.
 */
#include "BundleInstance.h"

namespace HostedTolvaquen
{
juce::File bundle()
{
    return juce::File (TOLVAQUEN_VST3_BUNDLE);
}

std::unique_ptr<juce::AudioPluginInstance> loadInstance (double sampleRate, int blockSize, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle().getFullPathName());

    if (descriptions.size() != 1)
    {
        error = "expected one plug-in class in " + bundle().getFullPathName() + ", found " + juce::String (descriptions.size());
        return {};
    }

    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        // error already holds the format's own reason, which is kept after this prefix.
        error = "the plug-in did not load: " + error;
        return {};
    }

    instance->enableAllBuses();
    instance->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}
} // namespace HostedTolvaquen
