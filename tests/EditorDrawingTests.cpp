/*
 * Paints parts of the opened editor through DrawingRecorder and holds each recorded op against the
 * ops that juce::Graphics records when the expected shapes, colours and texts are drawn directly,
 * so both sides pass through the same JUCE path building. Labels, knob value boxes, the tempo bar
 * and the choice lists all take their expected label drawing from expectedLabel. The last test
 * instead places a whole editor in a HeadlessWindow and watches which rectangles the glow repaints
 * as the processor's progress changes.
 */
#include "DrawingRecorder.h"
#include "EditorHarness.h"
#include "HeadlessWindow.h"
#include "RecordingTypeface.h"

#include "engine/ParameterIds.h"

namespace id = ParameterIds;

namespace
{
// The knobs turn from 1.25π to 2.75π, a sweep of 1.5π, or 270 degrees.
constexpr auto pi = juce::MathConstants<float>::pi;

const juce::Colour labelBlue { 0xff8fd0ff };
const juce::Colour paleBlue { 0xffcfe3ff };
const juce::Colour mutedText { 0xffa9bbd6 };
const juce::Colour white { 0xffffffff };

// Reads the bytes as UTF-8, so a multi-byte character becomes one character rather than several.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// What JUCE's label draws with the editor's look: no background, the text in Segoe UI 12.5
// plain in the label's colour (half its alpha when disabled), fitted into the label less its
// 5-px sides and 1-px top and bottom, then a transparent outline.
Drawing expectedLabel (juce::Rectangle<int> bounds, const juce::String& text, juce::Justification justification,
                       juce::Colour colour, bool enabled = true)
{
    // Drawn at zero origin, because a component paints in its own coordinates. The line count is
    // the text height over 12.5, at least 1: a 20-px value box leaves 18 px, so 1 line, while a
    // list's 28-px label leaves 26 px, 2.08, so 2 lines.
    return recordDrawing (bounds.withZeroOrigin(), [&] (juce::Graphics& g) {
        const auto font = juce::Font (juce::FontOptions ("Segoe UI", 12.5f, juce::Font::plain));
        const juce::Rectangle<int> textArea (5, 1, bounds.getWidth() - 10, bounds.getHeight() - 2);

        g.setColour (colour.withMultipliedAlpha (enabled ? 1.0f : 0.5f));
        g.setFont (font);
        g.drawFittedText (text, textArea, justification, juce::jmax (1, (int) ((float) textArea.getHeight() / 12.5f)), 1.0f);

        // Though invisible, the outline reaches the context and must be among the expected ops.
        g.setColour (juce::Colours::transparentBlack);
        g.drawRect (bounds.withZeroOrigin());
    });
}

// Texts record as strings while the editor is drawn.
struct EditorDrawingTest : EditorTest
{
    RecordingTypeface typeface;
};

// A slider's text box is its only child; callers assert that the child count is 1 first.
juce::Label& valueBoxOf (juce::Slider& slider)
{
    return *dynamic_cast<juce::Label*> (slider.getChildComponent (0));
}
} // namespace

TEST_F (EditorDrawingTest, EveryLabelDrawsItsTextInTheLabelFont)
{
    openEditor();
    auto& p = *parts;
    const auto right = juce::Justification::centredRight;

    // Each entry holds the label, its text, justification and colour; the twelve knob captions
    // follow, centred.
    std::vector<std::tuple<juce::Label*, juce::String, juce::Justification, juce::Colour>> labels {
        { p.noiseLabel, "RAUSCHEN", right, labelBlue },
        { p.playLabel, "SPIEL", right, labelBlue },
        { p.filterLabel, "FILTER", right, labelBlue },
        { p.lengthLabel, utf8 ("L\xc3\x84NGE"), right, labelBlue },
        { p.targetLabel, "ZIEL", right, labelBlue },
        { p.directionLabel, "RICHTUNG", right, labelBlue },
        { p.tempoLabel, "TEMPO", right, labelBlue },
        { p.statusLabel, "ohne DAW", juce::Justification::centredLeft, mutedText },
    };

    const char* const captions[] = { "Ton", "Rauheit", "Cutoff", "Resonanz", "Mitlauf", "Kurve",
                                     "Anschwellen", "Wirbel", "Breite", "Ausklang", "Hall", "Lautst\xc3\xa4rke" };

    for (size_t i = 0; i < 12; ++i)
        labels.push_back ({ p.captions[i], utf8 (captions[i]), juce::Justification::centred, labelBlue });

    for (const auto& [label, text, justification, colour] : labels)
        EXPECT_TRUE (drawingsMatch (recordPaint (*label), expectedLabel (label->getBounds(), text, justification, colour))) << text;

    // A status text too long for its line would run on rather than be squeezed.
    EXPECT_EQ (p.statusLabel->getMinimumHorizontalScale(), 1.0f);
}

TEST_F (EditorDrawingTest, KnobsTurnFromSevenToFiveOClockAboveAPaleValueBox)
{
    openEditor();
    auto& p = *parts;

    // What each knob's box shows when the editor opens, in knob order.
    const char* const values[] = { "55 %", "30 %", "900 Hz", "25 %", "100 %", "Sp\xc3\xa4t 30 %",
                                   "70 %", "20 %", "60 %", "400 ms", "30 %", "0.0 dB" };

    for (size_t i = 0; i < 12; ++i)
    {
        auto& knob = *p.knobs[i];
        const auto rotary = knob.getRotaryParameters();
        EXPECT_EQ (rotary.startAngleRadians, 1.25f * pi) << i;
        EXPECT_EQ (rotary.endAngleRadians, 2.75f * pi) << i;
        EXPECT_TRUE (rotary.stopAtEnd) << i;
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow) << i;

        ASSERT_EQ (knob.getNumChildComponents(), 1) << i;
        auto& box = valueBoxOf (knob);
        EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (0, 84, 71, 20)) << i;
        EXPECT_TRUE (drawingsMatch (recordPaint (box), expectedLabel (box.getBounds(), utf8 (values[i]), juce::Justification::centred, paleBlue)))
            << values[i];
    }
}

TEST_F (EditorDrawingTest, TempoBarFillsUpToTheTempoUnderItsValue)
{
    const struct
    {
        float tempo;
        double hostBpm; // 0: no tempo from the host
        const char* text;
        float fill; // 40..240 BPM over the bar's 178 inner pixels from x 1
    } cases[] = {
        { 120.0f, 0.0, "120.0 BPM", 71.2f },
        { 200.0f, 0.0, "200.0 BPM", 142.4f },
        { 97.3f, 128.0, "97.3 BPM", 50.997f },
    };

    for (const auto& c : cases)
    {
        setParameter (processor, id::tempo, c.tempo);
        playHead.bpm = c.hostBpm;
        // A block runs with the play head's tempo before the editor opens, and the bar must then
        // be enabled only when the host gave no tempo.
        processOneBlock();
        openEditor();
        auto& p = *parts;
        auto& bar = *p.tempoSlider;
        const auto enabled = c.hostBpm <= 0.0;
        ASSERT_EQ (bar.isEnabled(), enabled);

        // The fill is (tempo - 40) / 200 * 178: 120 gives 80 / 200 * 178 = 71.2 px and 97.3 gives
        // 57.3 / 200 * 178 = 50.997; the bar is 24 high and the fill 21 high, from y 1.5.
        const auto expectedBar = recordDrawing ({ 0, 0, 180, 24 }, [&c] (juce::Graphics& g) {
            g.setColour (juce::Colour (0x8c2aa7ff));
            g.fillRect (juce::Rectangle<float> (1.0f, 1.5f, c.fill, 21.0f));
        });

        EXPECT_TRUE (drawingsMatch (recordPaint (bar), expectedBar)) << c.text;

        ASSERT_EQ (bar.getNumChildComponents(), 1);
        auto& box = valueBoxOf (bar);
        EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, 180, 24));
        EXPECT_TRUE (drawingsMatch (recordPaint (box), expectedLabel (box.getBounds(), c.text, juce::Justification::centred, paleBlue, enabled)))
            << c.text;
    }
}

TEST_F (EditorDrawingTest, ChoiceListsDrawInTheListColours)
{
    for (const auto fixedTarget : { false, true })
    {
        // Mode 1 enables the target list and disables octaves, and mode 0 does the reverse; length
        // stays enabled in both.
        setParameter (processor, id::targetMode, fixedTarget ? 1.0f : 0.0f);
        openEditor();
        auto& p = *parts;

        const std::vector<std::tuple<juce::ComboBox*, const char*, bool>> lists {
            { p.lengthBox, id::length, true },
            { p.octavesBox, id::octaves, ! fixedTarget },
            { p.targetBox, id::target, fixedTarget },
        };

        for (const auto& [box, parameterId, enabled] : lists)
        {
            const auto w = (float) box->getWidth();

            // A deep navy body with corners of 3, an outline blue rim and the arrow, a 2-px
            // chevron in the 20-px zone 10 px from the right, dimmed to 0.2 when disabled.
            const auto expectedBox = recordDrawing (box->getLocalBounds(), [w, enabled = enabled] (juce::Graphics& g) {
                g.setColour (juce::Colour (0xff061430));
                g.fillRoundedRectangle (0.0f, 0.0f, w, 30.0f, 3.0f);
                g.setColour (juce::Colour (0xff2f5f9e));
                g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, 29.0f, 3.0f, 1.0f);

                juce::Path arrow;
                arrow.startNewSubPath (w - 27.0f, 13.0f);
                arrow.lineTo (w - 20.0f, 18.0f);
                arrow.lineTo (w - 13.0f, 13.0f);
                g.setColour (juce::Colour (0xff8fd0ff).withAlpha (enabled ? 0.9f : 0.2f));
                g.strokePath (arrow, juce::PathStrokeType (2.0f));
            });

            EXPECT_TRUE (drawingsMatch (recordPaint (*box), expectedBox)) << parameterId << ", fixed target " << fixedTarget;

            // The chosen item, white and centred, on a label that leaves the arrow's 30 px free.
            ASSERT_EQ (box->getNumChildComponents(), 1);
            auto& label = *dynamic_cast<juce::Label*> (box->getChildComponent (0));
            // 28 high, one pixel inside the 30-px body at top and bottom.
            EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, box->getWidth() - 30, 28));

            // The expected text is the parameter's own current text, so the list must show exactly
            // what the parameter formats.
            const auto text = processor.parameterState.getParameter (parameterId)->getCurrentValueAsText();
            EXPECT_TRUE (drawingsMatch (recordPaint (label), expectedLabel (label.getBounds(), text, juce::Justification::centred, white, enabled)))
                << parameterId << ", fixed target " << fixedTarget;
        }
    }
}

TEST_F (EditorDrawingTest, TheWindowItselfDrawsNothing)
{
    openEditor();
    // Only the editor's own paint is recorded, with its children left out, and it must add not a
    // single op.
    EXPECT_TRUE (recordPaint (*editor).empty());
}

// The glow is repainted as the 400 x 400 square around the energy ball, and only when it changes.
TEST (EditorGlow, RepaintsTheSquareAroundTheBallOnlyWhenTheGlowChanges)
{
    TolvaquenProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    HeadlessWindow window;
    window.setBounds (0, 0, 980, 680);
    window.addAndMakeVisible (*editor);
    window.show();

    const EditorParts parts (*dynamic_cast<TolvaquenEditor*> (editor.get()));
    auto& content = *parts.content;
    auto& status = *parts.statusLabel;
    const juce::Rectangle<int> square { 490, 90, 400, 400 };

    // Progress 0.4 gives glow 0.4; here progress 2.5 and -1 both give glow -1, and a step whose
    // glow equals the last one must repaint nothing.
    const struct
    {
        float progress;
        float glow;
        bool repainted;
    } steps[] = {
        { 0.4f, 0.4f, true },
        { 0.4f, 0.4f, false },
        { 2.5f, -1.0f, true }, // releasing
        { -1.0f, -1.0f, false },
        { 0.0f, 0.0f, true },
    };

    for (const auto& step : steps)
    {
        // Drops repaints from showing the window or from the previous step, so only this step's
        // repaints are counted.
        window.takeRepaints();
        processor.displayProgress = step.progress;

        // Flipping the tempo source shows when the editor's timer has run since.
        const auto host = ! processor.hostTempoActive.load();
        processor.hostTempoActive = host;
        const juce::String statusText (host ? "DAW gibt den Takt vor" : "ohne DAW");
        // Waiting for the status text as well as the glow means the timer has run after
        // displayProgress was set, so a missing repaint is not merely one still to come.
        ASSERT_TRUE (pumpUntil ([&] { return juce::approximatelyEqual (content.glow, step.glow) && status.getText() == statusText; }))
            << step.progress;

        const auto repaints = window.takeRepaints();
        // Counts whether the square is among the repainted rectangles, not whether it is the only
        // one.
        EXPECT_EQ (std::count (repaints.begin(), repaints.end(), square) > 0, step.repainted) << step.progress;
    }

    // Detaches the editor from the window before the locals are destroyed.
    window.removeChildComponent (editor.get());
}
