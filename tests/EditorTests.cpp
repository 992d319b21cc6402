/*
 * Checks the editor against its design: size limits and fixed aspect ratio, a 980 by 680 layout
 * scaled as a whole, German texts and tooltips, the bindings between controls and parameters, the
 * dimming of controls a mode switches off, the host-tempo status, the glow that follows the
 * processor's display progress, and the keyboard's range, colours and look-and-feel. Each TEST_F
 * opens an editor on EditorTest's prepared processor and reaches its controls through EditorParts.
 * Changes made from another thread or through the processor's display state are followed by
 * pumping the message loop until the editor shows them.
 */
#include "EditorHarness.h"

#include "engine/ParameterIds.h"

#include <cmath>
#include <limits>
#include <thread>

namespace id = ParameterIds;

namespace
{
// Component alpha is stored in eight bits.
constexpr auto alphaTolerance = 1.0f / 255.0f;

// The test literals hold UTF-8 bytes, so they are turned into juce::String through fromUTF8 before
// any comparison.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// One row of the layout table: a name for failure messages, a function that picks the control out
// of EditorParts, and its bounds in the unscaled 980 by 680 content.
struct DesignRect
{
    const char* name;
    // A function rather than a pointer, because EditorParts only exists once a test has opened an
    // editor.
    std::function<juce::Component*(EditorParts&)> find;
    juce::Rectangle<int> bounds;
};

// The bounds are content coordinates and stay the same at every scale, since only the content's
// transform changes with the window size.
std::vector<DesignRect> designTable()
{
    std::vector<DesignRect> table {
        { "websiteLink", [] (EditorParts& p) { return p.link; }, { 18, 8, 330, 92 } },
        { "noiseLabel", [] (EditorParts& p) { return p.noiseLabel; }, { 376, 12, 90, 28 } },
        { "noiseButtons", [] (EditorParts& p) { return p.noiseButtons; }, { 472, 12, 490, 28 } },
        { "playLabel", [] (EditorParts& p) { return p.playLabel; }, { 376, 46, 90, 28 } },
        { "playButtons", [] (EditorParts& p) { return p.playButtons; }, { 472, 46, 180, 28 } },
        { "filterLabel", [] (EditorParts& p) { return p.filterLabel; }, { 658, 46, 64, 28 } },
        { "filterButtons", [] (EditorParts& p) { return p.filterButtons; }, { 728, 46, 234, 28 } },
        { "tempoLabel", [] (EditorParts& p) { return p.tempoLabel; }, { 376, 80, 90, 24 } },
        { "tempoSlider", [] (EditorParts& p) { return p.tempoSlider; }, { 472, 80, 180, 24 } },
        { "statusLabel", [] (EditorParts& p) { return p.statusLabel; }, { 662, 80, 300, 24 } },
        { "lengthLabel", [] (EditorParts& p) { return p.lengthLabel; }, { 16, 112, 56, 30 } },
        { "lengthBox", [] (EditorParts& p) { return p.lengthBox; }, { 78, 112, 112, 30 } },
        { "directionLabel", [] (EditorParts& p) { return p.directionLabel; }, { 200, 112, 84, 30 } },
        { "directionButtons", [] (EditorParts& p) { return p.directionButtons; }, { 290, 112, 270, 30 } },
        { "targetLabel", [] (EditorParts& p) { return p.targetLabel; }, { 570, 112, 46, 30 } },
        { "targetModeButtons", [] (EditorParts& p) { return p.targetModeButtons; }, { 622, 112, 160, 30 } },
        { "octavesBox", [] (EditorParts& p) { return p.octavesBox; }, { 790, 112, 82, 30 } },
        { "targetBox", [] (EditorParts& p) { return p.targetBox; }, { 880, 112, 82, 30 } },
        { "riserDisplay", [] (EditorParts& p) { return p.display; }, { 16, 152, 948, 184 } },
        { "keyboardComponent", [] (EditorParts& p) { return p.keyboard; }, { 16, 482, 948, 184 } },
    };

    // Twelve columns 79 pixels apart; each caption is 18 high from y 344, so its knob starts at
    // 362 right below it, and knob i sits 8 pixels right of its caption, e.g. knob 11 spans x 889
    // to 960.
    for (int i = 0; i < 12; ++i)
    {
        // The lambdas capture this copy by value, as they are called long after the loop has
        // ended.
        const auto index = (size_t) i;
        table.push_back ({ "caption", [index] (EditorParts& p) { return p.captions[index]; }, { 12 + 79 * i, 344, 87, 18 } });
        table.push_back ({ "knob", [index] (EditorParts& p) { return p.knobs[index]; }, { 20 + 79 * i, 362, 71, 104 } });
    }

    return table;
}
} // namespace

TEST_F (EditorTest, OpensAt980By680WithFixedRatioAndLimits)
{
    auto& window = openEditor();

    EXPECT_EQ (window.getWidth(), 980);
    EXPECT_EQ (window.getHeight(), 680);
    EXPECT_TRUE (window.isResizable());

    auto* constrainer = window.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 735);
    EXPECT_EQ (constrainer->getMinimumHeight(), 510);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1960);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1360);
    // The ratio is the design size itself, 980 / 680, so every allowed size is a uniform scale of
    // the layout.
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 980.0 / 680.0);

    // The last four flags of checkBounds describe a drag of the bottom and right edges, as from
    // the lower right corner.
    const juce::Rectangle<int> huge (0, 0, 4000, 4000), tiny (0, 0, 100, 100), current (0, 0, 980, 680), everywhere (0, 0, 10000, 10000);
    auto bounds = huge;
    // 4000 by 4000 is over both limits and comes back as 1960 by 1360, twice the design size.
    constrainer->checkBounds (bounds, current, everywhere, false, false, true, true);
    EXPECT_EQ (bounds.getWidth(), 1960);
    EXPECT_EQ (bounds.getHeight(), 1360);

    bounds = tiny;
    // 100 by 100 comes back as 735 by 510, three quarters of the design size.
    constrainer->checkBounds (bounds, current, everywhere, false, false, true, true);
    EXPECT_EQ (bounds.getWidth(), 735);
    EXPECT_EQ (bounds.getHeight(), 510);
}

TEST_F (EditorTest, EveryControlKeepsItsDesignPlaceAtEveryScale)
{
    auto& window = openEditor();
    const auto table = designTable();

    // 0.75 and 2.0 are the smallest and largest scales the limits allow.
    for (const auto scale : { 0.75f, 1.0f, 2.0f })
    {
        // 980 * 0.75 = 735 and 680 * 0.75 = 510, the minimum size.
        window.setSize (juce::roundToInt (980.0f * scale), juce::roundToInt (680.0f * scale));
        ASSERT_NE (parts->content, nullptr);
        // The content keeps its design bounds at every size; only its transform scales it.
        EXPECT_EQ (parts->content->getBounds(), juce::Rectangle<int> (0, 0, 980, 680));
        EXPECT_TRUE (parts->content->getTransform() == juce::AffineTransform::scale (scale)) << scale;

        for (const auto& row : table)
        {
            auto* child = row.find (*parts);
            ASSERT_NE (child, nullptr) << row.name;
            EXPECT_EQ (child->getBounds(), row.bounds) << row.name << " at scale " << scale;

            // getLocalArea maps the child's rectangle through the content's transform into window
            // coordinates; at 2.0 the noise row at 472, 12, 490, 28 shows at x 944 with its bottom
            // at 80.
            const auto onScreen = window.getLocalArea (child, child->getLocalBounds().toFloat());
            const auto expected = row.bounds.toFloat() * scale;
            EXPECT_NEAR (onScreen.getX(), expected.getX(), 0.01f) << row.name;
            // Only the left edge and the bottom are checked on screen; the size follows from the
            // bounds already compared.
            EXPECT_NEAR (onScreen.getBottom(), expected.getBottom(), 0.01f) << row.name;
        }

        // The 43 white keys from C1 to C7 always fill the keyboard.
        EXPECT_FLOAT_EQ (parts->keyboard->getKeyWidth(), 948.0f / 43.0f);
    }
}

TEST_F (EditorTest, HeightOutsideTheRatioIsIgnored)
{
    auto& window = openEditor();
    // 1470 is 1.5 times 980, while 600 would be about 0.88 of 680; the expected scale is the one
    // the width gives.
    window.setSize (1470, 600);

    EXPECT_TRUE (parts->content->getTransform() == juce::AffineTransform::scale (1.5f));
    EXPECT_EQ (parts->content->getBounds(), juce::Rectangle<int> (0, 0, 980, 680));
}

TEST_F (EditorTest, TextsAndTooltipsAreTheGermanOnes)
{
    openEditor();
    auto& p = *parts;

    const std::vector<std::pair<juce::Label*, juce::String>> headings {
        { p.noiseLabel, "RAUSCHEN" },
        { p.playLabel, "SPIEL" },
        { p.filterLabel, "FILTER" },
        { p.lengthLabel, utf8 ("L\xc3\x84NGE") },
        { p.targetLabel, "ZIEL" },
        { p.directionLabel, "RICHTUNG" },
        { p.tempoLabel, "TEMPO" },
    };

    // Every heading is right-aligned, and in the layout each one ends a few pixels before the
    // control to its right.
    for (const auto& [label, text] : headings)
    {
        EXPECT_EQ (label->getText(), text);
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centredRight) << text;
    }

    // Captions are in knob order, so captions[i] belongs to knobs[i].
    const std::array<const char*, 12> captions { "Ton", "Rauheit", "Cutoff", "Resonanz", "Mitlauf", "Kurve",
                                                 "Anschwellen", "Wirbel", "Breite", "Ausklang", "Hall",
                                                 "Lautst\xc3\xa4rke" };

    for (size_t i = 0; i < captions.size(); ++i)
    {
        EXPECT_EQ (p.captions[i]->getText(), utf8 (captions[i]));
        EXPECT_EQ (p.captions[i]->getJustificationType(), juce::Justification::centred);
    }

    // The riser display's curve-mode row is its first child.
    auto* modeRow = dynamic_cast<ChoiceButtons*> (p.display->getChildComponent (0));
    // ASSERT stops the test before a missing row could be dereferenced below.
    ASSERT_NE (modeRow, nullptr);
    auto& modeButtons = *modeRow;

    // Every tooltip of the window, letter for letter.
    const std::vector<std::tuple<const char*, juce::TooltipClient*, const char*>> tooltips {
        { "noiseButtons 0", &buttonOf (*p.noiseButtons, 0), "Weißes Rauschen: alle Frequenzen gleich stark, hell und direkt" },
        { "noiseButtons 1", &buttonOf (*p.noiseButtons, 1), "Rosa Rauschen: je Oktave gleich laut, ausgewogen und warm" },
        { "noiseButtons 2", &buttonOf (*p.noiseButtons, 2), "Braunes Rauschen: dunkel und rumpelnd wie Brandung" },
        { "noiseButtons 3", &buttonOf (*p.noiseButtons, 3), "Blaues Rauschen: Höhen betont, luftig" },
        { "noiseButtons 4", &buttonOf (*p.noiseButtons, 4), "Violettes Rauschen: noch heller, fast reines Zischen" },
        { "noiseButtons 5", &buttonOf (*p.noiseButtons, 5), "Graues Rauschen: für das Ohr in allen Lagen gleich laut" },
        { "noiseButtons 6", &buttonOf (*p.noiseButtons, 6), "Samtrauschen: dünne Folge zufälliger Knackser, körnig und glatt zugleich" },
        { "playButtons 0", &buttonOf (*p.playButtons, 0), "Steigt, solange die Taste gedrückt ist, und bleibt dann auf dem Zielton" },
        { "playButtons 1", &buttonOf (*p.playButtons, 1), "Ein Anschlag genügt: der Riser läuft die volle Länge" },
        { "filterButtons 0", &buttonOf (*p.filterButtons, 0), "Tiefpass: lässt die Tiefen durch, Cutoff öffnet nach oben" },
        { "filterButtons 1", &buttonOf (*p.filterButtons, 1), "Bandpass: nur ein Band um den Cutoff, schmal mit viel Resonanz" },
        { "filterButtons 2", &buttonOf (*p.filterButtons, 2), "Hochpass: nimmt die Tiefen weg, klassischer Whoosh" },
        { "directionButtons 0", &buttonOf (*p.directionButtons, 0), "Beim Drücken vom gespielten Ton nach oben" },
        { "directionButtons 1", &buttonOf (*p.directionButtons, 1), "Beim Drücken vom gespielten Ton nach unten (Downlifter)" },
        { "directionButtons 2", &buttonOf (*p.directionButtons, 2), "Beim Drücken hinauf, beim Loslassen auf demselben Weg zurück zum gespielten Ton. Bei „Einmalig“ geht es oben sofort wieder hinunter." },
        { "targetModeButtons 0", &buttonOf (*p.targetModeButtons, 0), "Endton = gespielter Ton plus Oktaven" },
        { "targetModeButtons 1", &buttonOf (*p.targetModeButtons, 1), "Endton = fester Zielton, egal welche Taste" },
        { "lengthBox", p.lengthBox, "Länge des Risers als Notenwert, passend zum Tempo der DAW (T = Triole, Punkt = punktiert)" },
        { "octavesBox", p.octavesBox, "Wie viele Oktaven der Riser vom gespielten Ton aus steigt (oder fällt)" },
        { "targetBox", p.targetBox, "Fester Zielton, bei dem der Riser ankommt" },
        { "tempoSlider", p.tempoSlider, "Tempo für die eigenständige App. In der DAW gilt automatisch deren Tempo." },
        { "tone knob", p.knobs[0], "Wie deutlich der Riser einen Ton hat: von reinem Rauschen bis zum klar gestimmten Heulen" },
        { "rough knob", p.knobs[1], "Von weichem, dunklem Rauschen bis zu scharfem Zischen" },
        { "cutoff knob", p.knobs[2], "Grenzfrequenz des Filters am Anfang des Risers" },
        { "resonance knob", p.knobs[3], "Betonung an der Grenzfrequenz – weit aufgedreht pfeift das Filter mit" },
        { "tracking knob", p.knobs[4], "Wie weit das Filter dem Ton folgt: 0 % steht still, 100 % läuft mit, 200 % doppelt so weit" },
        { "curve knob", p.knobs[5], "Verlauf des Anstiegs: früh steil oder erst zum Schluss" },
        { "swell knob", p.knobs[6], "Wie stark die Lautstärke mit dem Riser wächst" },
        { "swirl knob", p.knobs[7], "Tremolo, das zum Ende hin immer schneller wird" },
        { "width knob", p.knobs[8], "Stereobreite, die mit dem Riser aufgeht" },
        { "release knob", p.knobs[9], "Nachklingen nach dem Ende des Risers bzw. nach dem Loslassen" },
        { "hall knob", p.knobs[10], "Großer Raum" },
        { "gain knob", p.knobs[11], "Ausgangspegel" },
        { "curve mode 0", &buttonOf (modeButtons, 0), "Verlauf aus dem Kurven-Regler (früh steil oder erst zum Schluss)" },
        { "curve mode 1", &buttonOf (modeButtons, 1), "Selbst gezeichneter Verlauf: Doppelklick setzt einen Punkt, Ziehen verschiebt ihn, Ziehen an der Mitte eines Abschnitts biegt ihn, Doppelklick auf einen Punkt löscht ihn, Rechtsklick öffnet Vorlagen. Mit Umschalt rastet der Punkt auf Halbtönen ein." },
    };

    // The count guards the table itself: 7 noise, 2 play, 3 filter, 3 direction and 2 target-mode
    // buttons, 3 lists, the tempo bar, 12 knobs and 2 curve-mode buttons make 35.
    EXPECT_EQ (tooltips.size(), 35u);

    // The tooltip texts are plain UTF-8 literals and go through utf8 only here.
    for (const auto& [where, control, text] : tooltips)
        EXPECT_EQ (control->getTooltip(), utf8 (text)) << where;

    // The typographic characters must arrive as themselves, not as mangled bytes.
    const auto backTip = buttonOf (*p.directionButtons, 2).getTooltip();
    // containsChar looks for single code points, so this fails if the quote marks had been read as
    // several separate byte characters.
    EXPECT_TRUE (backTip.containsChar (0x201e) && backTip.containsChar (0x201c)) << backTip;
    EXPECT_TRUE (p.knobs[3]->getTooltip().containsChar (0x2013));

    // toString (false) leaves out URL parameters, comparing the bare address.
    EXPECT_EQ (p.link->getURL().toString (false), "https://nyvra-soft.example");
    EXPECT_EQ (p.link->getTooltip(), "nyvra-soft.example");
    EXPECT_EQ (p.link->getTitle(), "Nyvra Soft Website");
    EXPECT_TRUE (p.link->getButtonText().isEmpty());
}

TEST_F (EditorTest, ControlsAreBoundToTheirParameters)
{
    openEditor();
    auto& p = *parts;

    // The three arrays share one order, so knobIds[i], defaults[i] and knobs[i] belong together.
    const std::array<const char*, 12> knobIds { id::tone, id::rough, id::cutoff, id::resonance, id::tracking, id::curve,
                                                id::swell, id::swirl, id::width, id::release, id::hall, id::gain };
    const std::array<const char*, 12> defaults { "55 %", "30 %", "900 Hz", "25 %", "100 %", "Sp\xc3\xa4t 30 %",
                                                 "70 %", "20 %", "60 %", "400 ms", "30 %", "0.0 dB" };

    for (size_t i = 0; i < knobIds.size(); ++i)
    {
        auto& knob = *p.knobs[i];
        auto* parameter = processor.parameterState.getParameter (knobIds[i]);
        // The knob's text is checked against both the literal and the parameter's own text, so the
        // two have to agree.
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), utf8 (defaults[i])) << knobIds[i];
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), parameter->getCurrentValueAsText()) << knobIds[i];
        // The knob's range is the parameter's plain range, not 0 to 1.
        EXPECT_EQ (knob.getMinimum(), parameter->getNormalisableRange().start) << knobIds[i];
        EXPECT_EQ (knob.getMaximum(), parameter->getNormalisableRange().end) << knobIds[i];
        EXPECT_TRUE (knob.isTextBoxEditable()) << knobIds[i];
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    }

    // setParameter converts the plain value to 0 to 1; the knobs are read without pumping, so a
    // change made on the message thread must reach them at once.
    setParameter (processor, id::gain, -24.0f);
    setParameter (processor, id::cutoff, 2500.0f);
    EXPECT_EQ (p.knobs[11]->getTextFromValue (p.knobs[11]->getValue()), "-24.0 dB");
    EXPECT_EQ (p.knobs[2]->getTextFromValue (p.knobs[2]->getValue()), "2.5 kHz");

    // Moving a knob moves its parameter.
    p.knobs[1]->setValue (0.8, juce::sendNotificationSync);
    // The raw parameter value is the plain value, so the knob's 0.8 reads back as 0.8.
    EXPECT_NEAR (processor.parameterState.getRawParameterValue (id::rough)->load(), 0.8f, 1.0e-6f);

    EXPECT_EQ (p.tempoSlider->getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_EQ (p.tempoSlider->getTextFromValue (p.tempoSlider->getValue()), "120.0 BPM");

    const std::vector<std::tuple<juce::ComboBox*, const char*, int>> lists {
        { p.lengthBox, id::length, 21 },
        { p.octavesBox, id::octaves, 6 },
        { p.targetBox, id::target, 85 },
    };

    for (const auto& [box, parameterId, items] : lists)
    {
        const auto choices = processor.parameterState.getParameter (parameterId)->getAllValueStrings();
        // ASSERT because the next lines index items up to items - 1.
        ASSERT_EQ (box->getNumItems(), items) << parameterId;
        EXPECT_EQ (box->getItemText (0), choices[0]);
        // Item ids run from 1 to the count, so the last one equals it.
        EXPECT_EQ (box->getItemId (items - 1), items);
        // A choice parameter's raw value is its index, and the box's id is index + 1, e.g. index 0
        // selects id 1.
        EXPECT_EQ (box->getSelectedId(), juce::roundToInt (processor.parameterState.getRawParameterValue (parameterId)->load()) + 1);
    }

    EXPECT_EQ (p.octavesBox->getText(), "2 Okt");
    EXPECT_EQ (p.targetBox->getText(), "C6");

    // Id 3 stands for index 2.
    p.lengthBox->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (juce::roundToInt (processor.parameterState.getRawParameterValue (id::length)->load()), 2);
}

TEST_F (EditorTest, TargetListsFollowTheTargetMode)
{
    openEditor();
    auto& p = *parts;

    EXPECT_TRUE (p.octavesBox->isEnabled());
    EXPECT_NEAR (p.octavesBox->getAlpha(), 1.0f, alphaTolerance);
    EXPECT_FALSE (p.targetBox->isEnabled());
    // 0.35 is the dimmed alpha, the same for every control a mode switches off in these tests.
    EXPECT_NEAR (p.targetBox->getAlpha(), 0.35f, alphaTolerance);

    // A click on "Zielton" and the host's automation both switch the lists.
    buttonOf (*p.targetModeButtons, 1).triggerClick();
    // The click's effect is awaited through the message loop before the lists are checked.
    pumpMessages();

    EXPECT_FALSE (p.octavesBox->isEnabled());
    EXPECT_NEAR (p.octavesBox->getAlpha(), 0.35f, alphaTolerance);
    EXPECT_TRUE (p.targetBox->isEnabled());
    EXPECT_NEAR (p.targetBox->getAlpha(), 1.0f, alphaTolerance);

    // Setting the parameter on another thread, as host automation may, means the editor only sees
    // it later on the message thread, hence pumpUntil instead of a direct check.
    std::thread automation ([this] { setParameter (processor, id::targetMode, 0.0f); });
    automation.join();
    EXPECT_TRUE (pumpUntil ([&] { return p.octavesBox->isEnabled(); }));
    EXPECT_FALSE (p.targetBox->isEnabled());
    // The button row follows the parameter too, not just the lists.
    EXPECT_EQ (litButtons (*p.targetModeButtons), std::vector<int> { 0 });

    // From the message thread the switch takes effect without pumping.
    setParameter (processor, id::targetMode, 1.0f);
    EXPECT_FALSE (p.octavesBox->isEnabled());
    EXPECT_TRUE (p.targetBox->isEnabled());
}

TEST_F (EditorTest, OpensWithTheTargetListsOfTheCurrentMode)
{
    // Set before the editor exists, so the editor must read the mode when it is built.
    setParameter (processor, id::targetMode, 1.0f);
    openEditor();

    EXPECT_FALSE (parts->octavesBox->isEnabled());
    EXPECT_TRUE (parts->targetBox->isEnabled());
}

TEST_F (EditorTest, CurveKnobDimsWhileTheCurveIsDrawn)
{
    openEditor();
    auto& p = *parts;

    EXPECT_NEAR (p.knobs[5]->getAlpha(), 1.0f, alphaTolerance);
    EXPECT_NEAR (p.captions[5]->getAlpha(), 1.0f, alphaTolerance);

    setParameter (processor, id::curveMode, 1.0f);
    EXPECT_TRUE (pumpUntil ([&] { return p.knobs[5]->getAlpha() < 1.0f; }));
    EXPECT_NEAR (p.knobs[5]->getAlpha(), 0.35f, alphaTolerance);
    EXPECT_NEAR (p.captions[5]->getAlpha(), 0.35f, alphaTolerance);
    // The curve knob is dimmed but stays enabled.
    EXPECT_TRUE (p.knobs[5]->isEnabled());

    // Only knob 5 dims; the other eleven keep full alpha.
    for (size_t i = 0; i < 12; ++i)
        EXPECT_NEAR (p.knobs[i]->getAlpha(), i == 5 ? 0.35f : 1.0f, alphaTolerance) << i;

    setParameter (processor, id::curveMode, 0.0f);
    EXPECT_TRUE (pumpUntil ([&] { return p.knobs[5]->getAlpha() == 1.0f; }));
    EXPECT_NEAR (p.captions[5]->getAlpha(), 1.0f, alphaTolerance);
}

TEST_F (EditorTest, TempoBarLocksWhileTheHostGivesTheTempo)
{
    playHead.bpm = 128.0;
    // One block lets the processor read the play head before the editor opens, and the editor has
    // to show that state from construction on.
    processOneBlock();
    openEditor();
    auto& p = *parts;

    // Shown from construction on, before the first tick.
    EXPECT_EQ (p.statusLabel->getText(), "DAW gibt den Takt vor");
    EXPECT_FALSE (p.tempoSlider->isEnabled());
    EXPECT_NEAR (p.tempoSlider->getAlpha(), 0.35f, alphaTolerance);

    // With a bpm of 0 the play head returns no position at all.
    playHead.bpm = 0.0;
    processOneBlock();
    // The label changes only on the editor's own update, so the test waits for it.
    EXPECT_TRUE (pumpUntil ([&] { return p.statusLabel->getText() == "ohne DAW"; }));
    EXPECT_TRUE (p.tempoSlider->isEnabled());
    EXPECT_NEAR (p.tempoSlider->getAlpha(), 1.0f, alphaTolerance);

    playHead.bpm = 90.0;
    processOneBlock();
    EXPECT_TRUE (pumpUntil ([&] { return ! p.tempoSlider->isEnabled(); }));
    EXPECT_EQ (p.statusLabel->getText(), "DAW gibt den Takt vor");
}

TEST_F (EditorTest, StatusReadsWithoutDawWhenNoHostTempo)
{
    // No bpm was set, so the block sees no host tempo.
    processOneBlock();
    openEditor();

    EXPECT_EQ (parts->statusLabel->getText(), "ohne DAW");
    EXPECT_TRUE (parts->tempoSlider->isEnabled());
    // The status colour is checked as an exact ARGB value.
    EXPECT_EQ (parts->statusLabel->findColour (juce::Label::textColourId).getARGB(), 0xffa9bbd6u);
}

TEST_F (EditorTest, GlowFollowsOnlyARisingVoice)
{
    openEditor();
    auto& content = *parts->content;
    EXPECT_FLOAT_EQ (content.glow, -1.0f);

    // Every row changes the glow, so waiting for it also waits for the display's tick.
    const std::vector<std::pair<float, float>> cases {
        { 0.0f, 0.0f },
        { 0.4f, 0.4f },
        { 1.0f, 1.0f },
        { 2.3f, -1.0f },
        { 0.7f, 0.7f },
        { -1.0f, -1.0f },
        { 0.2f, 0.2f },
        { 2.0f, -1.0f },
        { 0.5f, 0.5f },
        { std::numeric_limits<float>::quiet_NaN(), -1.0f },
    };

    // Consecutive rows differ in glow, and values from 0 to 1 carry over unchanged while 2.3, 2.0,
    // -1 and NaN all give -1.
    for (const auto& [progress, glow] : cases)
    {
        // A copy, because a C++17 lambda cannot capture a structured binding.
        const auto expected = glow;
        // Written directly on the processor, as the audio side would, and picked up by the
        // editor's tick.
        processor.displayProgress = progress;
        EXPECT_TRUE (pumpUntil ([&] { return juce::approximatelyEqual (content.glow, expected); })) << progress;

        // NaN is skipped, since it never compares equal to itself.
        if (! std::isnan (progress))
        {
            // The display shows the progress as given, even for rows whose glow is -1, such as
            // 2.3.
            EXPECT_FLOAT_EQ (parts->display->getShownProgress(), progress);
        }
    }
}

TEST_F (EditorTest, KeyboardCoversC1ToC7InThePaletteColours)
{
    openEditor();
    auto& keyboard = *parts->keyboard;

    // With middle C, note 60, in octave 4, note 24 is C1 and note 96 is C7, six octaves apart.
    EXPECT_EQ (keyboard.getRangeStart(), 24);
    EXPECT_EQ (keyboard.getRangeEnd(), 96);
    EXPECT_EQ (keyboard.getOctaveForMiddleC(), 4);
    EXPECT_EQ (keyboard.getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);

    const std::vector<std::pair<int, juce::uint32>> colours {
        { juce::MidiKeyboardComponent::whiteNoteColourId, 0xfff4f8ff },
        { juce::MidiKeyboardComponent::blackNoteColourId, 0xff030a18 },
        { juce::MidiKeyboardComponent::keySeparatorLineColourId, 0x8c2f5f9e },
        { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, 0x592aa7ff },
        { juce::MidiKeyboardComponent::keyDownOverlayColourId, 0xff8fe0ff },
        { juce::MidiKeyboardComponent::textLabelColourId, 0xff12386e },
        { juce::MidiKeyboardComponent::shadowColourId, 0x59000000 },
    };

    // std::hex prints the failing colour id in hex, matching how the ids and colours are written.
    for (const auto& [colourId, argb] : colours)
        EXPECT_EQ (keyboard.findColour (colourId).getARGB(), argb) << std::hex << colourId;
}

TEST_F (EditorTest, LooksAreTheEditorsOwn)
{
    auto& window = openEditor();

    // The window, a knob and a button each use the editor's own look-and-feel class, checked
    // through dynamic_cast.
    EXPECT_NE (dynamic_cast<NyvraLookAndFeel*> (&window.getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<NyvraLookAndFeel*> (&parts->knobs[0]->getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<NyvraLookAndFeel*> (&buttonOf (*parts->noiseButtons, 0).getLookAndFeel()), nullptr);
}
