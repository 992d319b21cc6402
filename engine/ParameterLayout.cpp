/*
 * Builds the processor's parameter layout and reads the parameters back into a RiserSettings
 * record. Helper factories give every parameter version 1 of its ID and a value-to-text function.
 * The length, octave and target choice lists are generated, so each index maps to a value by a
 * fixed rule that readRiserSettings must undo. The length index is the lengthTable row, the octave
 * index plus 1 is the octave count, and the target index plus 24 is the MIDI note.
 */
#include "LengthTable.h"
#include "ParameterIds.h"
#include "ParameterTexts.h"
#include "TolvaquenProcessor.h"

#include <cmath>

juce::String percentToText (float value, int)
{
    // Rounds to whole percent: 0.25 gives "25 %".
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

juce::String secondsToText (float value, int)
{
    // Below one second the text is whole milliseconds, otherwise seconds with two decimals: 0.4
    // gives "400 ms" and 1.5 gives "1.50 s".
    if (value < 1.0f)
        return juce::String (juce::roundToInt (value * 1000.0f)) + " ms";

    return juce::String (value, 2) + " s";
}

juce::String noteName (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using StringFromValue = std::function<juce::String (float, int)>;

juce::ParameterID idOf (const char* id)
{
    // Every parameter uses version hint 1.
    return { id, 1 };
}

std::unique_ptr<juce::AudioParameterChoice> makeChoice (const char* id, const juce::String& name,
                                                        const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (idOf (id), name, choices, defaultIndex);
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const juce::String& name,
                                                      juce::NormalisableRange<float> range, float defaultValue,
                                                      StringFromValue toText)
{
    return std::make_unique<juce::AudioParameterFloat> (idOf (id), name, range, defaultValue,
                                                        juce::AudioParameterFloatAttributes().withStringFromValueFunction (std::move (toText)));
}

std::unique_ptr<juce::AudioParameterFloat> makePercentParameter (const char* id, const juce::String& name, float defaultValue)
{
    return makeFloat (id, name, { 0.0f, 1.0f, 0.001f }, defaultValue, percentToText);
}

juce::NormalisableRange<float> rangeWithCentre (float start, float end, float step, float centre)
{
    juce::NormalisableRange<float> range { start, end, step };
    // Puts centre at the middle of the knob's travel; for cutoff, 1000 Hz sits halfway between 20
    // Hz and 20 kHz.
    range.setSkewForCentre (centre);
    return range;
}

juce::String utf8 (const char* text)
{
    // Reads the literal's bytes as UTF-8, so names with non-ASCII letters display correctly.
    return juce::String::fromUTF8 (text);
}

juce::StringArray lengthNames()
{
    juce::StringArray names;

    for (const auto& row : lengthTable)
        names.add (row.name);

    return names;
}

juce::StringArray octaveNames()
{
    juce::StringArray names;

    // Six entries; index 0 stands for one octave.
    for (int octaves = 1; octaves <= 6; ++octaves)
        names.add (juce::String (octaves) + " Okt");

    return names;
}

juce::StringArray targetNames()
{
    juce::StringArray names;

    // 85 entries for MIDI notes 24 to 108; the default index 60 is note 84.
    for (int note = 24; note <= 108; ++note)
        names.add (noteName (note));

    return names;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TolvaquenProcessor::createLayout()
{
    namespace id = ParameterIds;

    const auto tempoText = [] (float value, int) { return juce::String (value, 1) + " BPM"; };

    const auto cutoffText = [] (float value, int) {
        // 900 gives "900 Hz" and 2500 gives "2.5 kHz".
        if (value < 1000.0f)
            return juce::String (juce::roundToInt (value)) + " Hz";

        return juce::String (value / 1000.0f, 1) + " kHz";
    };

    const auto curveText = [] (float value, int) {
        const auto magnitude = std::abs (value);

        // Magnitudes below 0.05 show a fixed word. Otherwise the sign picks one of two prefixes
        // and the magnitude follows as a percent, so 0.3 reads as the first prefix followed by "30
        // %".
        if (magnitude < 0.05f)
            return juce::String ("Gerade");

        return juce::String::fromUTF8 (value > 0.0f ? "Spät " : "Früh ")
               + juce::String (juce::roundToInt (magnitude * 100.0f)) + " %";
    };

    const auto gainText = [] (float value, int) { return juce::String (value, 1) + " dB"; };

    Layout layout;

    // The default length index 16 is the one-bar row, and the default octave index 1 means two
    // octaves.
    layout.add (makeChoice (id::noise, utf8 ("Rauschen"),
                            { utf8 ("Weiß"), "Rosa", "Braun", "Blau", "Violett", "Grau", "Samt" }, 0),
                makeChoice (id::play, "Spiel", { "Halten", "Einmalig" }, 1),
                makeChoice (id::filter, "Filter", { "Tiefpass", "Bandpass", "Hochpass" }, 0),
                makeChoice (id::length, utf8 ("Länge"), lengthNames(), 16),
                makeFloat (id::tempo, "Tempo ohne DAW", { 40.0f, 240.0f, 0.1f }, 120.0f, tempoText),
                makeChoice (id::targetMode, "Ziel", { "Oktaven", "Zielton" }, 0),
                makeChoice (id::direction, "Richtung", { "Hoch", "Runter", utf8 ("Hoch & zurück") }, 0),
                makeChoice (id::octaves, "Oktaven", octaveNames(), 1),
                makeChoice (id::target, "Zielton", targetNames(), 60),
                makePercentParameter (id::tone, "Ton", 0.55f),
                makePercentParameter (id::rough, "Rauheit", 0.3f),
                makeFloat (id::cutoff, "Cutoff", rangeWithCentre (20.0f, 20000.0f, 1.0f, 1000.0f), 900.0f, cutoffText),
                makePercentParameter (id::resonance, "Resonanz", 0.25f),
                makeFloat (id::tracking, "Mitlauf", { 0.0f, 2.0f, 0.001f }, 1.0f, percentToText),
                makeFloat (id::curve, "Kurve", { -1.0f, 1.0f, 0.001f }, 0.3f, curveText),
                makeChoice (id::curveMode, "Kurvenart", { "Regler", "Gezeichnet" }, 0),
                makePercentParameter (id::swell, "Anschwellen", 0.7f),
                makePercentParameter (id::swirl, "Wirbel", 0.2f),
                makePercentParameter (id::width, "Breite", 0.6f),
                makeFloat (id::release, "Ausklang", rangeWithCentre (0.01f, 6.0f, 0.001f, 0.5f), 0.4f, secondsToText),
                makePercentParameter (id::hall, "Hall", 0.3f),
                makeFloat (id::gain, utf8 ("Lautstärke"), { -24.0f, 6.0f, 0.1f }, 0.0f, gainText));

    return layout;
}

RiserSettings TolvaquenProcessor::readRiserSettings() const
{
    namespace id = ParameterIds;

    const auto index = [this] (const char* parameterId, int maximum) {
        // Truncates toward zero, then clamps into 0..maximum: -0.7 and 0.9 both give 0, and 7.2
        // with maximum 6 gives 6.
        const auto value = (int) rawValue (parameterId);
        return value < 0 ? 0 : std::min (value, maximum);
    };

    RiserSettings s;
    s.noise = index (id::noise, 6);
    s.filter = index (id::filter, 2);
    // Two-choice parameters are split at 0.5.
    s.play = rawValue (id::play) > 0.5f ? 1 : 0;
    s.targetMode = rawValue (id::targetMode) > 0.5f;
    s.direction = index (id::direction, 2);
    // Octaves and target are rounded but not clamped, then shifted by the same offsets their name
    // lists start from.
    s.octaves = juce::roundToInt (rawValue (id::octaves)) + 1;
    s.targetNote = juce::roundToInt (rawValue (id::target)) + 24;
    s.tone = rawValue (id::tone);
    s.rough = rawValue (id::rough);
    s.cutoff = rawValue (id::cutoff);
    s.resonance = rawValue (id::resonance);
    s.tracking = rawValue (id::tracking);
    s.curve = rawValue (id::curve);
    s.curveMode = rawValue (id::curveMode) > 0.5f;
    s.swell = rawValue (id::swell);
    s.swirl = rawValue (id::swirl);
    s.width = rawValue (id::width);
    s.release = rawValue (id::release);
    return s;
}
