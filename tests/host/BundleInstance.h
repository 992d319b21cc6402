#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The built Tolvaquen.vst3 loaded through JUCE's VST 3 hosting, for the host tests and the
// component-state fuzzer alike.
namespace HostedTolvaquen
{
juce::File bundle();

// A new instance of the bundle's one plug-in class, prepared for stereo output at the given
// rate and block size; null, with the reason in error, when the bundle does not load.
std::unique_ptr<juce::AudioPluginInstance> loadInstance (double sampleRate, int blockSize, juce::String& error);
} // namespace HostedTolvaquen
