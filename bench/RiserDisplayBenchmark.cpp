#include "editor/RiserDisplay.h"
#include "engine/ParameterIds.h"
#include "engine/TolvaquenProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// One whole paint at the editor's size, as the display's timer asks for every 33 ms while a
// voice sounds: drawing mode with handles, swirl in the ribbon, a playhead and a beat grid.
void paintRiserDisplayWhileAVoiceSounds (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    TolvaquenProcessor processor;
    RiserDisplay display (processor);
    display.setBounds (0, 0, 948, 184);

    DrawnCurve curve;
    curve.count = 12;

    for (size_t i = 0; i < 12; ++i)
    {
        curve.x[i] = (float) i / 11.0f;
        curve.y[i] = (float) ((i * 7) % 12) / 11.0f;
        curve.bend[i] = i % 2 == 0 ? 0.4f : -0.4f;
    }

    processor.setDrawnCurve (curve);
    auto* mode = processor.parameterState.getParameter (ParameterIds::curveMode);
    mode->setValueNotifyingHost (1.0f);

    processor.displayNote = 48.0f;
    processor.displayTarget = 72.0f;
    processor.displayProgress = 0.6f;
    display.timerCallback();

    juce::Image image (juce::Image::ARGB, 948, 184, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        display.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (paintRiserDisplayWhileAVoiceSounds)->Unit (benchmark::kMicrosecond);
