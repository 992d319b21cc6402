#include "SettingsFileCheck.h"

#include "engine/XmlTextCheck.h"

namespace
{
// Our settings hold a few kilobytes. A file far larger is not ours, and reading it whole, as
// JUCE would, could keep the program from starting for a long time.
constexpr juce::int64 largestSettingsFile = 16 * 1024 * 1024;

// AudioDeviceManager reads its channel masks with BigInteger::parseString, whose time grows with
// the square of their length: a million digits hold the start up for a quarter of a minute. JUCE
// writes one digit a channel, and no sound card has thousands.
constexpr int longestChannelMask = 4096;

// PropertiesFile first reads no more than the file's first 8192 bytes to look at the root's tag,
// a cut that can fall inside a character or a character reference.
constexpr size_t firstLookBytes = 8192;

// JUCE's reader gives up on a text that does not start with an element at once, so plain
// values such as a path with an "&" in it are no danger.
bool valueTextIsReadable (const juce::String& value)
{
    if (! value.trimStart().startsWithChar ('<'))
        return true;

    const auto text = value.toUTF8();
    return xmlTextIsReadable (text.getAddress(), text.sizeInBytes());
}

bool channelMasksAreShort (const juce::String& audioSetup)
{
    const auto setup = juce::parseXML (audioSetup);

    if (setup == nullptr)
        return true;

    for (auto* mask : { "audioDeviceInChans", "audioDeviceOutChans" })
        if (setup->getStringAttribute (mask).length() > longestChannelMask)
            return false;

    return true;
}

// MemoryBlock::fromBase64Encoding allocates whatever size the text names, a negative one
// included, before it looks at the characters.
bool isBase64AsJuceWritesIt (const juce::String& text)
{
    if (! text.containsChar ('.'))
        return false;

    const auto size = text.upToFirstOccurrenceOf (".", false, false);

    if (size.isEmpty() || size.length() > 9 || ! size.containsOnly ("0123456789"))
        return false;

    const auto bytes = (juce::int64) size.getLargeIntValue();

    if ((bytes * 8 + 5) / 6 != (juce::int64) text.length() - size.length() - 1)
        return false;

    juce::MemoryBlock decoded;
    return decoded.fromBase64Encoding (text) && decoded.toBase64Encoding() == text;
}
} // namespace

bool settingsTextIsIntact (const juce::MemoryBlock& bytes)
{
    const auto* text = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    // JUCE's reader skips a byte-order mark, and stops at the first zero byte, so whatever
    // follows one would be lost at the next save.
    const size_t start = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text) ? 3 : 0;

    if (size == start || std::memchr (text, 0, size) != nullptr || ! xmlTextIsReadable (text + start, size - start)
        || ! xmlTextIsReadable (text + start, std::min (size, firstLookBytes) - start))
        return false;

    const auto root = juce::parseXMLIfTagMatches (juce::String::fromUTF8 (text + start, (int) (size - start)), "PROPERTIES");

    if (root == nullptr)
        return false;

    for (auto* value : root->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = value->getStringAttribute ("name");

        if (name.isEmpty())
            continue;

        // As PropertiesFile::loadAsXml takes it. Every value is read as XML again when the file
        // is saved, the audio device set-up also when the program starts.
        const auto valueText = value->getFirstChildElement() != nullptr
                                   ? value->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                   : value->getStringAttribute ("val");

        if (! valueTextIsReadable (valueText))
            return false;

        if (name == "filterState" && ! isBase64AsJuceWritesIt (valueText))
            return false;

        if (name == "audioSetup" && ! channelMasksAreShort (valueText))
            return false;
    }

    return true;
}

bool setAsideDamagedSettings (const juce::File& file)
{
    if (! file.existsAsFile())
        return true;

    juce::MemoryBlock bytes;

    if (file.getSize() <= largestSettingsFile && file.loadFileAsData (bytes) && settingsTextIsIntact (bytes))
        return true;

    auto kept = file.getSiblingFile (file.getFileName() + ".damaged");

    for (int number = 2; kept.exists(); ++number)
        kept = file.getSiblingFile (file.getFileName() + ".damaged-" + juce::String (number));

    return file.moveFileTo (kept);
}
