/*
 * Builds the plugin's window: every control is placed in a fixed 980 × 680 design inside one
 * content component, which is scaled as a whole to the window width. The window's aspect ratio is
 * fixed, so the scale is the same in both directions. Sliders, choice rows and combo boxes are
 * bound to the processor's parameter state through attachments and ChoiceButtons. A 33 ms timer
 * dims the curve knob in drawing mode, shows whether the host sets the tempo, and passes the riser
 * display's progress to the content's glow.
 */
#include "TolvaquenEditor.h"

#include "engine/ParameterIds.h"
#include "engine/TolvaquenProcessor.h"

namespace id = ParameterIds;

namespace
{
// Design size in pixels; all bounds in resized are given in these units.
constexpr auto designWidth = 980;
constexpr auto designHeight = 680;

const juce::String websiteAddress { "https://nyvra-soft.example" };
const juce::String websiteHost { "nyvra-soft.example" };

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Dereferences the lookup, so every ID passed in must exist in the parameter state.
juce::RangedAudioParameter& parameterOf (TolvaquenProcessor& processor, const char* parameterId)
{
    return *processor.parameterState.getParameter (parameterId);
}

juce::StringArray noiseTooltips()
{
    return { utf8 ("Weißes Rauschen: alle Frequenzen gleich stark, hell und direkt"),
             utf8 ("Rosa Rauschen: je Oktave gleich laut, ausgewogen und warm"),
             utf8 ("Braunes Rauschen: dunkel und rumpelnd wie Brandung"),
             utf8 ("Blaues Rauschen: Höhen betont, luftig"),
             utf8 ("Violettes Rauschen: noch heller, fast reines Zischen"),
             utf8 ("Graues Rauschen: für das Ohr in allen Lagen gleich laut"),
             utf8 ("Samtrauschen: dünne Folge zufälliger Knackser, körnig und glatt zugleich") };
}

juce::StringArray playTooltips()
{
    return { utf8 ("Steigt, solange die Taste gedrückt ist, und bleibt dann auf dem Zielton"),
             utf8 ("Ein Anschlag genügt: der Riser läuft die volle Länge") };
}

juce::StringArray filterTooltips()
{
    return { utf8 ("Tiefpass: lässt die Tiefen durch, Cutoff öffnet nach oben"),
             utf8 ("Bandpass: nur ein Band um den Cutoff, schmal mit viel Resonanz"),
             utf8 ("Hochpass: nimmt die Tiefen weg, klassischer Whoosh") };
}

juce::StringArray directionTooltips()
{
    return { utf8 ("Beim Drücken vom gespielten Ton nach oben"),
             utf8 ("Beim Drücken vom gespielten Ton nach unten (Downlifter)"),
             utf8 ("Beim Drücken hinauf, beim Loslassen auf demselben Weg zurück zum gespielten Ton. "
                   "Bei „Einmalig“ geht es oben sofort wieder hinunter.") };
}

juce::StringArray targetModeTooltips()
{
    return { utf8 ("Endton = gespielter Ton plus Oktaven"),
             utf8 ("Endton = fester Zielton, egal welche Taste") };
}

struct KnobSpec
{
    const char* parameterId;
    const char* caption;
    const char* tooltip;
};

// The order sets the knobs from left to right in resized. The curve knob must stay at index 5,
// which curveKnob names.
const std::array<KnobSpec, 12> knobSpecs { {
    { id::tone, "Ton", "Wie deutlich der Riser einen Ton hat: von reinem Rauschen bis zum klar gestimmten Heulen" },
    { id::rough, "Rauheit", "Von weichem, dunklem Rauschen bis zu scharfem Zischen" },
    { id::cutoff, "Cutoff", "Grenzfrequenz des Filters am Anfang des Risers" },
    { id::resonance, "Resonanz", "Betonung an der Grenzfrequenz – weit aufgedreht pfeift das Filter mit" },
    { id::tracking, "Mitlauf", "Wie weit das Filter dem Ton folgt: 0 % steht still, 100 % läuft mit, 200 % doppelt so weit" },
    { id::curve, "Kurve", "Verlauf des Anstiegs: früh steil oder erst zum Schluss" },
    { id::swell, "Anschwellen", "Wie stark die Lautstärke mit dem Riser wächst" },
    { id::swirl, "Wirbel", "Tremolo, das zum Ende hin immer schneller wird" },
    { id::width, "Breite", "Stereobreite, die mit dem Riser aufgeht" },
    { id::release, "Ausklang", "Nachklingen nach dem Ende des Risers bzw. nach dem Loslassen" },
    { id::hall, "Hall", "Großer Raum" },
    { id::gain, "Lautstärke", "Ausgangspegel" },
} };

constexpr auto curveKnob = 5;
constexpr auto dimmedAlpha = 0.35f;
} // namespace

TolvaquenEditor::TolvaquenEditor (TolvaquenProcessor& processorToEdit) :
    juce::AudioProcessorEditor (processorToEdit),
    processorRef (processorToEdit),
    riserDisplay (processorToEdit),
    keyboardComponent (processorToEdit.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard),
    noiseButtons (parameterOf (processorToEdit, id::noise), noiseTooltips()),
    playButtons (parameterOf (processorToEdit, id::play), playTooltips()),
    filterButtons (parameterOf (processorToEdit, id::filter), filterTooltips()),
    directionButtons (parameterOf (processorToEdit, id::direction), directionTooltips()),
    targetModeButtons (parameterOf (processorToEdit, id::targetMode), targetModeTooltips())
{
    // The destructor clears this again before editorLookAndFeel is destroyed.
    setLookAndFeel (&editorLookAndFeel);

    addAndMakeVisible (content);
    content.addAndMakeVisible (riserDisplay);

    // setURL makes the full address the tooltip; the host name alone reads better.
    websiteLink.setURL (juce::URL (websiteAddress));
    websiteLink.setTooltip (websiteHost);
    websiteLink.setTitle ("Nyvra Soft Website");
    content.addAndMakeVisible (websiteLink);

    setupSectionLabel (noiseLabel, "RAUSCHEN");
    setupSectionLabel (playLabel, "SPIEL");
    setupSectionLabel (filterLabel, "FILTER");
    setupSectionLabel (lengthLabel, utf8 ("LÄNGE"));
    setupSectionLabel (targetLabel, "ZIEL");
    setupSectionLabel (directionLabel, "RICHTUNG");
    content.addAndMakeVisible (directionButtons);
    setupSectionLabel (tempoLabel, "TEMPO");
    content.addAndMakeVisible (noiseButtons);
    content.addAndMakeVisible (playButtons);
    content.addAndMakeVisible (filterButtons);
    content.addAndMakeVisible (targetModeButtons);

    setupComboBox (lengthBox, lengthAttachment, id::length,
                   utf8 ("Länge des Risers als Notenwert, passend zum Tempo der DAW (T = Triole, Punkt = punktiert)"));
    setupComboBox (octavesBox, octavesAttachment, id::octaves,
                   utf8 ("Wie viele Oktaven der Riser vom gespielten Ton aus steigt (oder fällt)"));
    setupComboBox (targetBox, targetAttachment, id::target, utf8 ("Fester Zielton, bei dem der Riser ankommt"));

    // A change of target mode switches which of the two target boxes is usable.
    targetModeButtons.onChange = [this] (int) { updateTargetControls(); };

    tempoSlider.setSliderStyle (juce::Slider::LinearBar);
    tempoSlider.setTooltip (utf8 ("Tempo für die eigenständige App. In der DAW gilt automatisch deren Tempo."));
    content.addAndMakeVisible (tempoSlider);
    tempoAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processorRef.parameterState,
                                                                                              id::tempo, tempoSlider);

    statusLabel.setColour (juce::Label::textColourId, Palette::mutedText);
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    statusLabel.setMinimumHorizontalScale (1.0f);
    content.addAndMakeVisible (statusLabel);

    // knobSpecs is indexed by the knobs' positions, so knobs may hold no more entries than
    // knobSpecs.
    for (size_t i = 0; i < knobs.size(); ++i)
        setupKnob (knobs[i], knobSpecs[i].parameterId, utf8 (knobSpecs[i].caption), utf8 (knobSpecs[i].tooltip));

    // Notes 24..96 span 43 white keys. Octave 4 for middle C agrees with the display's note names,
    // where 60 is "C4".
    keyboardComponent.setAvailableRange (24, 96);
    keyboardComponent.setOctaveForMiddleC (4);
    keyboardComponent.setScrollButtonsVisible (false);
    keyboardComponent.setKeyPressBaseOctave (4);
    keyboardComponent.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xfff4f8ff));
    keyboardComponent.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xff030a18));
    keyboardComponent.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, Palette::outlineBlue.withAlpha (0.55f));
    keyboardComponent.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, Palette::accent.withAlpha (0.35f));
    keyboardComponent.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, Palette::lightCyan);
    keyboardComponent.setColour (juce::MidiKeyboardComponent::textLabelColourId, Palette::navy);
    keyboardComponent.setColour (juce::MidiKeyboardComponent::shadowColourId, Palette::black.withAlpha (0.35f));
    content.addAndMakeVisible (keyboardComponent);

    // The children were added after the look and feel was set, so they are told to refresh for it.
    content.sendLookAndFeelChange();

    // Shows the target lists, tempo state and curve knob right away rather than a tick later.
    updateTargetControls();
    // A direct call to timerCallback fills in the dimmed curve knob, the tempo state and the glow
    // before the first tick.
    timerCallback();

    setResizable (true, true);
    // The limits are 0.75 to 2 times the design size: 735 × 510 up to 1960 × 1360.
    setResizeLimits (735, 510, 1960, 1360);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    setSize (designWidth, designHeight);
    // 33 ms is about 30 updates a second.
    startTimer (33);
}

TolvaquenEditor::~TolvaquenEditor()
{
    setLookAndFeel (nullptr);
}

// The scaled content covers the whole window, so the editor paints nothing itself.
void TolvaquenEditor::paint (juce::Graphics&) {}

void TolvaquenEditor::resized()
{
    // The content keeps its design size, and the transform scales it. For example, a window 1470
    // wide scales by 1.5 and, by the aspect ratio, is 1020 high.
    content.setBounds (0, 0, designWidth, designHeight);
    content.setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) designWidth));

    websiteLink.setBounds (18, 8, 330, 92);
    noiseLabel.setBounds (376, 12, 90, 28);
    noiseButtons.setBounds (472, 12, 490, 28);
    playLabel.setBounds (376, 46, 90, 28);
    playButtons.setBounds (472, 46, 180, 28);
    filterLabel.setBounds (658, 46, 64, 28);
    filterButtons.setBounds (728, 46, 234, 28);
    tempoLabel.setBounds (376, 80, 90, 24);
    tempoSlider.setBounds (472, 80, 180, 24);
    statusLabel.setBounds (662, 80, 300, 24);
    lengthLabel.setBounds (16, 112, 56, 30);
    lengthBox.setBounds (78, 112, 112, 30);
    directionLabel.setBounds (200, 112, 84, 30);
    directionButtons.setBounds (290, 112, 270, 30);
    targetLabel.setBounds (570, 112, 46, 30);
    targetModeButtons.setBounds (622, 112, 160, 30);
    octavesBox.setBounds (790, 112, 82, 30);
    targetBox.setBounds (880, 112, 82, 30);
    riserDisplay.setBounds (16, 152, 948, 184);

    for (int i = 0; i < (int) knobs.size(); ++i)
    {
        auto& knob = knobs[(size_t) i];
        // Columns are 79 px apart, so the twelfth caption runs from x 881 to 968.
        knob.caption.setBounds (12 + 79 * i, 344, 87, 18);
        knob.slider.setBounds (20 + 79 * i, 362, 71, 104);
    }

    keyboardComponent.setBounds (16, 482, 948, 184);
    // The 43 white keys from note 24 to note 96 fill the keyboard's width.
    keyboardComponent.setKeyWidth (948.0f / 43.0f);
}

void TolvaquenEditor::timerCallback()
{
    // The curve knob is dimmed while the drawn curve is in use.
    const auto drawn = processorRef.parameterState.getRawParameterValue (id::curveMode)->load() > 0.5f;
    auto& curve = knobs[curveKnob];
    curve.slider.setAlpha (drawn ? dimmedAlpha : 1.0f);
    curve.caption.setAlpha (drawn ? dimmedAlpha : 1.0f);

    // While the host sets the tempo, the tempo slider is disabled and dimmed.
    const auto host = processorRef.hostTempoActive.load();
    tempoSlider.setEnabled (! host);
    tempoSlider.setAlpha (host ? dimmedAlpha : 1.0f);
    statusLabel.setText (host ? "DAW gibt den Takt vor" : "ohne DAW", juce::dontSendNotification);

    auto glow = riserDisplay.getShownProgress();

    // Only a rising voice glows; "no voice" and "releasing" both put the glow out.
    if (! (glow >= 0.0f && glow < 2.0f))
        glow = -1.0f;

    // Only a changed glow repaints, and only a 400 × 400 region given in design coordinates.
    if (! juce::approximatelyEqual (glow, content.glow))
    {
        content.glow = glow;
        content.repaint (490, 90, 400, 400);
    }
}

void TolvaquenEditor::updateTargetControls()
{
    // Read from the parameter itself: during a click the row hears of the change before the
    // value tree's raw copy has been updated, so the raw value would still show the old mode.
    const auto& parameter = *processorRef.parameterState.getParameter (id::targetMode);
    // convertFrom0to1 gives the choice index; above 0.5 is the second choice, a fixed target note.
    const auto fixed = parameter.convertFrom0to1 (parameter.getValue()) > 0.5f;

    octavesBox.setEnabled (! fixed);
    octavesBox.setAlpha (fixed ? dimmedAlpha : 1.0f);
    targetBox.setEnabled (fixed);
    targetBox.setAlpha (fixed ? 1.0f : dimmedAlpha);
}

void TolvaquenEditor::setupSectionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredRight);
    content.addAndMakeVisible (label);
}

void TolvaquenEditor::setupComboBox (juce::ComboBox& box, std::unique_ptr<juce::ComboBoxParameterAttachment>& attachment,
                                     const juce::String& parameterId, const juce::String& tooltip)
{
    auto& parameter = *processorRef.parameterState.getParameter (parameterId);

    // Item IDs start at 1 because a JUCE ComboBox reserves 0 for no selection.
    box.addItemList (parameter.getAllValueStrings(), 1);
    box.setTooltip (tooltip);
    box.setJustificationType (juce::Justification::centred);
    content.addAndMakeVisible (box);

    // Passing the undo manager puts each change of the box into the undo history.
    attachment = std::make_unique<juce::ComboBoxParameterAttachment> (parameter, box, processorRef.parameterState.undoManager);
}

void TolvaquenEditor::setupKnob (Knob& knob, const juce::String& parameterId, const juce::String& caption,
                                 const juce::String& tooltip)
{
    auto& slider = knob.slider;
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 78, 18);
    slider.setTooltip (tooltip);
    // Angles run clockwise from twelve o'clock: 1.25π at lower left to 2.75π at lower right, a
    // 270° sweep with its gap at the bottom. The knob stops at both ends.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    content.addAndMakeVisible (slider);

    knob.caption.setText (caption, juce::dontSendNotification);
    knob.caption.setJustificationType (juce::Justification::centred);
    content.addAndMakeVisible (knob.caption);

    // The attachment is made last, once the slider is set up, and from then on the slider shows
    // the parameter's value.
    knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processorRef.parameterState,
                                                                                              parameterId, slider);
}
