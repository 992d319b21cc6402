#include "FuzzChecks.h"
#include "tests/host/BundleInstance.h"
#include "tests/host/ComponentState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

// Feeds each input as a component state to the built Tolvaquen.vst3, loaded through JUCE's VST 3
// hosting as a host loads it: the bytes reach the wrapper's IComponent::setState (and the edit
// controller's setComponentState) unchanged, and from there the instrument's own checks. The
// instrument must then still play finite audio and take a saved state back exactly.
namespace
{
struct Host
{
    // JUCE's VST 3 hosting runs on the message thread, which this thread becomes.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MemoryBlock savedHostState, savedComponent;
};

std::unique_ptr<Host> host;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

juce::MemoryBlock hostStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

void load (juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostState)
{
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

bool playsFiniteAudio (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (juce::jmax (1, instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        midi.clear();

        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

        instance.processBlock (buffer, midi);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;
    }

    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    host = std::make_unique<Host>();
    juce::String error;
    host->instance = HostedTolvaquen::loadInstance (sampleRate, blockSize, error);
    fuzzCheck (host->instance != nullptr, error.toRawUTF8());

    // libFuzzer ends with exit(). The plug-in's own static objects, made when the bundle was
    // loaded, go before anything made earlier; the instance and JUCE's hosting, which still
    // call into the bundle, have to go before them.
    std::atexit ([] { host.reset(); });

    // A state away from the defaults, so that a restore that went wrong shows.
    for (auto* parameter : host->instance->getParameters())
        if (parameter != host->instance->getBypassParameter())
            parameter->setValueNotifyingHost (1.0f - parameter->getValue());

    playsFiniteAudio (*host->instance);
    host->savedHostState = hostStateOf (*host->instance);
    host->savedComponent = HostedTolvaquen::componentState (host->savedHostState);
    fuzzCheck (host->savedComponent.getSize() > 0, "the saved host state holds a component state");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max() / 2)
        return -1;

    auto& instance = *host->instance;
    load (instance, HostedTolvaquen::withComponentState (host->savedHostState, juce::MemoryBlock (data, size)));
    fuzzCheck (playsFiniteAudio (instance), "the instrument plays finite audio after the load");

    load (instance, host->savedHostState);
    fuzzCheck (HostedTolvaquen::componentState (hostStateOf (instance)) == host->savedComponent, "a saved state restores exactly afterwards");
    fuzzCheck (playsFiniteAudio (instance), "the instrument plays finite audio after the saved state");
    return 0;
}
