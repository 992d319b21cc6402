#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The check that JUCE's VST 3 wrapper (our patched copy, see cmake/Vst3WrapperGuard.cmake) runs
// on a component state before it believes the "JUCEPrivateData" trailer at its end.
//
// The wrapper writes a component state as
//     plug-in block | int64 0 | private tree | uint64 size of the private tree | identifier
// and reads it back from the end. A host hands us whatever its project file holds, so the size
// and the tree are outside bytes: the size has to fit the block, and the tree has to be one that
// JUCE's ValueTree::readFromData reads within its own bytes, without walking absurd counts,
// asking for huge allocations or recursing without end. This walks JUCE's binary ValueTree
// format just far enough to tell, touching nothing outside the tree's bytes.
namespace PrivateDataTrailer
{
namespace Detail
{
// Deep enough for anything a wrapper writes (one tree with one property), shallow enough that
// JUCE's recursive reader stays far from the end of any thread's stack.
constexpr int maxDepth = 32;

// JUCE's var markers (juce_Variant.cpp).
enum Marker : std::uint8_t
{
    intMarker = 1,
    boolTrueMarker = 2,
    boolFalseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8,
    undefinedMarker = 9
};

class Walker
{
public:
    Walker (const std::uint8_t* start, std::size_t size) noexcept :
        data (start), left (size) {}

    bool isAtEnd() const noexcept { return left == 0; }

    // A ValueTree as ValueTree::writeToStream writes it; its type is handed back.
    bool tree (int depth, const char*& type, std::size_t& typeLength) noexcept
    {
        if (depth > maxDepth || ! name (type, typeLength))
            return false;

        std::size_t numProperties = 0;

        if (! count (numProperties))
            return false;

        for (std::size_t i = 0; i < numProperties; ++i)
        {
            const char* propertyName = nullptr;
            std::size_t propertyNameLength = 0;

            if (! name (propertyName, propertyNameLength) || ! var (depth + 1))
                return false;
        }

        std::size_t numChildren = 0;

        if (! count (numChildren))
            return false;

        for (std::size_t i = 0; i < numChildren; ++i)
        {
            const char* childType = nullptr;
            std::size_t childTypeLength = 0;

            if (! tree (depth + 1, childType, childTypeLength))
                return false;
        }

        return true;
    }

private:
    const std::uint8_t* data;
    std::size_t left;

    bool skip (std::size_t numBytes) noexcept
    {
        if (numBytes > left)
            return false;

        data += numBytes;
        left -= numBytes;
        return true;
    }

    bool byte (std::uint8_t& value) noexcept
    {
        if (left == 0)
            return false;

        value = *data;
        return skip (1);
    }

    // OutputStream::writeCompressedInt: a byte with the number of bytes that follow (at most 4,
    // the top bit for a negative number), then the number's bytes, least significant first.
    // Everything read this way counts bytes or items that still have to follow, each at least
    // one byte long, so a number larger than the bytes left is damage.
    bool count (std::size_t& value) noexcept
    {
        std::uint8_t header = 0;

        if (! byte (header) || header > 4)
            return false;

        std::uint32_t number = 0;

        for (int i = 0; i < header; ++i)
        {
            std::uint8_t next = 0;

            if (! byte (next))
                return false;

            number |= (std::uint32_t) next << (8 * i);
        }

        value = number;
        return value <= left;
    }

    // A non-empty name ending in a zero byte inside the data.
    bool name (const char*& text, std::size_t& length) noexcept
    {
        const auto* end = static_cast<const std::uint8_t*> (std::memchr (data, 0, left));

        if (end == nullptr || end == data)
            return false;

        text = reinterpret_cast<const char*> (data);
        length = (std::size_t) (end - data);
        return skip (length + 1);
    }

    // var::writeToStream: the number of bytes that follow, then a marker and its value.
    bool var (int depth) noexcept
    {
        if (depth > maxDepth)
            return false;

        std::size_t numBytes = 0;

        if (! count (numBytes))
            return false;

        if (numBytes == 0)
            return true;

        std::uint8_t marker = 0;

        if (! byte (marker))
            return false;

        const auto payload = numBytes - 1;

        switch (marker)
        {
            case intMarker:
                return payload == 4 && skip (payload);

            case int64Marker:
            case doubleMarker:
                return payload == 8 && skip (payload);

            case boolTrueMarker:
            case boolFalseMarker:
            case undefinedMarker:
                return payload == 0;

            // UTF-8 with its terminating zero, which stops JUCE's decoder inside the bytes.
            case stringMarker:
                return payload > 0 && data[payload - 1] == 0 && skip (payload);

            case arrayMarker:
            {
                Walker elements (data, payload);
                std::size_t numElements = 0;

                if (! elements.count (numElements))
                    return false;

                for (std::size_t i = 0; i < numElements; ++i)
                    if (! elements.var (depth + 1))
                        return false;

                return elements.isAtEnd() && skip (payload);
            }

            // Binary data, and markers of later JUCE versions, which JUCE skips.
            default:
                return skip (payload);
        }
    }
};
} // namespace Detail

// True when the trailer of the block (ending in the identifier, which the caller has already
// found there) can be believed: its size fits the block in front of it, and a private tree of
// that size is a ValueTree of the identifier's type that fills exactly those bytes. A size of
// 0 stands for no private tree, which is believed too.
inline bool isReadable (const void* block, std::size_t blockSize, std::uint64_t privateDataSize, const char* identifier) noexcept
{
    const auto identifierLength = std::strlen (identifier);
    const auto framing = identifierLength + 2 * sizeof (std::uint64_t);

    if (blockSize < framing || privateDataSize > blockSize - framing)
        return false;

    if (privateDataSize == 0)
        return true;

    const auto treeSize = (std::size_t) privateDataSize;
    const auto treeEnd = blockSize - identifierLength - sizeof (std::uint64_t);
    Detail::Walker walker (static_cast<const std::uint8_t*> (block) + (treeEnd - treeSize), treeSize);

    const char* type = nullptr;
    std::size_t typeLength = 0;

    return walker.tree (0, type, typeLength)
           && walker.isAtEnd()
           && typeLength == identifierLength
           && std::memcmp (type, identifier, identifierLength) == 0;
}
} // namespace PrivateDataTrailer
