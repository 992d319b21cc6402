#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// JUCE's host-side state of a VST 3 plug-in is an XML document whose "IComponent" element holds
// the component state in base 64: the plug-in's own block, followed by the wrapper's private data.
namespace HostedTolvaquen
{
// The component state inside a host-side state; empty when there is none.
juce::MemoryBlock componentState (const juce::MemoryBlock& hostState);

// The host-side state with its component state replaced by the given one; empty when the
// host-side state does not parse.
juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component);
} // namespace HostedTolvaquen
