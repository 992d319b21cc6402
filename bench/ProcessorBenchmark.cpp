#include "engine/TolvaquenProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// One 512-sample stereo block at 48 kHz with eight held notes, as a host would render it.
void processBlockWithEightVoices (benchmark::State& state)
{
    TolvaquenProcessor processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < 8; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, 0.8f), 0);

    processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * 512);
}
} // namespace

BENCHMARK (processBlockWithEightVoices);

BENCHMARK_MAIN();
