#include "engine/TolvaquenProcessor.h"

#include <benchmark/benchmark.h>

// What the stand-alone program does once a second to keep its settings file current: take the
// processor's state and compare it with the one last written. It runs on the message thread, so
// it must stay far below a frame of the editor's 33 ms timers.

namespace
{
void unchangedStateCheck (benchmark::State& state)
{
    TolvaquenProcessor processor;
    juce::MemoryBlock written;
    processor.getStateInformation (written);

    for (auto _ : state)
    {
        juce::MemoryBlock current;
        processor.getStateInformation (current);
        benchmark::DoNotOptimize (current == written);
    }
}
} // namespace

BENCHMARK (unchangedStateCheck)->Unit (benchmark::kMicrosecond);
