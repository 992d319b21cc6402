#pragma once

#include "BundleInstance.h"
#include "ComponentState.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The built Tolvaquen.vst3 as a host sees it, loaded through JUCE's VST 3 hosting. Everything
// here goes through the plug-in's VST 3 interfaces; nothing reaches into the instrument's code.
namespace HostedTolvaquen
{
// A new instance, prepared for stereo output at the given rate and block size; null (with a
// test failure) when the bundle does not load.
std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate = 48000.0, int blockSize = 512);

// One block of silence without MIDI, which hands the host's queued parameter changes to the plug-in.
void processBlock (juce::AudioPluginInstance& instance);

// The parameter that the plug-in names so (its German name), or null.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name);

// The XML document of the plug-in's own block inside a host-side state.
std::unique_ptr<juce::XmlElement> pluginDocument (const juce::MemoryBlock& hostState);

// A host-side state whose component state is the given document as the plug-in's block.
juce::MemoryBlock withPluginDocument (const juce::MemoryBlock& hostState, const juce::XmlElement& document);
} // namespace HostedTolvaquen
