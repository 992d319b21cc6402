#include "engine/ParameterIds.h"
#include "engine/TolvaquenProcessor.h"

#include <benchmark/benchmark.h>

// Instructions per voice-sample, steady on a busy machine: run under
//   valgrind --tool=callgrind build/bench/TolvaquenBenchmarks --benchmark_min_time=0.5
// and divide processBlock's inclusive instruction count by its calls times 512 x 8.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numVoices = 8;

// One 512-sample stereo block at 48 kHz with eight held notes, reverb included, as a host
// would render it. A 16-bar riser (32 s at 120 BPM) keeps all eight rising for as long as
// the benchmark runs, and the hold mode keeps them sounding should it run longer.
void processBlockWithEightVoices (benchmark::State& state)
{
    TolvaquenProcessor processor;
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    auto& parameters = processor.parameterState;
    parameters.getParameter (ParameterIds::play)->setValueNotifyingHost (0.0f);
    parameters.getParameter (ParameterIds::length)->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < numVoices; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, 0.8f), 0);

    processor.processBlock (buffer, midi);

    if (processor.displayProgress.load() < 0.0f)
        state.SkipWithError ("no voice sounds");

    for (auto _ : state)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto blocks = (double) state.iterations();

    // Seconds of audio per second of CPU time.
    state.counters["realtime"] = benchmark::Counter (blocks * blockSize / sampleRate, benchmark::Counter::kIsRate);

    // CPU time per sample of one voice (the reverb and output stage included).
    state.counters["perVoiceSample"] = benchmark::Counter (blocks * blockSize * numVoices,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed (state.iterations() * blockSize);
}
} // namespace

BENCHMARK (processBlockWithEightVoices);

BENCHMARK_MAIN();
