#pragma once

#include "editor/ChoiceButtons.h"
#include "editor/RiserDisplay.h"
#include "editor/TolvaquenEditor.h"
#include "engine/TolvaquenProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

// Lets posted messages, attachments' async updates and the editor's timers run.
inline void pumpMessages (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until the condition holds or a generous limit passes; the limit only
// keeps a broken build from hanging, it measures nothing. It counts turns of the loop rather
// than time, and allows ten seconds' worth, so that a busy machine that starves the timers
// for a while still gets there.
inline bool pumpUntil (const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000 && ! condition(); ++i)
        pumpMessages (10);

    return condition();
}

// Counts what a host would hear of the processor's parameters.
struct GestureCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }

    int begins = 0;
    int changes = 0;
    int ends = 0;
};

// A host play head that reports a tempo, or nothing at all.
struct FixedPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (bpm <= 0.0)
            return {};

        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        return info;
    }

    double bpm = 0.0;
};

inline void setParameter (TolvaquenProcessor& processor, const char* parameterId, float value)
{
    auto* parameter = processor.parameterState.getParameter (parameterId);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The editor's controls, found in the content's stacking order, which is the order in which
// the editor adds them.
struct EditorParts
{
    explicit EditorParts (TolvaquenEditor& editor)
    {
        for (auto* child : editor.getChildren())
            if (auto* found = dynamic_cast<TolvaquenEditor::Content*> (child))
                content = found;

        if (content == nullptr || content->getNumChildComponents() != numChildren)
        {
            ADD_FAILURE() << "unexpected content children";
            return;
        }

        display = child<RiserDisplay> (0);
        link = child<juce::HyperlinkButton> (1);
        noiseLabel = child<juce::Label> (2);
        playLabel = child<juce::Label> (3);
        filterLabel = child<juce::Label> (4);
        lengthLabel = child<juce::Label> (5);
        targetLabel = child<juce::Label> (6);
        directionLabel = child<juce::Label> (7);
        directionButtons = child<ChoiceButtons> (8);
        tempoLabel = child<juce::Label> (9);
        noiseButtons = child<ChoiceButtons> (10);
        playButtons = child<ChoiceButtons> (11);
        filterButtons = child<ChoiceButtons> (12);
        targetModeButtons = child<ChoiceButtons> (13);
        lengthBox = child<juce::ComboBox> (14);
        octavesBox = child<juce::ComboBox> (15);
        targetBox = child<juce::ComboBox> (16);
        tempoSlider = child<juce::Slider> (17);
        statusLabel = child<juce::Label> (18);

        for (int i = 0; i < 12; ++i)
        {
            knobs[(size_t) i] = child<juce::Slider> (19 + 2 * i);
            captions[(size_t) i] = child<juce::Label> (20 + 2 * i);
        }

        keyboard = child<juce::MidiKeyboardComponent> (43);
    }

    static constexpr int numChildren = 44;

    template <typename Type>
    Type* child (int index) const
    {
        auto* found = dynamic_cast<Type*> (content->getChildComponent (index));
        EXPECT_NE (found, nullptr) << "content child " << index;
        return found;
    }

    TolvaquenEditor::Content* content = nullptr;
    RiserDisplay* display = nullptr;
    juce::HyperlinkButton* link = nullptr;
    juce::Label *noiseLabel = nullptr, *playLabel = nullptr, *filterLabel = nullptr, *lengthLabel = nullptr,
                *targetLabel = nullptr, *directionLabel = nullptr, *tempoLabel = nullptr, *statusLabel = nullptr;
    ChoiceButtons *noiseButtons = nullptr, *playButtons = nullptr, *filterButtons = nullptr,
                  *directionButtons = nullptr, *targetModeButtons = nullptr;
    juce::ComboBox *lengthBox = nullptr, *octavesBox = nullptr, *targetBox = nullptr;
    juce::Slider* tempoSlider = nullptr;
    std::array<juce::Slider*, 12> knobs {};
    std::array<juce::Label*, 12> captions {};
    juce::MidiKeyboardComponent* keyboard = nullptr;
};

// A prepared processor with a host play head, and its editor, opened when a test asks.
struct EditorTest : ::testing::Test
{
    EditorTest()
    {
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, 512);
    }

    ~EditorTest() override
    {
        parts.reset();
        editor.reset();
        processor.setPlayHead (nullptr);
    }

    // A new editor in place of the last one, with parts pointing at its controls.
    TolvaquenEditor& openEditor()
    {
        parts.reset();
        editor.reset();
        editor.reset (dynamic_cast<TolvaquenEditor*> (processor.createEditorIfNeeded()));
        EXPECT_NE (editor, nullptr);
        parts = std::make_unique<EditorParts> (*editor);
        return *editor;
    }

    void processOneBlock()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    FixedPlayHead playHead;
    TolvaquenProcessor processor;
    std::unique_ptr<TolvaquenEditor> editor;
    std::unique_ptr<EditorParts> parts;
};

inline juce::TextButton& buttonOf (ChoiceButtons& row, int index)
{
    return *dynamic_cast<juce::TextButton*> (row.getChildComponent (index));
}

// Indices of the lit buttons of a row.
inline std::vector<int> litButtons (ChoiceButtons& row)
{
    std::vector<int> lit;

    for (int i = 0; i < row.getNumChildComponents(); ++i)
        if (buttonOf (row, i).getToggleState())
            lit.push_back (i);

    return lit;
}
