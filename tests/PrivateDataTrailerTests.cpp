#include "wrapper/PrivateDataTrailer.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <functional>

// The check that the patched VST 3 wrapper runs on a component state's trailer, fed crafted
// blocks directly: each case differs from a readable trailer in one part, so that each of the
// check's limits shows on its own. The built plug-in meets damaged trailers in tests/host.
namespace
{
constexpr const char* identifier = "JUCEPrivateData";
constexpr size_t framing = 15 + 2 * sizeof (juce::uint64);

using Writer = std::function<void (juce::MemoryOutputStream&)>;

juce::MemoryBlock bytes (const Writer& write)
{
    juce::MemoryOutputStream out;
    write (out);
    return out.getMemoryBlock();
}

// plug-in block | int64 0 | private tree | uint64 size of the private tree | identifier
juce::MemoryBlock component (const juce::MemoryBlock& tree, size_t pluginBytes = 4)
{
    return bytes ([&] (auto& out) {
        out.writeRepeatedByte ('p', pluginBytes);
        out.writeInt64 (0);
        out << tree;
        out.writeInt64 ((juce::int64) tree.getSize());
        out.write (identifier, std::strlen (identifier));
    });
}

bool isReadable (const juce::MemoryBlock& block, juce::uint64 privateDataSize)
{
    return PrivateDataTrailer::isReadable (block.getData(), block.getSize(), privateDataSize, identifier);
}

bool treeIsReadable (const juce::MemoryBlock& tree)
{
    return isReadable (component (tree), tree.getSize());
}

// A tree as the wrapper writes it: its type, the bypass, no children.
juce::MemoryBlock wrapperTree()
{
    juce::ValueTree tree (identifier);
    tree.setProperty ("Bypass", false, nullptr);
    return bytes ([&] (auto& out) { tree.writeToStream (out); });
}

// The identifier's tree holding one property, whose value's bytes are written as given.
juce::MemoryBlock treeWithValue (const Writer& writeValue)
{
    return bytes ([&] (auto& out) {
        out.writeString (identifier);
        out.writeCompressedInt (1);
        out.writeString ("Bypass");
        writeValue (out);
        out.writeCompressedInt (0);
    });
}

// Children inside children, the innermost at the given depth below the root.
juce::MemoryBlock nestedChildren (int depth)
{
    return bytes ([&] (auto& out) {
        out.writeString (identifier);
        out.writeCompressedInt (0);

        for (int i = 0; i < depth; ++i)
        {
            out.writeCompressedInt (1);
            out.writeString ("a");
            out.writeCompressedInt (0);
        }

        out.writeCompressedInt (0);
    });
}

// The property's value is an array holding an array and so on, the given number deep, around a
// bool (three bytes). Each level adds two bytes of size, a marker and two bytes of count, while
// sizes stay below 256.
juce::MemoryBlock nestedArrays (int arrays)
{
    return treeWithValue ([&] (auto& out) {
        for (int i = arrays; i > 0; --i)
        {
            out.writeCompressedInt (5 * i + 1);
            out.writeByte (PrivateDataTrailer::Detail::arrayMarker);
            out.writeCompressedInt (1);
        }

        out.writeCompressedInt (1);
        out.writeByte (PrivateDataTrailer::Detail::boolTrueMarker);
    });
}

struct TreeCase
{
    const char* name;
    std::function<juce::MemoryBlock()> tree;
    bool readable;
};

void PrintTo (const TreeCase& treeCase, std::ostream* out)
{
    *out << treeCase.name;
}

class PrivateTree : public ::testing::TestWithParam<TreeCase>
{
};

TEST_P (PrivateTree, IsReadableExactlyWhenJuceReadsItWithinItsBytes)
{
    EXPECT_EQ (treeIsReadable (GetParam().tree()), GetParam().readable);
}

using namespace PrivateDataTrailer::Detail;

const TreeCase treeCases[] {
    { "AsTheWrapperWritesIt", wrapperTree, true },

    // Every kind of value JUCE writes, and one of a later version's kinds, which JUCE skips.
    { "EveryKindOfValue", [] {
         juce::ValueTree tree (identifier);
         tree.setProperty ("int", 7, nullptr);
         tree.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
         tree.setProperty ("double", 0.5, nullptr);
         tree.setProperty ("true", true, nullptr);
         tree.setProperty ("text", juce::String::fromUTF8 ("L\xc3\xa4nge"), nullptr);
         tree.setProperty ("array", juce::Array<juce::var> { 1, "a", juce::Array<juce::var> { 2.0 } }, nullptr);
         tree.setProperty ("binary", juce::MemoryBlock ("\x01\x02\x03", 3), nullptr);
         tree.appendChild (juce::ValueTree ("child").setProperty ("false", false, nullptr), nullptr);
         return bytes ([&] (auto& out) { tree.writeToStream (out); });
     },
      true },
    { "VoidUndefinedAndLaterKindsOfValue", [] {
         return bytes ([] (auto& out) {
             out.writeString (identifier);
             out.writeCompressedInt (3);
             out.writeString ("void");
             out.writeCompressedInt (0);
             out.writeString ("undefined");
             out.writeCompressedInt (1);
             out.writeByte (undefinedMarker);
             out.writeString ("later");
             out.writeCompressedInt (3);
             out.writeByte (42);
             out.writeShort (0);
             out.writeCompressedInt (0);
         });
     },
      true },

    // Nesting, of children and of arrays, up to and just beyond the 32 levels below the root
    // that the check follows. The root's values sit one level down, an array's elements one
    // level below the array.
    { "ChildrenAsDeepAsFollowed", [] { return nestedChildren (32); }, true },
    { "ChildrenOneDeeper", [] { return nestedChildren (33); }, false },
    { "ArraysAsDeepAsFollowed", [] { return nestedArrays (31); }, true },
    { "ArraysOneDeeper", [] { return nestedArrays (32); }, false },

    // Counts: JUCE reads at most four bytes after the header byte, and takes a header above
    // that for a count of 0 after the header alone; the top bit makes a negative count.
    { "CountInFourBytes", [] { return bytes ([] (auto& out) { out.writeString (identifier); out.writeByte (4); out.writeInt (0); out.writeCompressedInt (0); }); }, true },
    { "CountWithHeaderFive", [] { return bytes ([] (auto& out) { out.writeString (identifier); out.writeByte (5); out.writeRepeatedByte (0, 5); out.writeCompressedInt (0); }); }, false },
    { "NegativeChildCount", [] { return bytes ([] (auto& out) { out.writeString (identifier); out.writeCompressedInt (0); out.writeCompressedInt (-1); }); }, false },
    { "FewerPropertiesThanCounted", [] { return bytes ([] (auto& out) { out.writeString (identifier); out.writeCompressedInt (2); out.writeString ("a"); out.writeCompressedInt (0); }); }, false },
    { "HugeStringSize", [] { return treeWithValue ([] (auto& out) { out.writeCompressedInt (0x7fffffff); out.writeByte (stringMarker); out.writeString ("0"); }); }, false },
    { "CutInsideACount", [] { return bytes ([] (auto& out) { out.writeString (identifier); out.writeByte (2); out.writeByte (0); }); }, false },
    { "CutBeforeTheChildCount", [] { return bytes ([] (auto& out) { out.writeString (identifier); out.writeCompressedInt (0); }); }, false },

    // Names: JUCE skips the value of a property without a name and ends at a child without a type.
    { "PropertyWithoutName", [] { return bytes ([] (auto& out) { out.writeString (identifier); out.writeCompressedInt (1); out.writeString (""); out.writeCompressedInt (1); out.writeByte (boolTrueMarker); out.writeCompressedInt (0); }); }, false },
    { "ChildWithoutType", [] { return bytes ([] (auto& out) { out.writeString (identifier); out.writeCompressedInt (0); out.writeCompressedInt (1); out.writeString (""); out.writeCompressedInt (0); out.writeCompressedInt (0); }); }, false },
    { "TypeWithoutItsZero", [] { return juce::MemoryBlock (identifier, std::strlen (identifier)); }, false },
    { "TypeOfAnotherNameAsLong", [] { return bytes ([] (auto& out) { out.writeString ("JUCEPrivateDatA"); out.writeCompressedInt (0); out.writeCompressedInt (0); }); }, false },
    { "TypeLongerThanTheIdentifier", [] { return bytes ([] (auto& out) { out.writeString ("JUCEPrivateDataX"); out.writeCompressedInt (0); out.writeCompressedInt (0); }); }, false },

    // Values whose size does not match what JUCE reads for their kind. The bytes after each are
    // those of a readable tree for a check that trusted the size, or ignored a surplus.
    { "IntInFiveBytes", [] { return treeWithValue ([] (auto& out) { out.writeCompressedInt (6); out.writeByte (intMarker); out.writeRepeatedByte (0, 5); }); }, false },
    { "IntInThreeBytes", [] { return treeWithValue ([] (auto& out) { out.writeCompressedInt (4); out.writeByte (intMarker); out.writeRepeatedByte (0, 3); }); }, false },
    { "Int64InNineBytes", [] { return treeWithValue ([] (auto& out) { out.writeCompressedInt (10); out.writeByte (int64Marker); out.writeRepeatedByte (0, 9); }); }, false },
    { "DoubleInSevenBytes", [] { return treeWithValue ([] (auto& out) { out.writeCompressedInt (8); out.writeByte (doubleMarker); out.writeRepeatedByte (0, 7); }); }, false },
    // The surplus byte is the tree's last, its child count.
    { "BoolWithAByte", [] { return bytes ([] (auto& out) { out.writeString (identifier); out.writeCompressedInt (1); out.writeString ("Bypass"); out.writeCompressedInt (2); out.writeByte (boolFalseMarker); out.writeByte (0); }); }, false },
    { "UndefinedWithAByte", [] { return bytes ([] (auto& out) { out.writeString (identifier); out.writeCompressedInt (1); out.writeString ("Bypass"); out.writeCompressedInt (2); out.writeByte (undefinedMarker); out.writeByte (0); }); }, false },
    { "StringWithoutItsZero", [] { return treeWithValue ([] (auto& out) { out.writeCompressedInt (3); out.writeByte (stringMarker); out.write ("ab", 2); }); }, false },
    { "EmptyStringWithoutItsZero", [] { return treeWithValue ([] (auto& out) { out.writeCompressedInt (1); out.writeByte (stringMarker); }); }, false },
    { "BinaryBeyondTheBytes", [] { return treeWithValue ([] (auto& out) { out.writeCompressedInt (3); out.writeByte (binaryMarker); out.writeByte (0); }); }, false },
    { "ArrayWithAByteBehindItsElements", [] { return treeWithValue ([] (auto& out) { out.writeCompressedInt (5); out.writeByte (arrayMarker); out.writeCompressedInt (1); out.writeCompressedInt (0); out.writeByte (0); }); }, false },
    { "ArrayWithADamagedElement", [] { return treeWithValue ([] (auto& out) { out.writeCompressedInt (6); out.writeByte (arrayMarker); out.writeCompressedInt (1); out.writeCompressedInt (2); out.writeByte (boolTrueMarker); }); }, false },
    { "ArrayCountBeyondItsBytes", [] { return treeWithValue ([] (auto& out) { out.writeCompressedInt (5); out.writeByte (arrayMarker); out.writeCompressedInt (3); out.writeCompressedInt (0); out.writeCompressedInt (0); }); }, false },

    // The tree's own end against the size the trailer gives it.
    { "TreeWithAByteBehind", [] { auto tree = wrapperTree(); tree.append ("", 1); return tree; }, false },
    { "TreeWithoutItsLastByte", [] { auto tree = wrapperTree(); tree.setSize (tree.getSize() - 1); return tree; }, false },
};

INSTANTIATE_TEST_SUITE_P (Trees, PrivateTree, ::testing::ValuesIn (treeCases), [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The trailer's size field against the block it sits in.
TEST (PrivateDataTrailer, SizeFitsTheBlock)
{
    const auto tree = wrapperTree();
    const auto block = component (tree);

    EXPECT_TRUE (isReadable (block, tree.getSize()));
    EXPECT_FALSE (isReadable (block, tree.getSize() + 1));
    EXPECT_FALSE (isReadable (block, tree.getSize() - 1));
    EXPECT_FALSE (isReadable (block, ~(juce::uint64) 0));

    // A size of 0 is no private tree.
    EXPECT_TRUE (isReadable (block, 0));

    // The tree fills all of the block that the framing leaves.
    const auto withoutPlugin = component (tree, 0);
    EXPECT_TRUE (isReadable (withoutPlugin, tree.getSize()));
    EXPECT_FALSE (isReadable (withoutPlugin, tree.getSize() + 1));

    // The framing alone.
    const auto framingOnly = component ({}, 0);
    ASSERT_EQ (framingOnly.getSize(), framing);
    EXPECT_TRUE (isReadable (framingOnly, 0));
}

// The wrapper hands over any block that ends in the identifier and holds a size field, 23 bytes
// and up. Here each block is the end of a readable component state, cut so that the tree's size
// reaches in front of the block: a check that read there would find the readable tree. Below the
// framing's 31 bytes the block has no room for even an empty tree.
TEST (PrivateDataTrailer, TreeReachingInFrontOfTheBlockIsRefused)
{
    const auto tree = wrapperTree();
    const auto whole = component (tree);

    for (auto size = framing - sizeof (juce::uint64); size < framing + tree.getSize(); ++size)
    {
        SCOPED_TRACE (size);
        const auto* start = juce::addBytesToPointer (whole.getData(), whole.getSize() - size);
        EXPECT_FALSE (PrivateDataTrailer::isReadable (start, size, tree.getSize(), identifier));
    }
}
} // namespace
