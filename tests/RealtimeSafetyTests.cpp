#include "ProcessorHarness.h"

#include "engine/ParameterIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Global allocation functions that count while armed. They replace the standard ones for
// the whole test binary; only the thread that arms them is counted.
namespace
{
thread_local bool countingAllocations = false;
std::atomic<int> allocationCount { 0 };

void* allocate (std::size_t size)
{
    if (countingAllocations)
        ++allocationCount;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingAllocations)
        ++allocationCount;

    const auto align = static_cast<std::size_t> (alignment);

    if (auto* p = std::aligned_alloc (align, (size + align - 1) / align * align))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace
{
namespace Ids = ParameterIds;

// Counts the allocations made inside the processor's processBlock calls alone.
class CountingHost
{
public:
    CountingHost() :
        host (48000.0, 512) { buffer.setSize (2, 512); }

    void processBlock()
    {
        countingAllocations = true;
        host.processor.processBlock (buffer, host.midi);
        countingAllocations = false;
        host.midi.clear();
    }

    ProcessorHarness host;
    juce::AudioBuffer<float> buffer;
};

TEST (RealtimeSafety, BlocksWithEightVoicesNotesWheelAndParameterChangesAllocateNothing)
{
    // The counter must see an allocation when there is one.
    countingAllocations = true;
    auto probe = std::make_unique<int> (1);
    countingAllocations = false;
    ASSERT_EQ (allocationCount.exchange (0), 1);
    probe.reset();

    CountingHost counting;
    auto& host = counting.host;
    host.setParameter (Ids::play, 0.0f);
    host.setParameter (Ids::rough, 0.5f);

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
        host.setParameter (Ids::length, (float) (block % 21));

        host.pitchWheel ((block * 997) % 16384, 100);

        if (block % 20 == 5)
        {
            // A ninth note steals; a note-off releases; the pedal and all-notes-off pass through.
            host.noteOn (90 + block % 10, 0.7f, 50);
            host.noteOff (40 + 5 * (block % 8), 300);
            host.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 10);
            host.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 400);
        }

        if (block % 20 == 15)
            for (int i = 0; i < 8; ++i)
                host.noteOn (40 + 5 * i, 0.9f, 20 + 8 * i);

        if (block == 150)
            host.midi.addEvent (juce::MidiMessage::allNotesOff (1), 256);

        counting.processBlock();
        ASSERT_GE (host.processor.displayProgress.load(), block < 150 ? 0.0f : -1.0f);
    }

    EXPECT_EQ (allocationCount.load(), 0);
}
} // namespace
