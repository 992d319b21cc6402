#include "HostRendering.h"
#include "HostedTolvaquen.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Component states as a damaged project file would hand them to the plug-in's IComponent::setState:
// the plug-in's own block, followed by the wrapper's trailer
//     int64 0 | private tree | uint64 size of the private tree | "JUCEPrivateData"
// with one part or another broken.
namespace
{
const juce::String identifier { "JUCEPrivateData" };
constexpr size_t identifierSize = 15;
constexpr size_t sizeFieldSize = 8;

// A valid component state cut at its parts.
struct Parts
{
    juce::MemoryBlock plugin, trailer;
    size_t treeSize = 0;
};

juce::uint64 readSizeField (const juce::MemoryBlock& component)
{
    return (juce::uint64) juce::ByteOrder::littleEndianInt64 (juce::addBytesToPointer (component.getData(), component.getSize() - identifierSize - sizeFieldSize));
}

Parts split (const juce::MemoryBlock& component)
{
    Parts parts;
    parts.treeSize = (size_t) readSizeField (component);
    const auto pluginSize = component.getSize() - identifierSize - 2 * sizeFieldSize - parts.treeSize;
    parts.plugin.append (component.getData(), pluginSize);
    parts.trailer.append (juce::addBytesToPointer (component.getData(), pluginSize), component.getSize() - pluginSize);
    return parts;
}

juce::MemoryBlock joined (const juce::MemoryBlock& front, const juce::MemoryBlock& back)
{
    auto result = front;
    result.append (back.getData(), back.getSize());
    return result;
}

// The plug-in block followed by a trailer around the given private tree.
juce::MemoryBlock withPrivateTree (const juce::MemoryBlock& plugin, const juce::MemoryBlock& tree)
{
    juce::MemoryOutputStream out;
    out.write (plugin.getData(), plugin.getSize());
    out.writeInt64 (0);
    out.write (tree.getData(), tree.getSize());
    out.writeInt64 ((juce::int64) tree.getSize());
    out << identifier;
    return out.getMemoryBlock();
}

juce::MemoryBlock withSizeField (juce::MemoryBlock component, juce::uint64 size)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (size);
    component.copyFrom (&littleEndian, (int) (component.getSize() - identifierSize - sizeFieldSize), sizeof (littleEndian));
    return component;
}

juce::MemoryBlock withLengthField (juce::MemoryBlock component, juce::uint32 length)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
    component.copyFrom (&littleEndian, 4, sizeof (littleEndian));
    return component;
}

juce::MemoryBlock lastBytes (const juce::MemoryBlock& component, size_t count)
{
    return { juce::addBytesToPointer (component.getData(), component.getSize() - count), count };
}

// Private trees written byte by byte in JUCE's binary ValueTree format.
using TreeWriter = std::function<void (juce::MemoryOutputStream&)>;

juce::MemoryBlock tree (const TreeWriter& write)
{
    juce::MemoryOutputStream out;
    write (out);
    return out.getMemoryBlock();
}

// Not bypassed, unlike the state before the load, so that a damaged tree that is read anyway shows.
void bypassProperty (juce::MemoryOutputStream& out)
{
    out.writeString ("Bypass");
    out.writeCompressedInt (1);
    out.writeByte (3);
}

// A private tree holding nothing but one property, the given var's bytes.
juce::MemoryBlock treeWithVar (const TreeWriter& writeVar)
{
    return tree ([&] (juce::MemoryOutputStream& out) {
        out.writeString (identifier);
        out.writeCompressedInt (1);
        out.writeString ("Bypass");
        writeVar (out);
        out.writeCompressedInt (0);
    });
}

// Arrays inside arrays, each holding the next, as var::writeToStream writes them: too deep for
// JUCE's recursive reader. Written from the outside in, each array's size known beforehand.
juce::MemoryBlock nestedArrays (int depth)
{
    const auto compressedSize = [] (int value) { return value < 0x100 ? 2 : (value < 0x10000 ? 3 : 4); };

    // The bytes of the var at each depth, the innermost (a bool) first.
    std::vector<int> sizes { 3 };

    for (int i = 0; i < depth; ++i)
    {
        const auto numBytes = 1 + compressedSize (1) + sizes.back();
        sizes.push_back (compressedSize (numBytes) + numBytes);
    }

    juce::MemoryOutputStream out;

    for (int i = depth; i > 0; --i)
    {
        out.writeCompressedInt (1 + compressedSize (1) + sizes[(size_t) i - 1]);
        out.writeByte (7);
        out.writeCompressedInt (1);
    }

    out.writeCompressedInt (1);
    out.writeByte (2);
    return out.getMemoryBlock();
}

// Settings and bypass of the state before the load, or of the saved state that the damaged one
// was made from.
enum class Expected
{
    before,
    saved
};

struct States
{
    juce::MemoryBlock savedHostState, beforeHostState;
    juce::MemoryBlock saved, before;
    Parts savedParts, beforeParts;
};

struct DamagedCase
{
    const char* name;
    std::function<juce::MemoryBlock (const States&)> make;
    Expected settings, bypass;
};

void PrintTo (const DamagedCase& damagedCase, std::ostream* out)
{
    *out << damagedCase.name;
}

class HostDamagedState : public ::testing::TestWithParam<DamagedCase>
{
public:
    static void SetUpTestSuite()
    {
        states = std::make_unique<States>();
        ASSERT_TRUE (makeStates (*states));
    }

    static void TearDownTestSuite() { states.reset(); }

protected:
    static std::unique_ptr<States> states;

    // The saved state: several settings away from their defaults, not bypassed. The state
    // before the load: defaults, bypassed. The two differ in both parts.
    static bool makeStates (States& s)
    {
        const auto saved = HostedTolvaquen::create();
        const auto before = HostedTolvaquen::create();

        if (saved == nullptr || before == nullptr || before->getBypassParameter() == nullptr)
            return false;

        for (const auto& [name, value] : { std::pair { "Rauschen", 4.0f / 6.0f }, { "Länge", 0.5f }, { "Hall", 0.75f }, { "Cutoff", 0.25f } })
            if (auto* parameter = HostedTolvaquen::findParameter (*saved, juce::String::fromUTF8 (name)))
                parameter->setValueNotifyingHost (value);

        before->getBypassParameter()->setValueNotifyingHost (1.0f);
        HostedTolvaquen::processBlock (*saved);
        HostedTolvaquen::processBlock (*before);

        saved->getStateInformation (s.savedHostState);
        before->getStateInformation (s.beforeHostState);
        s.saved = HostedTolvaquen::componentState (s.savedHostState);
        s.before = HostedTolvaquen::componentState (s.beforeHostState);

        const auto endsInIdentifier = [] (const juce::MemoryBlock& component) {
            return component.getSize() > 64 && lastBytes (component, identifierSize) == juce::MemoryBlock (identifier.toRawUTF8(), identifierSize);
        };

        if (! endsInIdentifier (s.saved) || ! endsInIdentifier (s.before))
            return false;

        s.savedParts = split (s.saved);
        s.beforeParts = split (s.before);
        return s.savedParts.treeSize > 0 && s.savedParts.plugin != s.beforeParts.plugin && s.savedParts.trailer != s.beforeParts.trailer;
    }

    static juce::MemoryBlock componentStateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        return HostedTolvaquen::componentState (hostState);
    }

    static void load (juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostState)
    {
        instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
    }

    static void loadComponent (juce::AudioPluginInstance& instance, const juce::MemoryBlock& component)
    {
        load (instance, HostedTolvaquen::withComponentState (states->savedHostState, component));
    }

    static HostOutput playNote (juce::AudioPluginInstance& instance)
    {
        return HostRendering::render (instance, 4096, 256, [] (juce::int64 frame, int, juce::MidiBuffer& midi) {
            if (frame == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        });
    }
};

std::unique_ptr<States> HostDamagedState::states;

// Each damaged state loads into an instance that holds the state before, which then holds
// exactly the plug-in block and the trailer that the case expects, and plays finite audio;
// the saved state then still restores exactly.
TEST_P (HostDamagedState, LoadsAndKeepsOrRestoresEachPart)
{
    const auto& damagedCase = GetParam();
    const auto instance = HostedTolvaquen::create (48000.0, 256);
    ASSERT_NE (instance, nullptr);

    load (*instance, states->beforeHostState);
    ASSERT_EQ (componentStateOf (*instance), states->before);

    loadComponent (*instance, damagedCase.make (*states));

    const auto output = playNote (*instance);
    EXPECT_LT (output.firstBadFrame, 0);

    const auto& settingsFrom = damagedCase.settings == Expected::saved ? states->savedParts : states->beforeParts;
    const auto& bypassFrom = damagedCase.bypass == Expected::saved ? states->savedParts : states->beforeParts;
    EXPECT_EQ (componentStateOf (*instance), joined (settingsFrom.plugin, bypassFrom.trailer));

    load (*instance, states->savedHostState);
    EXPECT_EQ (componentStateOf (*instance), states->saved);
}

juce::MemoryBlock trailerSize (const States& s, juce::uint64 size)
{
    return withSizeField (s.saved, size);
}

juce::MemoryBlock treeSizeAnd (const States& s, long long delta)
{
    return withSizeField (s.saved, (juce::uint64) ((long long) s.savedParts.treeSize + delta));
}

juce::uint32 lengthField (const States& s)
{
    return juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (s.saved.getData(), 4));
}

// Where the root element's closing tag starts in the plug-in block.
juce::uint32 lastClosingTag (const States& s)
{
    const auto* bytes = static_cast<const char*> (s.savedParts.plugin.getData());
    auto position = s.savedParts.plugin.getSize() - 2;

    while (position > 8 && ! (bytes[position] == '<' && bytes[position + 1] == '/'))
        --position;

    return (juce::uint32) position;
}

juce::MemoryBlock pluginCutTo (const States& s, size_t size)
{
    return joined ({ s.savedParts.plugin.getData(), size }, s.savedParts.trailer);
}

constexpr auto hugeCount = 0x7fffffff;

const DamagedCase damagedCases[] {
    { "Intact", [] (const States& s) { return s.saved; }, Expected::saved, Expected::saved },
    // A JUCE version before the trailer wrote the plug-in block alone.
    { "WithoutTrailer", [] (const States& s) { return s.savedParts.plugin; }, Expected::saved, Expected::before },

    // The trailer's size: a size of 0 means no private tree, any other size that is not the
    // tree's own names bytes that are no private tree.
    { "TrailerSizeZero", [] (const States& s) { return trailerSize (s, 0); }, Expected::saved, Expected::before },
    { "TrailerSizeOneMore", [] (const States& s) { return treeSizeAnd (s, 1); }, Expected::saved, Expected::before },
    { "TrailerSizeOneLess", [] (const States& s) { return treeSizeAnd (s, -1); }, Expected::saved, Expected::before },
    { "TrailerSizeWholeBlock", [] (const States& s) { return trailerSize (s, s.saved.getSize()); }, Expected::saved, Expected::before },
    { "TrailerSize2Pow31Minus1", [] (const States& s) { return trailerSize (s, 0x7fffffffull); }, Expected::saved, Expected::before },
    { "TrailerSize2Pow31", [] (const States& s) { return trailerSize (s, 0x80000000ull); }, Expected::saved, Expected::before },
    { "TrailerSize2Pow32Plus5", [] (const States& s) { return trailerSize (s, 0x100000005ull); }, Expected::saved, Expected::before },
    { "TrailerSize2Pow63", [] (const States& s) { return trailerSize (s, 0x8000000000000000ull); }, Expected::saved, Expected::before },
    { "TrailerSize2Pow64Minus1", [] (const States& s) { return trailerSize (s, ~0ull); }, Expected::saved, Expected::before },

    // The plug-in block's length field, in front of an intact trailer. JUCE's reader takes no
    // more text than the block holds, and stops at the text's terminating zero.
    { "LengthFieldZero", [] (const States& s) { return withLengthField (s.saved, 0); }, Expected::before, Expected::saved },
    { "LengthFieldHalf", [] (const States& s) { return withLengthField (s.saved, lengthField (s) / 2); }, Expected::before, Expected::saved },
    { "LengthFieldEndingBeforeTheClosingTag", [] (const States& s) { return withLengthField (s.saved, lastClosingTag (s) - 8); }, Expected::before, Expected::saved },
    { "LengthFieldOneMore", [] (const States& s) { return withLengthField (s.saved, lengthField (s) + 1); }, Expected::saved, Expected::saved },
    { "LengthField2Pow31Minus1", [] (const States& s) { return withLengthField (s.saved, 0x7fffffff); }, Expected::saved, Expected::saved },
    { "LengthFieldNegative", [] (const States& s) { return withLengthField (s.saved, 0x80000000); }, Expected::before, Expected::saved },

    // Private trees that JUCE's reader would take far outside their bytes, stall in, or
    // recurse in until the stack ends.
    { "TreeOfAnotherType", [] (const States& s) { return withPrivateTree (s.savedParts.plugin, tree ([] (auto& out) { out.writeString ("JUCEPrivateDatA"); out.writeCompressedInt (1); bypassProperty (out); out.writeCompressedInt (0); })); }, Expected::saved, Expected::before },
    { "TreeWithoutItsLastByte", [] (const States& s) { return withPrivateTree (s.savedParts.plugin, tree ([] (auto& out) { out.writeString (identifier); out.writeCompressedInt (1); bypassProperty (out); })); }, Expected::saved, Expected::before },
    { "TreeWithAByteBehind", [] (const States& s) { return withPrivateTree (s.savedParts.plugin, tree ([] (auto& out) { out.writeString (identifier); out.writeCompressedInt (1); bypassProperty (out); out.writeCompressedInt (0); out.writeByte (0); })); }, Expected::saved, Expected::before },
    { "TreeWithHugePropertyCount", [] (const States& s) { return withPrivateTree (s.savedParts.plugin, tree ([] (auto& out) { out.writeString (identifier); out.writeCompressedInt (hugeCount); bypassProperty (out); out.writeCompressedInt (0); })); }, Expected::saved, Expected::before },
    { "TreeWithHugeChildCount", [] (const States& s) { return withPrivateTree (s.savedParts.plugin, tree ([] (auto& out) { out.writeString (identifier); out.writeCompressedInt (1); bypassProperty (out); out.writeCompressedInt (hugeCount); })); }, Expected::saved, Expected::before },
    { "TreeWithNegativeChildCount", [] (const States& s) { return withPrivateTree (s.savedParts.plugin, tree ([] (auto& out) { out.writeString (identifier); out.writeCompressedInt (1); bypassProperty (out); out.writeCompressedInt (-1); })); }, Expected::saved, Expected::before },
    // JUCE reads a count whose header byte is above 4 as 0 after the header alone, without the
    // bytes a header of 5 would announce.
    { "TreeWithCountHeaderFive", [] (const States& s) { return withPrivateTree (s.savedParts.plugin, tree ([] (auto& out) { out.writeString (identifier); out.writeByte (5); out.writeRepeatedByte (0, 5); out.writeCompressedInt (0); })); }, Expected::saved, Expected::before },
    { "TreeWithHugeStringSize", [] (const States& s) { return withPrivateTree (s.savedParts.plugin, treeWithVar ([] (auto& out) { out.writeCompressedInt (hugeCount); out.writeByte (5); out.writeString ("0"); })); }, Expected::saved, Expected::before },
    { "TreeWithHugeBinarySize", [] (const States& s) { return withPrivateTree (s.savedParts.plugin, treeWithVar ([] (auto& out) { out.writeCompressedInt (hugeCount); out.writeByte (8); out.writeInt (1); })); }, Expected::saved, Expected::before },
    { "TreeWithHugeArrayCount", [] (const States& s) { return withPrivateTree (s.savedParts.plugin, treeWithVar ([] (auto& out) { out.writeCompressedInt (1 + 5); out.writeByte (7); out.writeCompressedInt (hugeCount); })); }, Expected::saved, Expected::before },
    { "TreeWithHugeCountInsideAnArray", [] (const States& s) { return withPrivateTree (s.savedParts.plugin, treeWithVar ([] (auto& out) { out.writeCompressedInt (1 + 2 + 2 + 5); out.writeByte (7); out.writeCompressedInt (1); out.writeCompressedInt (hugeCount); out.writeByte (8); out.writeInt (0); })); }, Expected::saved, Expected::before },
    { "TreeWithDeeplyNestedArrays", [] (const States& s) { return withPrivateTree (s.savedParts.plugin, treeWithVar ([] (auto& out) { out << nestedArrays (200000); })); }, Expected::saved, Expected::before },
    { "TreeWithDeeplyNestedChildren", [] (const States& s) { return withPrivateTree (s.savedParts.plugin, tree ([] (auto& out) {
                                                                                         out.writeString (identifier);
                                                                                         out.writeCompressedInt (1);
                                                                                         bypassProperty (out);
                                                                                         for (int i = 0; i < 300000; ++i)
                                                                                         {
                                                                                             out.writeCompressedInt (1);
                                                                                             out.writeString ("a");
                                                                                             out.writeCompressedInt (0);
                                                                                         }
                                                                                         out.writeCompressedInt (0);
                                                                                     })); },
      Expected::saved, Expected::before },

    // Truncations that keep the trailer whole.
    { "PluginBlockCutToNothing", [] (const States& s) { return pluginCutTo (s, 0); }, Expected::before, Expected::saved },
    { "PluginBlockCutToItsHeader", [] (const States& s) { return pluginCutTo (s, 8); }, Expected::before, Expected::saved },
    { "PluginBlockCutInHalf", [] (const States& s) { return pluginCutTo (s, s.savedParts.plugin.getSize() / 2); }, Expected::before, Expected::saved },
    { "PluginBlockCutBeforeTheClosingTag", [] (const States& s) { return pluginCutTo (s, lastClosingTag (s)); }, Expected::before, Expected::saved },
    // Only the text's terminating zero is gone, which the length field does not count.
    { "PluginBlockWithoutItsLastByte", [] (const States& s) { return pluginCutTo (s, s.savedParts.plugin.getSize() - 1); }, Expected::saved, Expected::saved },
    { "SizeFieldAndIdentifierOnly", [] (const States& s) { return lastBytes (s.saved, identifierSize + sizeFieldSize); }, Expected::before, Expected::before },
    { "IdentifierOnly", [] (const States& s) { return lastBytes (s.saved, identifierSize); }, Expected::before, Expected::before },
};

INSTANTIATE_TEST_SUITE_P (DamagedComponentStates, HostDamagedState, ::testing::ValuesIn (damagedCases), [] (const auto& info) { return std::string (info.param.name); });

// Flipped bits anywhere in a saved state, as a damaged disk or transfer leaves them.
TEST_F (HostDamagedState, RandomBitFlipsLoadAndTheSavedStateStillRestores)
{
    const auto instance = HostedTolvaquen::create (48000.0, 256);
    ASSERT_NE (instance, nullptr);

    juce::Random random (20261214);
    const auto size = (int) states->saved.getSize();

    for (int variant = 0; variant < 1200; ++variant)
    {
        auto damaged = states->saved;
        auto* bytes = static_cast<juce::uint8*> (damaged.getData());

        for (int flips = 1 + random.nextInt (8); --flips >= 0;)
            bytes[random.nextInt (size)] ^= (juce::uint8) (1 << random.nextInt (8));

        loadComponent (*instance, damaged);
        const auto output = playNote (*instance);
        ASSERT_LT (output.firstBadFrame, 0) << "variant " << variant;

        if (variant % 100 == 99)
        {
            load (*instance, states->savedHostState);
            ASSERT_EQ (componentStateOf (*instance), states->saved) << "after variant " << variant;
        }
    }
}
} // namespace
