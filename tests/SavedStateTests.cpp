#include "engine/DrawnCurve.h"
#include "engine/ParameterIds.h"
#include "engine/TolvaquenProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
namespace id = ParameterIds;

constexpr std::array<const char*, 22> allParameterIds { id::noise, id::play, id::filter, id::length, id::tempo,
                                                        id::targetMode, id::direction, id::octaves, id::target,
                                                        id::tone, id::rough, id::cutoff, id::resonance,
                                                        id::tracking, id::curve, id::curveMode, id::swell,
                                                        id::swirl, id::width, id::release, id::hall, id::gain };

const juce::String defaultCurveText { "0.00000 0.00000 0.0000|1.00000 1.00000 0.0000" };

juce::MemoryBlock saveState (TolvaquenProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restoreState (TolvaquenProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

juce::uint32 lengthField (const juce::MemoryBlock& block)
{
    return juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
}

juce::MemoryBlock withLengthField (juce::MemoryBlock block, juce::uint32 length)
{
    for (size_t i = 0; i < 4; ++i)
        block[4 + i] = (char) ((length >> (8 * i)) & 0xff);

    return block;
}

// The XML text as the length field delimits it.
juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) lengthField (block));
}

// Built byte by byte rather than through JUCE, so the layout is checked independently.
juce::MemoryBlock blockWithText (const juce::String& text, bool closingZero = true)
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

juce::String attributeValue (const juce::String& text, const juce::String& name)
{
    return text.fromFirstOccurrenceOf (" " + name + "=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
}

juce::String withCurveText (const juce::String& text, const juce::String& curveText)
{
    return text.replace ("drawnCurve=\"" + attributeValue (text, "drawnCurve") + "\"", "drawnCurve=\"" + curveText + "\"");
}

float plainValue (const TolvaquenProcessor& processor, const char* parameterId)
{
    return processor.parameterState.getRawParameterValue (parameterId)->load();
}

bool operator== (const DrawnCurve& a, const DrawnCurve& b)
{
    return a.count == b.count && a.x == b.x && a.y == b.y && a.bend == b.bend;
}

DrawnCurve curveOf (std::initializer_list<std::array<float, 3>> points)
{
    DrawnCurve curve;
    curve.count = (int) points.size();
    size_t i = 0;

    for (const auto& point : points)
    {
        curve.x[i] = point[0];
        curve.y[i] = point[1];
        curve.bend[i] = point[2];
        ++i;
    }

    return curve;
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
void giveOwnSound (TolvaquenProcessor& processor, float seed)
{
    for (size_t i = 0; i < allParameterIds.size(); ++i)
    {
        auto* parameter = processor.parameterState.getParameter (allParameterIds[i]);
        auto normalised = std::fmod (seed + 0.37f * (float) i, 1.0f);

        if (std::abs (normalised - parameter->getDefaultValue()) < 0.1f)
            normalised = std::fmod (normalised + 0.5f, 1.0f);

        parameter->setValueNotifyingHost (normalised);
    }

    processor.setDrawnCurve (curveOf ({ { 0.0f, 0.1234567f, 0.333333f },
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

    TolvaquenProcessor processor;
    TolvaquenProcessor donor;
    juce::MemoryBlock donorBlock;
    juce::String donorText;
};

TEST (SavedState, NewProcessorWritesTheDocumentedBlock)
{
    TolvaquenProcessor processor;
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (block.getData()), 4), "VC2!");
    EXPECT_EQ (lengthField (block), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_EQ (text.length(), (int) lengthField (block));
    EXPECT_FALSE (text.containsAnyOf ("\r\n\t"));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TOLVAQUEN drawnCurve=\"" + defaultCurveText + "\">"))
        << text;
    EXPECT_TRUE (text.endsWith ("</TOLVAQUEN>"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getNumChildElements(), 22);

    juce::StringArray idsSeen;

    for (const auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getNumChildElements(), 0);

        const auto parameterId = child->getStringAttribute ("id");
        idsSeen.add (parameterId);

        if (auto* parameter = processor.parameterState.getParameter (parameterId))
        {
            const auto value = (float) child->getDoubleAttribute ("value");
            EXPECT_EQ (value, plainValue (processor, parameterId.toRawUTF8())) << parameterId;
            EXPECT_FLOAT_EQ (value, parameter->convertFrom0to1 (parameter->getDefaultValue())) << parameterId;
        }
        else
            ADD_FAILURE() << "unknown parameter " << parameterId;
    }

    for (const auto* parameterId : allParameterIds)
        EXPECT_TRUE (idsSeen.contains (parameterId)) << parameterId;

    idsSeen.removeDuplicates (false);
    EXPECT_EQ (idsSeen.size(), (int) allParameterIds.size());
}

TEST_F (SavedStateTest, SaveRestoreSaveGivesIdenticalBytes)
{
    restoreState (processor, donorBlock);
    expectDonorSound (3);
    EXPECT_EQ (saveState (processor), saveState (donor));

    TolvaquenProcessor fresh;
    const auto freshBlock = saveState (fresh);
    restoreState (processor, freshBlock);
    EXPECT_EQ (saveState (processor), freshBlock);
}

TEST_F (SavedStateTest, RestoredCurveKeepsFiveDecimalsInXAndYAndFourInBend)
{
    restoreState (processor, donorBlock);
    const auto curve = processor.getDrawnCurve();

    ASSERT_EQ (curve.count, 4);
    EXPECT_FLOAT_EQ (curve.x[1], 0.25f);
    EXPECT_FLOAT_EQ (curve.y[0], 0.12346f);
    EXPECT_FLOAT_EQ (curve.bend[0], 0.3333f);
    EXPECT_FLOAT_EQ (curve.bend[1], -0.1235f);
    EXPECT_EQ (attributeValue (textOf (saveState (processor)), "drawnCurve"), attributeValue (donorText, "drawnCurve"));
}

TEST_F (SavedStateTest, RejectedBlocksChangeNothing)
{
    // Each case is made from the donor's valid block and its XML text.
    using Make = std::function<juce::MemoryBlock (const juce::MemoryBlock&, const juce::String&)>;

    const auto prefix = [] (size_t size) {
        return [size] (const juce::MemoryBlock& valid, const juce::String&) { return juce::MemoryBlock (valid.getData(), size); };
    };

    const auto withMagic = [] (const char* magic) {
        return [magic] (const juce::MemoryBlock& valid, const juce::String&) {
            auto block = valid;
            block.copyFrom (magic, 0, 4);
            return block;
        };
    };

    const auto withLength = [] (juce::uint32 length) {
        return [length] (const juce::MemoryBlock& valid, const juce::String&) { return withLengthField (valid, length); };
    };

    const auto cutBefore = [] (const char* marker) {
        return [marker] (const juce::MemoryBlock& valid, const juce::String& text) {
            return withLengthField (valid, (juce::uint32) text.indexOf (marker));
        };
    };

    const auto withText = [] (std::function<juce::String (const juce::String&)> edit) {
        return [edit] (const juce::MemoryBlock&, const juce::String& text) { return blockWithText (edit (text)); };
    };

    const std::vector<std::pair<const char*, Make>> cases {
        { "0 bytes", prefix (0) },
        { "1 byte", prefix (1) },
        { "4 bytes", prefix (4) },
        { "8 bytes", prefix (8) },
        { "8 bytes of a block with an empty text", [] (const juce::MemoryBlock&, const juce::String&) { return blockWithText ({}, false); } },
        { "magic VC1!", withMagic ("VC1!") },
        { "magic in lower case", withMagic ("vc2!") },
        { "magic reversed", withMagic ("!2CV") },
        { "length 0", withLength (0) },
        { "length 0x80000000", withLength (0x80000000u) },
        { "length 0xffffffff", withLength (0xffffffffu) },
        { "length with the top bit added", [] (const juce::MemoryBlock& valid, const juce::String&) { return withLengthField (valid, lengthField (valid) | 0x80000000u); } },
        { "length 1", withLength (1) },
        { "length cut before the first PARAM", cutBefore ("<PARAM") },
        { "length cut before the end tag", cutBefore ("</TOLVAQUEN>") },
        { "zero byte before the end tag", [] (const juce::MemoryBlock& valid, const juce::String& text) {
             auto block = valid;
             block[8 + (size_t) text.indexOf ("</TOLVAQUEN>")] = 0;
             return block;
         } },
        { "text that is no XML", withText ([] (const juce::String&) { return juce::String ("Tolvaquen state"); }) },
        { "declaration alone", withText ([] (const juce::String& text) { return text.upToFirstOccurrenceOf ("<TOLVAQUEN", false, false); }) },
        { "unclosed root", withText ([] (const juce::String& text) { return text.upToFirstOccurrenceOf ("</TOLVAQUEN>", false, false); }) },
        { "another instrument's root", withText ([] (const juce::String& text) { return text.replace ("TOLVAQUEN", "OTHERSYNTH"); }) },
        { "root with a prefix", withText ([] (const juce::String& text) { return text.replace ("TOLVAQUEN", "X:TOLVAQUEN"); }) },
    };

    for (const auto& [name, make] : cases)
    {
        SCOPED_TRACE (name);
        const ProcessorSnapshot before (processor);
        const auto block = make (donorBlock, donorText);

        processor.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_TRUE (ProcessorSnapshot (processor) == before);
    }

    const ProcessorSnapshot before (processor);
    processor.setStateInformation (nullptr, 0);
    EXPECT_TRUE (ProcessorSnapshot (processor) == before);
}

TEST_F (SavedStateTest, LengthBeyondTheBlockReadsToItsEnd)
{
    for (const auto length : { lengthField (donorBlock) + 1, lengthField (donorBlock) + 1000, 0x7fffffffu })
    {
        SCOPED_TRACE (length);
        const auto version = processor.curveVersion.load();
        restoreState (processor, withLengthField (donorBlock, length));
        expectDonorSound (version + 1);
        giveOwnSound (processor, 0.15f);
    }

    // Without the closing zero the text simply ends with the block.
    auto block = blockWithText (donorText, false);
    const auto version = processor.curveVersion.load();
    restoreState (processor, withLengthField (block, 0x7fffffffu));
    expectDonorSound (version + 1);
}

TEST_F (SavedStateTest, TextEndsAtTheLengthOrAtAZeroByte)
{
    const auto documentLength = (juce::uint32) donorText.getNumBytesAsUTF8();

    // Whatever follows the counted bytes is never read.
    auto trailing = blockWithText (donorText + "<garbage");
    restoreState (processor, withLengthField (trailing, documentLength));
    expectDonorSound (3);

    // A zero byte ends the text early, even when the length counts further.
    giveOwnSound (processor, 0.15f);
    auto block = blockWithText (donorText);
    block.append ("<garbage", 8);
    restoreState (processor, withLengthField (block, (juce::uint32) block.getSize() - 8));
    expectDonorSound (5);
}

TEST_F (SavedStateTest, RootNameIsComparedWithoutCase)
{
    for (const auto* root : { "tolvaquen", "Tolvaquen" })
    {
        SCOPED_TRACE (root);
        giveOwnSound (processor, 0.15f);
        const auto version = processor.curveVersion.load();
        restoreState (processor, blockWithText (donorText.replace ("TOLVAQUEN", root)));
        expectDonorSound (version + 1);
    }
}

TEST_F (SavedStateTest, BlockWithoutUsableCurveRestoresParametersAndTheDefaultCurve)
{
    const auto withoutAttribute = donorText.replace (" drawnCurve=\"" + attributeValue (donorText, "drawnCurve") + "\"", {});
    ASSERT_FALSE (withoutAttribute.contains ("drawnCurve"));

    for (const auto& text : { withoutAttribute, withCurveText (donorText, {}), withCurveText (donorText, "0.5 0.5 0.5") })
    {
        SCOPED_TRACE (text);
        giveOwnSound (processor, 0.15f);
        const auto version = processor.curveVersion.load();

        restoreState (processor, blockWithText (text));

        for (const auto* parameterId : allParameterIds)
            EXPECT_EQ (plainValue (processor, parameterId), plainValue (donor, parameterId)) << parameterId;

        EXPECT_TRUE (processor.getDrawnCurve() == DrawnCurve {});
        EXPECT_EQ (processor.curveVersion.load(), version + 1);
        EXPECT_EQ (attributeValue (textOf (saveState (processor)), "drawnCurve"), defaultCurveText);
    }
}

TEST_F (SavedStateTest, RestoredCurveIsNormalisedAndWrittenInTheFixedFormat)
{
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "0 0 0|1 1 0", defaultCurveText },
        { "0 0 0|0.5 0.5 0.5|1 1 0", "0.00000 0.00000 0.0000|0.50000 0.50000 0.5000|1.00000 1.00000 0.0000" },
        { "0.5 0.5|", "0.00000 0.50000 0.0000|1.00000 0.00000 0.0000" },
        { "0.2 -3 5|0.1 nan -inf|0.7 2 0.25", "0.00000 0.00000 1.0000|0.10000 0.00000 0.0000|1.00000 1.00000 0.2500" },
        { "0 0 0|0.3  0.7 0.2|1 1 0", "0.00000 0.00000 0.0000|0.30000 0.00000 0.7000|1.00000 1.00000 0.0000" },
    };

    for (const auto& [stored, rewritten] : cases)
    {
        SCOPED_TRACE (stored);
        restoreState (processor, blockWithText (withCurveText (donorText, stored)));

        EXPECT_TRUE (processor.getDrawnCurve() == curveFromString (stored));
        EXPECT_EQ (processor.parameterState.state.getProperty (TolvaquenProcessor::drawnCurveProperty).toString(), rewritten);
        EXPECT_EQ (attributeValue (textOf (saveState (processor)), "drawnCurve"), rewritten);
    }
}

TEST_F (SavedStateTest, CurveOfFortyItemsKeepsThirtyTwoPoints)
{
    juce::StringArray items;

    for (int i = 0; i < 40; ++i)
        items.add (juce::String (i / 40.0, 3) + " 0.5 0");

    restoreState (processor, blockWithText (withCurveText (donorText, items.joinIntoString ("|"))));
    const auto curve = processor.getDrawnCurve();

    EXPECT_EQ (curve.count, 32);
    EXPECT_EQ (curve.x[30], 0.75f);
    EXPECT_EQ (curve.x[31], 1.0f);
    EXPECT_EQ (juce::StringArray::fromTokens (attributeValue (textOf (saveState (processor)), "drawnCurve"), "|", "").size(), 32);
}

TEST_F (SavedStateTest, UnknownAttributesAndElementsAreKept)
{
    const auto text = donorText.replace ("<TOLVAQUEN ", "<TOLVAQUEN comment=\"from a later version\" ")
                          .replace ("</TOLVAQUEN>", "<EXTRA level=\"2\"><INNER/></EXTRA></TOLVAQUEN>")
                          .replace ("<PARAM id=\"hall\"", "<PARAM automation=\"on\" id=\"hall\"");
    ASSERT_TRUE (text.contains ("automation"));

    restoreState (processor, blockWithText (text));
    expectDonorSound (3);

    const auto saved = juce::parseXML (textOf (saveState (processor)));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("comment"), "from a later version");

    const auto* extra = saved->getChildByName ("EXTRA");
    ASSERT_NE (extra, nullptr);
    EXPECT_EQ (extra->getStringAttribute ("level"), "2");
    EXPECT_NE (extra->getChildByName ("INNER"), nullptr);

    const auto* hall = saved->getChildByAttribute ("id", id::hall);
    ASSERT_NE (hall, nullptr);
    EXPECT_EQ (hall->getStringAttribute ("automation"), "on");
}

TEST_F (SavedStateTest, MissingParameterTakesItsDefault)
{
    const auto gainElement = donorText.fromFirstOccurrenceOf ("<PARAM id=\"gain\"", true, false).upToFirstOccurrenceOf ("/>", true, false);
    ASSERT_TRUE (gainElement.isNotEmpty());
    ASSERT_NE (plainValue (processor, id::gain), 0.0f);

    restoreState (processor, blockWithText (donorText.replace (gainElement, {})));

    EXPECT_EQ (plainValue (processor, id::gain), 0.0f);
    EXPECT_EQ (plainValue (processor, id::hall), plainValue (donor, id::hall));

    const auto saved = juce::parseXML (textOf (saveState (processor)));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getNumChildElements(), 22);
    ASSERT_NE (saved->getChildByAttribute ("id", id::gain), nullptr);
    EXPECT_EQ (saved->getChildByAttribute ("id", id::gain)->getDoubleAttribute ("value", -1.0), 0.0);
}

// JUCE's XML reader ran past the end of texts like these (found by fuzzing); a text that is not
// well-formed UTF-8 is no XML document, so the block is ignored.
TEST_F (SavedStateTest, TextThatIsNotWellFormedUtf8IsIgnored)
{
    const auto withBytes = [this] (const char* marker, std::initializer_list<int> bytes) {
        juce::MemoryBlock block ("VC2!\0\0\0\0", 8);
        const auto at = donorText.indexOf (marker);
        block.append (donorText.toRawUTF8(), (size_t) at);

        for (const auto byte : bytes)
        {
            const auto raw = (char) byte;
            block.append (&raw, 1);
        }

        block.append (donorText.toRawUTF8() + at, (size_t) donorText.getNumBytesAsUTF8() - (size_t) at);
        block.append ("", 1);
        return withLengthField (block, (juce::uint32) block.getSize() - 9);
    };

    const auto endingIn = [] (const char* text, int lastByte) {
        juce::MemoryBlock block ("VC2!\x11?> ", 8);
        block.append (text, std::strlen (text));
        const auto raw = (char) lastByte;
        block.append (&raw, 1);
        return block;
    };

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "lead byte at the block's end inside a quote", endingIn ("<T d=\"", 0xf6) },
        { "lead byte at the block's end after the root", endingIn (donorText.toRawUTF8(), 0xe2) },
        { "stray continuation byte", withBytes ("gh\"", { 0x98, 0xe7 }) },
        { "truncated sequence", withBytes ("</TOLVAQUEN>", { 0xe2, 0x82 }) },
        { "overlong zero", withBytes ("\" value", { 0xc0, 0x80 }) },
        { "surrogate", withBytes ("<PARAM", { 0xed, 0xa0, 0x80 }) },
        { "beyond U+10FFFF", withBytes ("<PARAM", { 0xf4, 0x90, 0x80, 0x80 }) },
        { "lead byte 0xff", withBytes ("<PARAM", { 0xff }) },
    };

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        const ProcessorSnapshot before (processor);
        restoreState (processor, block);
        EXPECT_TRUE (ProcessorSnapshot (processor) == before);
    }
}

// A repeated attribute was read with its first value and saved with its last (found by fuzzing).
TEST_F (SavedStateTest, RepeatedAttributeIsIgnored)
{
    // JUCE reads an attribute "base64:name" holding its own base-64 form as binary property "name".
    const auto binary = juce::MemoryBlock ("\x01\x02\x03\x04", 4).toBase64Encoding();

    const std::vector<juce::String> texts {
        donorText.replace ("<PARAM id=\"gain\" value=", "<PARAM id=\"gain\" value=\"h\" value="),
        donorText.replace ("<PARAM id=\"gain\" value=", "<PARAM id=\"gain\" base64:value=\"" + binary + "\" value="),
        donorText.replace ("<TOLVAQUEN ", "<TOLVAQUEN drawnCurve=\"0 1 0|1 0 0\" "),
        donorText.replace ("</TOLVAQUEN>", "<EXTRA a=\"1\" a=\"2\"/></TOLVAQUEN>"),
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text);
        const ProcessorSnapshot before (processor);
        restoreState (processor, blockWithText (text));
        EXPECT_TRUE (ProcessorSnapshot (processor) == before);
    }
}

// JUCE's XML reader never returned from the first of these (found by fuzzing). JUCE writes no
// processing instruction but the declaration, so a block with one elsewhere is ignored.
TEST_F (SavedStateTest, ProcessingInstructionAfterTheDeclarationIsIgnored)
{
    const std::vector<juce::String> texts {
        donorText.replace ("</TOLVAQUEN>", "<?note?>text</TOLVAQUEN>"),
        donorText.replace ("<PARAM id=\"gain\"", "<?note?><PARAM id=\"gain\""),
        donorText.replace ("?> <TOLVAQUEN", "?> <?note?> <TOLVAQUEN"),
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text);
        const ProcessorSnapshot before (processor);
        restoreState (processor, blockWithText (text));
        EXPECT_TRUE (ProcessorSnapshot (processor) == before);
    }
}

// An XML character reference can put characters into the curve text that UTF-8 cannot hold,
// on which JUCE's tokeniser copied a negative length (found by fuzzing); they read like any
// other character that is no number.
TEST_F (SavedStateTest, CurveTextWithUnencodableCharactersStillReads)
{
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "&#xFFFFFFFF;0 0 0|0.5 0.5 0.5|1 1 0", "0.00000 0.00000 0.0000|0.50000 0.50000 0.5000|1.00000 1.00000 0.0000" },
        { "0 0 0|0.5&#xD800; 0.25&#x110000; 0.5|1 1&#4294967295; 0", "0.00000 0.00000 0.0000|0.50000 0.25000 0.5000|1.00000 1.00000 0.0000" },
        { "0 0 0|&#xFFFFFFFF;0.5 0.5 0.5|1 1 0", "0.00000 0.00000 0.0000|0.00000 0.50000 0.5000|1.00000 1.00000 0.0000" },
    };

    for (const auto& [stored, rewritten] : cases)
    {
        SCOPED_TRACE (stored);
        const auto version = processor.curveVersion.load();
        restoreState (processor, blockWithText (withCurveText (donorText, stored)));

        EXPECT_EQ (processor.curveVersion.load(), version + 1);
        EXPECT_EQ (attributeValue (textOf (saveState (processor)), "drawnCurve"), rewritten);
    }
}

// JUCE's number reader overflowed a signed int on the first exponent (found by fuzzing), and
// passes a value that is not a number straight on to the parameter.
TEST_F (SavedStateTest, ParameterValuesBeyondRangeOrNotANumber)
{
    const auto withValue = [] (const juce::String& text, const char* parameterId, const char* value) {
        const auto start = juce::String ("<PARAM id=\"") + parameterId + "\" value=\"";
        const auto old = text.fromFirstOccurrenceOf (start, false, false).upToFirstOccurrenceOf ("\"", false, false);
        return text.replace (start + old + "\"", start + value + "\"");
    };

    auto text = withValue (donorText, id::gain, "1e99999999999");
    text = withValue (text, id::tone, "-1e+0000000000000000000000000099999999999");
    text = withValue (text, id::hall, "nan");
    text = withValue (text, id::cutoff, "-nan");
    ASSERT_TRUE (text.contains ("\"nan\""));

    restoreState (processor, blockWithText (text));

    EXPECT_EQ (plainValue (processor, id::gain), 6.0f);
    EXPECT_EQ (plainValue (processor, id::tone), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, id::hall), 0.3f);
    EXPECT_FLOAT_EQ (plainValue (processor, id::cutoff), 900.0f);
    EXPECT_EQ (plainValue (processor, id::swell), plainValue (donor, id::swell));

    const auto saved = juce::parseXML (textOf (saveState (processor)));
    ASSERT_NE (saved, nullptr);
    EXPECT_FLOAT_EQ ((float) saved->getChildByAttribute ("id", id::hall)->getDoubleAttribute ("value", -1.0), 0.3f);
}

TEST_F (SavedStateTest, NonAsciiTextIsKept)
{
    const auto note = juce::String::fromUTF8 ("L\xc3\xa4nge \xe2\x80\x93 \xf0\x9f\x8e\xb9");
    restoreState (processor, blockWithText (donorText.replace ("<TOLVAQUEN ", "<TOLVAQUEN note=\"" + note + "\" ")));

    expectDonorSound (3);
    const auto saved = juce::parseXML (textOf (saveState (processor)));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("note"), note);
}

} // namespace
