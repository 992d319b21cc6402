/*
 * Checks that processBlock makes no heap call under heavy use. HeapCalls counts the calls made
 * between startCounting and stopCounting. First, every kind of allocation is shown to reach the
 * counter, so that a final count of zero means something. Then CountingHost, with eight voices
 * sounding, renders 201 blocks with parameter changes, pitch wheel, steals, note-offs, pedal and
 * all-notes-off, and it counts only inside processBlock.
 */
#include "HeapCalls.h"
#include "ProcessorHarness.h"

#include "engine/ParameterIds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <new>

namespace
{
namespace Ids = ParameterIds;

// Counts the heap calls made inside the processor's processBlock calls alone.
class CountingHost
{
public:
    // Block size and buffer both hold 512 samples, so the buffer never has to grow during the
    // counting.
    CountingHost() :
        host (48000.0, 512) { buffer.setSize (2, 512); }

    void processBlock()
    {
        HeapCalls::startCounting();
        host.processor.processBlock (buffer, host.midi);
        heapCalls += HeapCalls::stopCounting();
        // The MIDI is cleared outside the counted span, so clearing it adds nothing to the count.
        host.midi.clear();
    }

    ProcessorHarness host;
    juce::AudioBuffer<float> buffer;
    int heapCalls = 0;
};

// Kept where the compiler cannot see that a block goes unused, so no call is left out.
void* volatile heldBlock = nullptr;

int heapCallsOf (const std::function<void()>& call)
{
    HeapCalls::startCounting();
    call();
    return HeapCalls::stopCounting();
}

TEST (RealtimeSafety, BlocksWithEightVoicesNotesWheelAndParameterChangesAllocateNothing)
{
    // The counter must see every kind of heap call when there is one.
    const auto freeBlock = [] { std::free (heldBlock); };
    const struct
    {
        const char* name;
        std::function<void()> allocate, release;
    } kinds[] = {
        { "malloc", [] { heldBlock = std::malloc (24); }, freeBlock },
        { "calloc", [] { heldBlock = std::calloc (3, 8); }, freeBlock },
        { "realloc", [] { heldBlock = std::realloc (nullptr, 24); }, freeBlock },
        { "aligned_alloc", [] { heldBlock = std::aligned_alloc (64, 128); }, freeBlock },
        { "posix_memalign", [] { void* block = nullptr; (void) posix_memalign (&block, 64, 128); heldBlock = block; }, freeBlock },
        { "memalign", [] { heldBlock = memalign (64, 128); }, freeBlock },
        { "valloc", [] { heldBlock = valloc (128); }, freeBlock },
        { "operator new", [] { heldBlock = ::operator new (24); }, [] { ::operator delete (heldBlock); } },
        { "operator new[]", [] { heldBlock = new char[24]; }, [] { delete[] static_cast<char*> (heldBlock); } },
        { "operator new, nothrow", [] { heldBlock = ::operator new (24, std::nothrow); }, [] { ::operator delete (heldBlock); } },
        { "operator new, aligned", [] { heldBlock = ::operator new (128, std::align_val_t { 64 }); }, [] { ::operator delete (heldBlock, std::align_val_t { 64 }); } },
        { "operator new, aligned nothrow", [] { heldBlock = ::operator new (128, std::align_val_t { 64 }, std::nothrow); }, [] { ::operator delete (heldBlock, std::align_val_t { 64 }); } },
        { "juce::HeapBlock", [] { juce::HeapBlock<float> block (512); heldBlock = block.get(); }, [] {} },
    };

    for (const auto& kind : kinds)
    {
        // Each kind must reach the counter at least once; the block is freed outside the count.
        EXPECT_GE (heapCallsOf (kind.allocate), 1) << kind.name;
        kind.release();
        // Reset so the next kind starts from null.
        heldBlock = nullptr;
    }

    heldBlock = new int (1);
    // The release side is counted too.
    EXPECT_GE (heapCallsOf ([] { delete static_cast<int*> (heldBlock); }), 1) << "operator delete";
    heldBlock = nullptr;

    CountingHost counting;
    auto& host = counting.host;
    host.setParameter (Ids::play, 0.0f);
    host.setParameter (Ids::rough, 0.5f);

    // Notes 40, 45, ..., 75 at offsets 0, 16, ..., 112: eight voices start in the first block.
    for (int i = 0; i < 8; ++i)
        host.noteOn (40 + 5 * i, 0.9f, 16 * i);

    counting.processBlock();

    for (int block = 0; block < 200; ++block)
    {
        // Changes between blocks, as a host's automation or the editor would make them.
        host.setParameter (Ids::noise, (float) (block % 7));
        host.setParameter (Ids::filter, (float) (block % 3));
        host.setParameter (Ids::cutoff, 200.0f + 50.0f * (float) block);
        host.setParameter (Ids::hall, (float) (block % 10) / 10.0f);
        host.setParameter (Ids::gain, (float) (block % 5) - 3.0f);
        host.setParameter (Ids::curveMode, (float) (block % 2));
        // Cycles through rows 0 to 20.
        host.setParameter (Ids::length, (float) (block % 21));

        // (block * 997) % 16384 spreads the values over the wheel's whole 0..16383 range.
        host.pitchWheel ((block * 997) % 16384, 100);

        if (block % 20 == 5)
        {
            // A ninth note steals; a note-off releases; the pedal and all-notes-off pass through.
            host.noteOn (90 + block % 10, 0.7f, 50);
            host.noteOff (40 + 5 * (block % 8), 300);
            host.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 10);
            host.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 400);
        }

        // Every twentieth block the eight notes start again.
        if (block % 20 == 15)
            for (int i = 0; i < 8; ++i)
                host.noteOn (40 + 5 * i, 0.9f, 20 + 8 * i);

        if (block == 150)
            host.midi.addEvent (juce::MidiMessage::allNotesOff (1), 256);

        counting.processBlock();
        // Up to block 150 a riser is always sounding; after the all-notes-off, progress may drop
        // to -1.
        ASSERT_GE (host.processor.displayProgress.load(), block < 150 ? 0.0f : -1.0f);
    }

    EXPECT_EQ (counting.heapCalls, 0);
}
} // namespace
