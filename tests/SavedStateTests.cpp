/*
 * Tests for the block that TolvaquenProcessor saves and restores. The block is four magic bytes, a
 * four-byte length, the XML text and a closing zero. The tests check that layout for a new
 * processor, round trips through restoreState, blocks that must change nothing, and how the length
 * field and zero bytes bound the text. They also cover how the root name is matched, how the
 * drawnCurve attribute is parsed, normalised and rewritten, and that unknown attributes, elements
 * and values are saved again unchanged. SavedStateTest supplies the processor, a donor with its
 * own block and text, and the checks used after each restore.
 */
#include "SavedStateSupport.h"

#include <functional>

namespace
{
using namespace SavedStateSupport;

TEST (SavedState, NewProcessorWritesTheDocumentedBlock)
{
    TolvaquenProcessor processor;
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // At least nine bytes are needed: four of magic, four of length and the closing zero, so that
    // the reads below stay inside the block.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (block.getData()), 4), "VC2!");
    // The length counts only the XML text, not the eight header bytes or the closing zero.
    EXPECT_EQ (lengthField (block), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    // Equal character and byte counts mean every character of the saved text takes one UTF-8 byte.
    EXPECT_EQ (text.length(), (int) lengthField (block));
    EXPECT_FALSE (text.containsAnyOf ("\r\n\t"));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TOLVAQUEN drawnCurve=\"" + defaultCurveText + "\">"))
        << text;
    EXPECT_TRUE (text.endsWith ("</TOLVAQUEN>"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 1);
    // One PARAM child per parameter and no other children; the loops below check the ids.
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
            // Exact equality with the processor's plain value; the next check allows float
            // rounding when it compares against the default, converted from its normalised form.
            EXPECT_EQ (value, plainValue (processor, parameterId.toRawUTF8())) << parameterId;
            EXPECT_FLOAT_EQ (value, parameter->convertFrom0to1 (parameter->getDefaultValue())) << parameterId;
        }
        else
            ADD_FAILURE() << "unknown parameter " << parameterId;
    }

    for (const auto* parameterId : allParameterIds)
        EXPECT_TRUE (idsSeen.contains (parameterId)) << parameterId;

    // Every PARAM has a known id, and every known id is present, so the distinct ids must number
    // exactly as many as the list.
    idsSeen.removeDuplicates (false);
    EXPECT_EQ (idsSeen.size(), (int) allParameterIds.size());
}

TEST_F (SavedStateTest, SaveRestoreSaveGivesIdenticalBytes)
{
    restoreState (processor, donorBlock);
    // The argument is the curve version expected after the restore, as the later tests pass
    // version + 1.
    expectDonorSound (3);
    EXPECT_EQ (saveState (processor), saveState (donor));

    // A default block restored over donor state must give the default bytes back, so no donor
    // value survives a restore.
    TolvaquenProcessor fresh;
    const auto freshBlock = saveState (fresh);
    restoreState (processor, freshBlock);
    EXPECT_EQ (saveState (processor), freshBlock);
}

TEST_F (SavedStateTest, RestoredCurveKeepsFiveDecimalsInXAndYAndFourInBend)
{
    restoreState (processor, donorBlock);
    const auto curve = processor.getDrawnCurve();

    // The donor's curve has four points. The values show five decimals kept in x and y and four in
    // bend, for example y[0] as 0.12346 and bend[1] as -0.1235.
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

    // The first size bytes of the valid block. Sizes up to 8 end inside or right after the header.
    const auto prefix = [] (size_t size) {
        return [size] (const juce::MemoryBlock& valid, const juce::String&) { return juce::MemoryBlock (valid.getData(), size); };
    };

    // Only the four magic bytes change; the length and the text stay valid.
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
            // indexOf counts characters, which equal bytes here because the text is one byte per
            // character. The text then ends just before the marker and is cut XML.
            return withLengthField (valid, (juce::uint32) text.indexOf (marker));
        };
    };

    const auto withText = [] (std::function<juce::String (const juce::String&)> edit) {
        // Builds a new block around the edited text, so its length field matches that text.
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
        // Read as JUCE reads it, a negative length leaves no text; a check that took it as a
        // size would search past the block for the zero that is not there.
        { "length 0x80000000 over a text without its zero", [] (const juce::MemoryBlock&, const juce::String& text) { return withLengthField (blockWithText (text, false), 0x80000000u); } },
        { "length with the top bit added", [] (const juce::MemoryBlock& valid, const juce::String&) { return withLengthField (valid, lengthField (valid) | 0x80000000u); } },
        { "length 1", withLength (1) },
        { "length cut before the first PARAM", cutBefore ("<PARAM") },
        { "length cut before the end tag", cutBefore ("</TOLVAQUEN>") },
        { "zero byte before the end tag", [] (const juce::MemoryBlock& valid, const juce::String& text) {
             auto block = valid;
             // Offset 8 skips the magic and the length, so this zero lands on the first byte of
             // the closing tag.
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
        // Each case names itself in any failure, and expectIgnored checks the block against the
        // processor as it stood.
        expectIgnored (make (donorBlock, donorText));
    }

    const ProcessorSnapshot before (processor);
    // A null pointer with size zero must also leave the state as it was.
    processor.setStateInformation (nullptr, 0);
    EXPECT_TRUE (ProcessorSnapshot (processor) == before);
}

TEST_F (SavedStateTest, LengthBeyondTheBlockReadsToItsEnd)
{
    // 0x7fffffff is the largest length that stays positive as a signed 32-bit value, unlike the
    // 0x80000000 rejected above. Each length runs past the block, and the text ends with the
    // block's own bytes.
    for (const auto length : { lengthField (donorBlock) + 1, lengthField (donorBlock) + 1000, 0x7fffffffu })
    {
        SCOPED_TRACE (length);
        const auto version = processor.curveVersion.load();
        restoreState (processor, withLengthField (donorBlock, length));
        expectDonorSound (version + 1);
        // Moves the processor off the donor's sound so that the next restore shows up again.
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
    // Counted in UTF-8 bytes, the unit of the length field.
    const auto documentLength = (juce::uint32) donorText.getNumBytesAsUTF8();

    // Whatever follows the counted bytes is never read.
    auto trailing = blockWithText (donorText + "<garbage");
    restoreState (processor, withLengthField (trailing, documentLength));
    // The expected versions climb by two between checks, one step for giveOwnSound and one for the
    // restore.
    expectDonorSound (3);

    // A zero byte ends the text early, even when the length counts further.
    giveOwnSound (processor, 0.15f);
    auto block = blockWithText (donorText);
    block.append ("<garbage", 8);
    // The block is 8 header bytes, the text, a zero and 8 garbage bytes. Size minus 8 therefore
    // reaches exactly to the block's end, and the zero still stops the text first.
    restoreState (processor, withLengthField (block, (juce::uint32) block.getSize() - 8));
    expectDonorSound (5);

    // Nor is it checked: behind the counted bytes, markup that JUCE's reader must never be given
    // does not keep the block from loading.
    giveOwnSound (processor, 0.15f);
    // The bytes after the counted text hold a DOCTYPE with an entity, a processing instruction and
    // loose text.
    auto beyond = blockWithText (donorText + "<!DOCTYPE x [<!ENTITY e \"&e;&e;\">]><?pi?>text");
    restoreState (processor, withLengthField (beyond, documentLength));
    expectDonorSound (7);
}

TEST_F (SavedStateTest, RootNameIsComparedWithoutCase)
{
    for (const auto* root : { "tolvaquen", "Tolvaquen" })
    {
        SCOPED_TRACE (root);
        giveOwnSound (processor, 0.15f);
        const auto version = processor.curveVersion.load();
        // Only the name's case differs from the saved root, and both spellings load the donor's
        // sound.
        restoreState (processor, blockWithText (donorText.replace ("TOLVAQUEN", root)));
        expectDonorSound (version + 1);
    }
}

TEST_F (SavedStateTest, BlockWithoutUsableCurveRestoresParametersAndTheDefaultCurve)
{
    // Removes the attribute together with its leading space, so no stray space is left in the root
    // tag.
    const auto withoutAttribute = donorText.replace (" drawnCurve=\"" + attributeValue (donorText, "drawnCurve") + "\"", {});
    ASSERT_FALSE (withoutAttribute.contains ("drawnCurve"));

    // A missing attribute, an empty value and a single point all fail as curves, yet the
    // parameters still load.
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
        // After the fallback the property is saved again in the default text, not left missing or
        // empty.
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

        // The restored curve must equal curveFromString's reading of the same stored text.
        EXPECT_TRUE (processor.getDrawnCurve() == curveFromString (stored));
        // The parameter state's own property already holds the rewritten text, not only the saved
        // block.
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

    // Only the first 32 items are kept. Item 30 keeps its x of 0.75, while item 31, at 0.775, is
    // moved to 1 as the last point.
    EXPECT_EQ (curve.count, 32);
    EXPECT_EQ (curve.x[30], 0.75f);
    EXPECT_EQ (curve.x[31], 1.0f);
    EXPECT_EQ (juce::StringArray::fromTokens (attributeValue (textOf (saveState (processor)), "drawnCurve"), "|", "").size(), 32);
}

TEST_F (SavedStateTest, UnknownAttributesAndElementsAreKept)
{
    // Adds an unknown root attribute, an unknown nested element and an unknown attribute on a
    // known PARAM.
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

// Only the values that the parameters read are readied for them; any other value, however odd,
// is saved again exactly as it came.
TEST_F (SavedStateTest, ValuesOutsideTheParametersAreKeptByteForByte)
{
    // Odd values in unknown elements, on an unknown PARAM id, on an id differing only in case, and
    // on a PARAM nested inside another element.
    const std::vector<const char*> elements {
        "<EXTRA value=\"nancy\"/>",
        "<EXTRA value=\"-1e+0000000000000000000000000099999999999\"/>",
        "<PARAM id=\"later\" value=\"nan\"/>",
        "<PARAM id=\"Gain\" value=\"nan\"/>",
        "<EXTRA><PARAM id=\"gain\" value=\"1e99999999999\"/></EXTRA>",
    };

    for (const auto* element : elements)
    {
        SCOPED_TRACE (element);
        giveOwnSound (processor, 0.15f);
        const auto version = processor.curveVersion.load();
        const auto text = donorText.replace ("</TOLVAQUEN>", juce::String (element) + "</TOLVAQUEN>");

        restoreState (processor, blockWithText (text));

        expectDonorSound (version + 1);
        // The whole saved text must match what was restored, byte for byte.
        EXPECT_EQ (textOf (saveState (processor)), text);
    }
}

TEST_F (SavedStateTest, MissingParameterTakesItsDefault)
{
    // The gain element is taken whole, up to and including its closing "/>", so removing it leaves
    // no fragment.
    const auto gainElement = donorText.fromFirstOccurrenceOf ("<PARAM id=\"gain\"", true, false).upToFirstOccurrenceOf ("/>", true, false);
    ASSERT_TRUE (gainElement.isNotEmpty());
    // Gain must not already be 0, the value expected after the restore, or the check would pass
    // without one.
    ASSERT_NE (plainValue (processor, id::gain), 0.0f);

    restoreState (processor, blockWithText (donorText.replace (gainElement, {})));

    EXPECT_EQ (plainValue (processor, id::gain), 0.0f);
    EXPECT_EQ (plainValue (processor, id::hall), plainValue (donor, id::hall));

    const auto saved = juce::parseXML (textOf (saveState (processor)));
    ASSERT_NE (saved, nullptr);
    // The saved text again holds every parameter, the missing gain written back with its default.
    EXPECT_EQ (saved->getNumChildElements(), 22);
    ASSERT_NE (saved->getChildByAttribute ("id", id::gain), nullptr);
    EXPECT_EQ (saved->getChildByAttribute ("id", id::gain)->getDoubleAttribute ("value", -1.0), 0.0);
}

} // namespace
