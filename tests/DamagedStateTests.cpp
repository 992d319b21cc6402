#include "SavedStateSupport.h"

#include <cstring>

// Damaged blocks kept as regression cases, most of them found by fuzzing the state reader. Some
// make plain JUCE read out of bounds, hang or overflow an int; JUCE reads the others without
// fault, and they are kept to pin down how the instrument treats them.
namespace
{
using namespace SavedStateSupport;

// JUCE's XML reader steps over as many bytes as a lead byte announces without looking at them.
// On the first of these, a text that ends on a lead byte inside a quote, that takes it past the
// end of the text (found by fuzzing). JUCE reads the others without fault: it refuses the
// truncated sequence and the overlong zero by itself and takes the rest, the lead byte 0xff
// swallowing the "<PA" after it. The instrument never writes such bytes, and a text that is not
// well-formed UTF-8 is no XML document, so each of these blocks is ignored.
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
        // JUCE reads these as characters, here at the end of a parameter's id.
        { "overlong two-byte sequence", withBytes ("\" value", { 0xc1, 0xbf }) },
        { "overlong three-byte sequence", withBytes ("\" value", { 0xe0, 0x81, 0xbf }) },
        { "overlong four-byte sequence", withBytes ("\" value", { 0xf0, 0x80, 0x81, 0xbf }) },
        { "lead byte 0xf5", withBytes ("\" value", { 0xf5, 0x80, 0x80, 0x80 }) },
        { "sequence missing its last continuation byte", withBytes ("\" value", { 0xe2, 0x82, 0x61 }) },
        { "lead byte 0xff", withBytes ("<PARAM", { 0xff }) },
    };

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        expectIgnored (block);
    }
}

// JUCE reads a repeated attribute without fault, but the tree then plays the first value while a
// save writes the last one over it; a binary twin from "base64:" is saved beside the text and
// keeps playing (found by fuzzing). XML allows each attribute once per element and the
// instrument never writes a repeat, so such a block is ignored.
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
        expectIgnored (blockWithText (text));
    }
}

// JUCE's XML reader never returns from the first of these, a processing instruction followed by
// text inside an element (found by fuzzing); it reads the other two without fault. JUCE writes
// no processing instruction but the declaration, so a block with one elsewhere is ignored.
TEST_F (SavedStateTest, ProcessingInstructionAfterTheDeclarationIsIgnored)
{
    const std::vector<juce::String> texts {
        donorText.replace ("</TOLVAQUEN>", "<?note?>text</TOLVAQUEN>"),
        donorText.replace ("<PARAM id=\"gain\"", "<?note?><PARAM id=\"gain\""),
        donorText.replace ("?> <TOLVAQUEN", "?> <?note?> <TOLVAQUEN"),
        // Even the declaration, one character in.
        " " + donorText,
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text);
        expectIgnored (blockWithText (text));
    }
}

// JUCE's XML reader calls itself for every element inside another, so deep nesting overflowed
// the stack. The check follows the nesting as the reader does, which needs the text to hold no
// comment, which the reader skips, and no reference that the reader does not take whole, such
// as one that swallows the quote after it; JUCE writes neither.
TEST_F (SavedStateTest, TextNestedTooDeepIsIgnored)
{
    const auto nested = [this] (const juce::String& first, const juce::String& open) {
        return donorText.replace ("</TOLVAQUEN>", first + juce::String::repeatedString (open, 100000)
                                                      + juce::String::repeatedString ("</a>", 100000) + "</TOLVAQUEN>");
    };

    const std::vector<std::pair<const char*, juce::String>> cases {
        { "elements nested deep", nested ({}, "<a>") },
        { "behind comments", nested ({}, "<a><!-- > </a></a> -->") },
        { "behind a swallowed quote", nested ("<a x=\"&#1\";'\">", "<a>") },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        expectIgnored (blockWithText (text));
    }
}

// The check follows the nesting to 256 levels, the root's included: a text that deep loads, with
// however many elements side by side, and one level deeper is ignored, as is the same depth when
// each tag holds a quoted "/>", which closes nothing.
TEST_F (SavedStateTest, TextNestedUpToTheLimitLoads)
{
    const auto inRoot = [this] (const juce::String& inner) { return blockWithText (donorText.replace ("</TOLVAQUEN>", inner + "</TOLVAQUEN>")); };
    const auto nested = [] (const juce::String& open, int depth) {
        return juce::String::repeatedString (open, depth) + juce::String::repeatedString ("</a>", depth);
    };

    const std::vector<std::pair<const char*, juce::String>> loading {
        { "255 levels inside the root", nested ("<a>", 255) },
        { "300 empty elements side by side", juce::String::repeatedString ("<a/>", 300) },
        { "300 elements side by side", juce::String::repeatedString ("<a></a>", 300) },
    };

    for (const auto& [name, inner] : loading)
    {
        SCOPED_TRACE (name);
        giveOwnSound (processor, 0.15f);
        const auto version = processor.curveVersion.load();
        restoreState (processor, inRoot (inner));
        expectDonorSound (version + 1);
    }

    expectIgnored (inRoot (nested ("<a>", 256)));
    expectIgnored (inRoot (nested ("<a x=\"/>\">", 256)));
}

// An XML character reference can put characters into the curve text that UTF-8 cannot hold:
// surrogates, and values beyond U+10FFFF in byte sequences of JUCE's own making. JUCE's tokeniser
// splits these three without fault, since a reference always gives a lead byte with all the
// continuation bytes it announces; it is on stray or missing continuation bytes that it can
// copy a negative length. They read like any other character that is no number.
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

namespace
{
// The text with the value of one parameter's element replaced.
juce::String withValue (const juce::String& text, const char* parameterId, const juce::String& value)
{
    const auto start = juce::String ("<PARAM id=\"") + parameterId + "\" value=\"";
    const auto old = text.fromFirstOccurrenceOf (start, false, false).upToFirstOccurrenceOf ("\"", false, false);
    return text.replace (start + old + "\"", start + value + "\"");
}
} // namespace

// JUCE's number reader overflows a signed int on both exponents, whose leading zeros it skips
// (found by fuzzing), and JUCE's parameter state passes a value that is not a number straight
// on to the parameter.
TEST_F (SavedStateTest, ParameterValuesBeyondRangeOrNotANumber)
{
    auto text = withValue (donorText, id::gain, "1e99999999999");
    text = withValue (text, id::tone, "-1e+0000000000000000000000000099999999999");
    text = withValue (text, id::hall, "nan");
    text = withValue (text, id::cutoff, "-nan");
    // An exponent that, overflowing, would wrap round to 0 and read as 1.
    text = withValue (text, id::tempo, "1e4294967296");
    ASSERT_TRUE (text.contains ("\"nan\""));

    restoreState (processor, blockWithText (text));

    EXPECT_EQ (plainValue (processor, id::gain), 6.0f);
    EXPECT_EQ (plainValue (processor, id::tone), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, id::hall), 0.3f);
    EXPECT_FLOAT_EQ (plainValue (processor, id::cutoff), 900.0f);
    EXPECT_EQ (plainValue (processor, id::tempo), 240.0f);
    EXPECT_EQ (plainValue (processor, id::swell), plainValue (donor, id::swell));

    const auto saved = juce::parseXML (textOf (saveState (processor)));
    ASSERT_NE (saved, nullptr);
    EXPECT_FLOAT_EQ ((float) saved->getChildByAttribute ("id", id::hall)->getDoubleAttribute ("value", -1.0), 0.3f);
}

// JUCE's parameter state keeps a restored value's text in its tree until the parameter moves. A
// value that its parameter cannot hold as written (between its steps, or a number with text after
// it) was therefore saved again as written by an instance whose parameter already held the value
// that plays, and as it plays by any other (found by fuzzing).
TEST_F (SavedStateTest, ValuesSaveAsTheyPlayWhateverTheInstanceHeldBefore)
{
    const auto donorValueText = [this] (const char* parameterId) {
        return juce::parseXML (donorText)->getChildByAttribute ("id", parameterId)->getStringAttribute ("value");
    };

    // A tenth of a step of 0.001 above the donor's own tracking, and its swirl with text after it.
    auto text = withValue (donorText, id::tracking, juce::String (plainValue (donor, id::tracking) + 0.0001, 4));
    text = withValue (text, id::swirl, donorValueText (id::swirl) + "V38");
    ASSERT_NE (text, donorText);

    const auto block = blockWithText (text);
    restoreState (donor, block);
    restoreState (processor, block);

    const auto saved = saveState (donor);
    EXPECT_TRUE (saved == saveState (processor));

    const auto savedXml = juce::parseXML (textOf (saved));
    ASSERT_NE (savedXml, nullptr);

    for (const auto* parameterId : { id::tracking, id::swirl })
        EXPECT_EQ ((float) savedXml->getChildByAttribute ("id", parameterId)->getDoubleAttribute ("value"),
                   plainValue (donor, parameterId))
            << parameterId;

    EXPECT_FALSE (textOf (saved).contains ("V38"));
}

// JUCE's XML reader takes the character after a hexadecimal character reference for its ";", so
// it runs past the end of a text that ends inside one in an element's content, as all but the
// third of these do (found by fuzzing). Inside an attribute value, as in the third, it stops
// without fault and gives no element; that block is ignored along with the rest.
TEST_F (SavedStateTest, TextEndingInsideACharacterReferenceIsIgnored)
{
    const auto endingIn = [this] (const juce::String& marker, const char* reference) {
        return blockWithText (donorText.upToFirstOccurrenceOf (marker, false, false) + reference, false);
    };

    const std::vector<juce::MemoryBlock> blocks {
        endingIn ("</TOLVAQUEN>", "&#x"),
        endingIn ("</TOLVAQUEN>", "&#X2f"),
        endingIn ("0.00000", "&#x12345678"),
        withLengthField (blockWithText (donorText.replace ("</TOLVAQUEN>", "&#x41;</TOLVAQUEN>")),
                         (juce::uint32) donorText.indexOf ("</TOLVAQUEN>") + 5),
        endingIn ("</TOLVAQUEN>", "&"),
    };

    for (const auto& block : blocks)
        expectIgnored (block);

    // Past eight hexadecimal or twelve decimal digits, or before the first, JUCE's reader gives up
    // on a reference and takes what follows for text; such a block is ignored as well.
    for (const auto* reference : { "&#x000000041;", "&#0000000000065;", "&#;", "&#x;" })
    {
        SCOPED_TRACE (reference);
        expectIgnored (blockWithText (donorText.replace ("<TOLVAQUEN ", juce::String ("<TOLVAQUEN note=\"") + reference + "\" ")));
    }

    // A reference that is complete reads as its character, up to the digits JUCE reads.
    restoreState (processor, blockWithText (donorText.replace ("<TOLVAQUEN ", "<TOLVAQUEN note=\"&#x41;&#66;&#x00000043;&#000000000068;&amp;&lt;&gt;&quot;&apos;\" ")));
    EXPECT_EQ (processor.parameterState.state.getProperty ("note").toString(), "ABCD&<>\"'");
}

TEST_F (SavedStateTest, NonAsciiTextIsKept)
{
    const auto note = juce::String::fromUTF8 ("L\xc3\xa4nge \xe2\x80\x93 \xf0\x9f\x8e\xb9 \x7f");
    restoreState (processor, blockWithText (donorText.replace ("<TOLVAQUEN ", "<TOLVAQUEN note=\"" + note + "\" ")));

    expectDonorSound (3);
    const auto saved = juce::parseXML (textOf (saveState (processor)));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("note"), note);
}

} // namespace
