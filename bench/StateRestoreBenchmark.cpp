#include "engine/StateBlockChecks.h"
#include "engine/TolvaquenProcessor.h"

#include <benchmark/benchmark.h>

// A saved state with a great many attributes on its root, as a damaged or hostile project could
// hold: restoring it should cost little more than JUCE's own parse of the block.

namespace
{
constexpr int numRootAttributes = 60000;

// A new processor's block with numRootAttributes more attributes on the root, each named once.
const juce::MemoryBlock& blockWithManyRootAttributes()
{
    static const auto block = [] {
        TolvaquenProcessor processor;
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9);

        juce::MemoryOutputStream attributes;

        for (int i = 0; i < numRootAttributes; ++i)
            attributes << "a" << i << "=\"" << i << "\" ";

        const auto xml = juce::parseXML (text.replace ("<TOLVAQUEN ", "<TOLVAQUEN " + attributes.toString()));
        juce::MemoryBlock result;

        if (xml != nullptr)
            juce::AudioProcessor::copyXmlToBinary (*xml, result);

        return result;
    }();

    return block;
}

void restoreBlockWithManyRootAttributes (benchmark::State& state)
{
    const auto& block = blockWithManyRootAttributes();
    TolvaquenProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());

    if (processor.parameterState.state.getNumProperties() != numRootAttributes + 1)
        state.SkipWithError ("the block was not restored");

    state.SetItemsProcessed (state.iterations() * numRootAttributes);
}

// What JUCE alone does with the same block: its XML reader, as the processor calls it.
void juceParseOfTheSameBlock (benchmark::State& state)
{
    const auto& block = blockWithManyRootAttributes();

    for (auto _ : state)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        benchmark::DoNotOptimize (xml.get());
    }

    state.SetItemsProcessed (state.iterations() * numRootAttributes);
}

void repeatedAttributeCheckAlone (benchmark::State& state)
{
    const auto& block = blockWithManyRootAttributes();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    const auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    auto repeated = false;

    for (auto _ : state)
    {
        repeated = hasRepeatedProperty (tree);
        benchmark::DoNotOptimize (repeated);
    }

    if (tree.getNumProperties() != numRootAttributes + 1 || repeated)
        state.SkipWithError ("the tree is not the block's");

    state.SetItemsProcessed (state.iterations() * numRootAttributes);
}
} // namespace

BENCHMARK (restoreBlockWithManyRootAttributes)->Unit (benchmark::kMillisecond);
BENCHMARK (juceParseOfTheSameBlock)->Unit (benchmark::kMillisecond);
BENCHMARK (repeatedAttributeCheckAlone)->Unit (benchmark::kMillisecond);
