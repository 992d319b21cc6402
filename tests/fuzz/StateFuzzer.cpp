/*
 * Loads each input through setStateInformation into a long-lived processor and checks the result.
 * A block that leaves curveVersion unchanged must leave the parameters, curve and tree untouched,
 * and an accepted one must raise the version by exactly one. In either case the curve is
 * normalised, the tree holds its text and the parameters stay in range. The state is then saved,
 * loaded into a second processor and saved again, and the two saves must match byte for byte. Both
 * processors persist across inputs, so each input starts from whatever the previous one left.
 */
#include "FuzzChecks.h"

#include "engine/TolvaquenProcessor.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Members are built in declaration order, so juceInitialiser exists before either processor and is
// destroyed after both.
struct Processors
{
    // A processor's parameter state runs a timer, so the message manager must exist first.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TolvaquenProcessor processor;
    TolvaquenProcessor mirror;
};

Processors* processors = nullptr;

juce::MemoryBlock saveState (TolvaquenProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

std::vector<float> parameterValues (const TolvaquenProcessor& processor)
{
    std::vector<float> values;

    for (const auto* parameter : processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            values.push_back (processor.parameterState.getRawParameterValue (ranged->paramID)->load());

    return values;
}

// The first parameter whose value differs between the two, with both values; empty when none does.
juce::String differentParameter (const TolvaquenProcessor& a, const TolvaquenProcessor& b)
{
    for (const auto* parameter : a.getParameters())
    {
        const auto& id = dynamic_cast<const juce::RangedAudioParameter&> (*parameter).paramID;
        const auto valueA = a.parameterState.getRawParameterValue (id)->load();
        const auto valueB = b.parameterState.getRawParameterValue (id)->load();

        // Every comparison with NaN is false, so a NaN on either side counts as no difference
        // here.
        if (valueA < valueB || valueB < valueA)
            return id + ": " + juce::String (valueA, 9) + " and " + juce::String (valueB, 9);
    }

    return {};
}

void checkParametersInRange (TolvaquenProcessor& processor)
{
    for (const auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        // A parameter that is not ranged gives a null pointer, and the check aborts before ranged
        // is dereferenced.
        fuzzCheck (ranged != nullptr, "every parameter is ranged");

        const auto value = processor.parameterState.getRawParameterValue (ranged->paramID)->load();
        const auto& range = ranged->getNormalisableRange();
        fuzzCheck (std::isfinite (value) && value >= range.start && value <= range.end, "parameter inside its range");
    }

    // Casts every choice to its index, which the undefined-behaviour checker watches.
    const auto settings = processor.readRiserSettings();
    fuzzCheck (settings.octaves >= 1 && settings.octaves <= 6, "octaves inside 1..6");
    fuzzCheck (std::isfinite (processor.getRiserLengthSeconds()), "finite riser length");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The static unique_ptr keeps the processors alive until static destruction at exit;
    // processors is a plain pointer into it.
    static auto owner = std::make_unique<Processors>();
    processors = owner.get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // setStateInformation takes an int size, so larger inputs are refused; returning -1 keeps
    // libFuzzer from adding them to the corpus.
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return -1;

    auto& processor = processors->processor;

    const auto valuesBefore = parameterValues (processor);
    const auto curveBefore = processor.getDrawnCurve();
    const auto versionBefore = processor.curveVersion.load();
    const auto treeBefore = processor.parameterState.state.toXmlString();

    processor.setStateInformation (data, (int) size);

    const auto version = processor.curveVersion.load();
    const auto curve = processor.getDrawnCurve();

    // An unchanged curveVersion is what marks the block as rejected.
    if (version == versionBefore)
    {
        fuzzCheck (parameterValues (processor) == valuesBefore, "a rejected block leaves the parameters");
        fuzzCheck (sameCurve (curve, curveBefore), "a rejected block leaves the curve");
        fuzzCheck (processor.parameterState.state.toXmlString() == treeBefore, "a rejected block leaves the tree");
    }
    else
    {
        fuzzCheck (version == versionBefore + 1, "a restore raises the curve version by one");
    }

    fuzzCheck (isNormalised (curve), "the restored curve is normalised");
    fuzzCheck (processor.parameterState.state.getProperty (TolvaquenProcessor::drawnCurveProperty).toString() == curveToString (curve),
               "the tree carries the curve's text form");
    checkParametersInRange (processor);

    // The state saves again, and another instance that takes it saves the very same bytes.
    const auto saved = saveState (processor);
    // The little-endian 32-bit value at byte offset 4 must equal the size minus 9: a 109-byte
    // block must carry 100 there.
    fuzzCheck (saved.getSize() > 9 && juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (saved.getData(), 4)) == saved.getSize() - 9,
               "a saved block's length field is its size minus 9");

    auto& mirror = processors->mirror;
    const auto mirrorVersion = mirror.curveVersion.load();
    mirror.setStateInformation (saved.getData(), (int) saved.getSize());
    fuzzCheck (mirror.curveVersion.load() == mirrorVersion + 1, "a saved block is accepted");
    // The expected curve has passed once through the text form, so rounding in curveToString does
    // not count as a difference.
    fuzzCheck (sameCurve (mirror.getDrawnCurve(), curveFromString (curveToString (curve))), "the curve survives a save and restore");
    const auto difference = differentParameter (processor, mirror);
    fuzzCheck (difference.isEmpty(), ("the parameters survive a save and restore; " + difference).toRawUTF8());
    // Matching bytes after a second save shows the restore reproduces the state exactly, not just
    // within tolerance.
    fuzzCheck (saveState (mirror) == saved, "save, restore, save gives the same bytes");

    return 0;
}
