/*
 * Checks that editors can be opened and destroyed while an audio thread keeps calling
 * processBlock, and that an editor torn down just before its processor leaves nothing behind that
 * touches either. RunningHost prepares the processor and starts a thread that renders 256-sample
 * blocks with recurring notes; its destructor stops and joins that thread before releasing the
 * processor. The tests open and close editors inside that span and pump the message loop so queued
 * callbacks run both while the objects live and after they are gone.
 */
#include "EditorHarness.h"

#include <atomic>
#include <thread>

namespace
{
// Plays held notes on an audio thread of its own, the way a host keeps rendering while the
// user closes and reopens the window.
struct RunningHost
{
    explicit RunningHost (TolvaquenProcessor& p) :
        processor (p)
    {
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, 256);

        // The lambda captures this, so the thread must be joined before the host's members go
        // away, which the destructor does.
        audioThread = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, 256);
            auto block = 0;

            while (! stop.load())
            {
                juce::MidiBuffer midi;

                // Every 40 blocks a note starts at sample 17 and is released 30 blocks later at
                // sample 3; the pitch steps through 48 to 71, e.g. block 40 plays note 49 and
                // block 70 releases it.
                if (block % 40 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (block / 40) % 24, 0.8f), 17);

                if (block % 40 == 30)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block / 40) % 24), 3);

                buffer.clear();
                processor.processBlock (buffer, midi);
                ++block;
                std::this_thread::yield();
            }
        });
    }

    ~RunningHost()
    {
        // Setting stop before join lets the loop end; releaseResources follows only once no
        // processBlock call can still be running.
        stop = true;
        audioThread.join();
        processor.releaseResources();
        processor.setPlayHead (nullptr);
    }

    TolvaquenProcessor& processor;
    FixedPlayHead playHead;
    std::atomic<bool> stop { false };
    std::thread audioThread;
};
} // namespace

TEST (EditorLifetime, ReopeningWhileNotesPlayAndClosingBeforeTheProcessor)
{
    auto processor = std::make_unique<TolvaquenProcessor>();

    {
        RunningHost host (*processor);
        host.playHead.bpm = 126.0;

        for (int round = 0; round < 6; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
            // An ASSERT returns from the test, and the host's destructor still stops the audio
            // thread on the way out.
            ASSERT_NE (editor, nullptr);
            EXPECT_EQ (processor->getActiveEditor(), editor.get());

            // The on-screen keyboard and a knob are in use when the window closes.
            processor->keyboardState.noteOn (1, 60 + round, 0.7f);
            // Alternating the curve mode makes the editor react to a parameter change in every
            // round.
            setParameter (*processor, "curveMode", (float) (round % 2));
            // Sizes grow by 100 each round, from the minimum 735 by 510 in round 0 to 1235 by 1010
            // in round 5.
            editor->setSize (735 + 100 * round, 510 + 100 * round);
            pumpMessages (60);

            // Only even rounds release the key, so odd rounds close the window with a key still
            // held.
            if (round % 2 == 0)
                processor->keyboardState.noteOff (1, 60 + round, 0.0f);

            editor.reset();
            EXPECT_EQ (processor->getActiveEditor(), nullptr);
            pumpMessages (10);
        }

        processor->keyboardState.allNotesOff (1);
    }

    // Late messages for the destroyed editors must find nothing to touch.
    pumpMessages (40);
    // The host's scope has ended here, so the audio thread is joined before the processor is
    // destroyed.
    processor.reset();
    pumpMessages (10);
}

TEST (EditorLifetime, EditorDestroyedJustBeforeItsProcessor)
{
    auto processor = std::make_unique<TolvaquenProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    pumpMessages (40);

    // The editor goes first, then the processor, with no pumping in between.
    editor.reset();
    processor.reset();
    pumpMessages (40);
}
