#include "HostRendering.h"
#include "HostedTolvaquen.h"

#include <gtest/gtest.h>

namespace
{
// A host asks for the plug-in's window while the audio plays, and closes it again before it
// unloads the plug-in. The window stays off the screen: putting it on one makes JUCE ask the X
// server for a window manager's property, which a bare virtual display does not have.
TEST (HostEditor, OpenedWhilePlayingAndClosedBeforeTheInstanceGoes)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    for (int round = 0; round < 3; ++round)
    {
        const auto instance = HostedTolvaquen::create (sampleRate, blockSize);
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->hasEditor());

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 980);
        EXPECT_EQ (editor->getHeight(), 680);

        HostOutput output;
        output.sampleRate = sampleRate;

        for (int slice = 0; slice < 10; ++slice)
        {
            const auto part = HostRendering::render (*instance, blockSize * 8, blockSize, [slice] (juce::int64 frame, int, juce::MidiBuffer& midi) {
                if (frame == 0 && slice % 3 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 48 + slice, 1.0f), 0);
            });
            output.framePeaks.insert (output.framePeaks.end(), part.framePeaks.begin(), part.framePeaks.end());
            EXPECT_LT (part.firstBadFrame, 0) << slice;

            // The plug-in's own timers repaint its window between the blocks.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        }

        EXPECT_GT (output.peak(), 0.01f);

        if (round == 1)
            instance->getParameters()[0]->setValue (1.0f);

        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}
} // namespace
