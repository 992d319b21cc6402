/*
 * Writes seed inputs for the fuzzers into the folder named by its one argument, taken relative to
 * the working directory. The state seeds are the processor's block at defaults, with every
 * parameter flipped and a five-point curve, and with a 32-point curve. The component seeds are
 * that block plus the wrapper's private data. The text seeds are curve texts, some well formed and
 * some not.
 */
#include "engine/TolvaquenProcessor.h"

// Writes valid state blocks into <folder>/state, component states of the VST 3 into
// <folder>/component and curve texts into <folder>/curve, the starting points from which the
// fuzzers mutate.
namespace
{
void write (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    folder.createDirectory();
    folder.getChildFile (name).replaceWithData (data, size);
}

void writeState (const juce::File& folder, const juce::String& name, TolvaquenProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    write (folder, name, block.getData(), block.getSize());
}

// The processor's block as the VST 3 wrapper hands it to a host: followed by the wrapper's
// private data, which holds the bypass.
void writeComponentState (const juce::File& folder, const juce::String& name, TolvaquenProcessor& processor, bool bypassed)
{
    const juce::String identifier { "JUCEPrivateData" };
    juce::ValueTree privateData (identifier);
    privateData.setProperty ("Bypass", bypassed, nullptr);
    juce::MemoryOutputStream tree;
    privateData.writeToStream (tree);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    {
        // The second argument appends, so the processor's block stays at the front and the trailer
        // follows it: a zero int64, the tree's bytes, the tree's size as int64, then the
        // identifier.
        juce::MemoryOutputStream out (block, true);
        out.writeInt64 (0);
        out << tree.getMemoryBlock();
        out.writeInt64 ((juce::int64) tree.getDataSize());
        out << identifier;
    }

    write (folder, name, block.getData(), block.getSize());
}

void writeText (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    write (folder, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

DrawnCurve zigZag (int count)
{
    DrawnCurve curve;
    curve.count = count;

    for (size_t i = 0; i < (size_t) count; ++i)
    {
        // Points are evenly spaced from 0 to 1, so the first x is 0 and the last is 1: count 5
        // gives 0, 0.25, 0.5, 0.75 and 1.
        curve.x[i] = (float) i / (float) (count - 1);
        curve.y[i] = (i % 2 == 0) ? 0.1f : 0.9f;
        // Bend rises from -0.5 by 1/count per point and stays inside -1..1: count 5 gives -0.5,
        // -0.3, -0.1, 0.1 and 0.3.
        curve.bend[i] = (float) i / (float) count - 0.5f;
    }

    return curve;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto states = root.getChildFile ("state");
    const auto texts = root.getChildFile ("curve");
    const auto components = root.getChildFile ("component");

    TolvaquenProcessor processor;
    writeState (states, "default", processor);
    writeComponentState (components, "default", processor, false);

    // Each normalised value v becomes 1 − v, so the later seeds differ from the defaults for every
    // parameter whose default is not 0.5.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (1.0f - parameter->getValue());

    processor.setDrawnCurve (zigZag (5));
    writeState (states, "changed", processor);
    writeComponentState (components, "changed-bypassed", processor, true);

    processor.setDrawnCurve (zigZag (32));
    writeState (states, "thirty-two-points", processor);

    // Besides written curves, the texts include a short fragment, a doubled space, and non-finite,
    // out-of-range and out-of-order values.
    const auto curveTexts = { curveToString (DrawnCurve {}), curveToString (zigZag (3)), curveToString (zigZag (32)),
                              juce::String ("0 0 0|0.5 0.5 0.5|1 1 0"), juce::String ("0.5 0.5|"),
                              juce::String ("0 0 0|0.3  0.7 0.2|1 1 0"), juce::String ("0 0 0|0.6 nan -inf|0.4 1e3 -2|1 1 0") };
    int index = 0;

    for (const auto& text : curveTexts)
        writeText (texts, "text-" + juce::String (index++), text);

    return 0;
}
