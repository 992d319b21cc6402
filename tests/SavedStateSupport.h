#pragma once

#include "CurveTestSupport.h"

#include "engine/DrawnCurve.h"
#include "engine/ParameterIds.h"
#include "engine/TolvaquenProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

// Helpers for the tests of saved state blocks: building and taking apart blocks byte by byte,
// and a fixture with a processor and a donor of another sound whose block it can take.
namespace SavedStateSupport
{
namespace id = ParameterIds;

inline constexpr std::array<const char*, 22> allParameterIds { id::noise, id::play, id::filter, id::length, id::tempo,
                                                               id::targetMode, id::direction, id::octaves, id::target,
                                                               id::tone, id::rough, id::cutoff, id::resonance,
                                                               id::tracking, id::curve, id::curveMode, id::swell,
                                                               id::swirl, id::width, id::release, id::hall, id::gain };

inline const juce::String defaultCurveText { "0.00000 0.00000 0.0000|1.00000 1.00000 0.0000" };

inline juce::MemoryBlock saveState (TolvaquenProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void restoreState (TolvaquenProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

inline juce::uint32 lengthField (const juce::MemoryBlock& block)
{
    return juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
}

inline juce::MemoryBlock withLengthField (juce::MemoryBlock block, juce::uint32 length)
{
    for (size_t i = 0; i < 4; ++i)
        block[4 + i] = (char) ((length >> (8 * i)) & 0xff);

    return block;
}

// The XML text as the length field delimits it.
inline juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) lengthField (block));
}

// Built byte by byte rather than through JUCE, so the layout is checked independently.
inline juce::MemoryBlock blockWithText (const juce::String& text, bool closingZero = true)
{
    const auto utf8 = text.toRawUTF8();
    const auto length = (juce::uint32) text.getNumBytesAsUTF8();

    juce::MemoryBlock block ("VC2!", 4);
    block.append ("\0\0\0\0", 4);
    block.append (utf8, length);

    if (closingZero)
        block.append ("", 1);

    return withLengthField (std::move (block), length);
}

inline juce::String attributeValue (const juce::String& text, const juce::String& name)
{
    return text.fromFirstOccurrenceOf (" " + name + "=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
}

inline juce::String withCurveText (const juce::String& text, const juce::String& curveText)
{
    return text.replace ("drawnCurve=\"" + attributeValue (text, "drawnCurve") + "\"", "drawnCurve=\"" + curveText + "\"");
}

inline float plainValue (const TolvaquenProcessor& processor, const char* parameterId)
{
    return processor.parameterState.getRawParameterValue (parameterId)->load();
}

inline bool operator== (const DrawnCurve& a, const DrawnCurve& b)
{
    return a.count == b.count && a.x == b.x && a.y == b.y && a.bend == b.bend;
}

// Everything a restore may touch: rejected blocks must leave all of it as it was.
struct ProcessorSnapshot
{
    explicit ProcessorSnapshot (const TolvaquenProcessor& processor) :
        curve (processor.getDrawnCurve()),
        curveVersion (processor.curveVersion.load()),
        tree (processor.parameterState.state.toXmlString())
    {
        for (const auto* parameterId : allParameterIds)
            values.push_back (plainValue (processor, parameterId));
    }

    bool operator== (const ProcessorSnapshot& other) const
    {
        return values == other.values && curve == other.curve && curveVersion == other.curveVersion
               && tree == other.tree;
    }

    std::vector<float> values;
    DrawnCurve curve;
    int curveVersion;
    juce::String tree;
};

// Every parameter away from its default, and a curve whose numbers need rounding in the text form.
inline void giveOwnSound (TolvaquenProcessor& processor, float seed)
{
    for (size_t i = 0; i < allParameterIds.size(); ++i)
    {
        auto* parameter = processor.parameterState.getParameter (allParameterIds[i]);
        auto normalised = std::fmod (seed + 0.37f * (float) i, 1.0f);

        if (std::abs (normalised - parameter->getDefaultValue()) < 0.1f)
            normalised = std::fmod (normalised + 0.5f, 1.0f);

        parameter->setValueNotifyingHost (normalised);
    }

    processor.setDrawnCurve (makeCurve ({ { 0.0f, 0.1234567f, 0.333333f },
                                          { 0.2500049f, 0.75f, -0.123456f },
                                          { 0.6f, 0.3f, 1.0f },
                                          { 1.0f, seed, 0.0f } }));
}

class SavedStateTest : public ::testing::Test
{
protected:
    SavedStateTest()
    {
        giveOwnSound (processor, 0.15f);
        giveOwnSound (donor, 0.55f);
        donorBlock = saveState (donor);
        donorText = textOf (donorBlock);
    }

    // What the processor should hold after taking the donor's block.
    void expectDonorSound (int expectedVersion)
    {
        for (const auto* parameterId : allParameterIds)
            EXPECT_EQ (plainValue (processor, parameterId), plainValue (donor, parameterId)) << parameterId;

        EXPECT_TRUE (processor.getDrawnCurve() == curveFromString (curveToString (donor.getDrawnCurve())));
        EXPECT_EQ (processor.curveVersion.load(), expectedVersion);
    }

    // A rejected block leaves parameters, curve, curveVersion and tree exactly as they were.
    void expectIgnored (const juce::MemoryBlock& block)
    {
        const ProcessorSnapshot before (processor);
        restoreState (processor, block);
        EXPECT_TRUE (ProcessorSnapshot (processor) == before);
    }

    TolvaquenProcessor processor;
    TolvaquenProcessor donor;
    juce::MemoryBlock donorBlock;
    juce::String donorText;
};
} // namespace SavedStateSupport
