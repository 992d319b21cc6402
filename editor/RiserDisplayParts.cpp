/*
 * Builds the riser display's texts in German with decimal commas, the positions of its beat-grid
 * lines, its preset curves and its right-click menu. These are free functions whose results come
 * only from their arguments and from the shared lengthTable and noteName. The display and the
 * editing code call them when painting and when the user picks a preset.
 */
#include "RiserDisplayParts.h"

#include "engine/LengthTable.h"
#include "engine/ParameterTexts.h"

#include <cmath>

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// German number format: 2.5 reads "2,5".
juce::String withDecimalComma (const juce::String& text)
{
    return text.replaceCharacter ('.', ',');
}
} // namespace

juce::String formatDuration (double seconds)
{
    // The test against one second comes before the rounding: 0.9996 s reads "1000 ms".
    if (seconds < 1.0)
        return juce::String (juce::roundToInt (seconds * 1000.0)) + " ms";

    return withDecimalComma (juce::String (seconds, 2)) + " s";
}

juce::String displayNoteName (float note)
{
    const auto number = juce::roundToInt (note);

    // Notes outside the MIDI range have no name.
    if (number < 0 || number > 127)
        return {};

    return noteName (number);
}

juce::String intervalHeaderText (float startNote, float targetNote, bool upAndBack, bool fixedTarget)
{
    const auto arrow = utf8 ("  →  ");
    // Example: 48 to 72, not fixed, reads "C3 → C5 (+2 Okt)"; with a fixed target it reads "+24
    // HT".
    auto text = displayNoteName (startNote) + arrow + displayNoteName (targetNote);

    if (upAndBack)
        text << arrow << displayNoteName (startNote);

    const auto semitones = juce::roundToInt (targetNote - startNote);
    const auto magnitude = std::abs (semitones);

    // A falling interval gets the Unicode minus sign. The magnitude is printed, so -7 reads "−7
    // HT". Because -24 % 12 is 0, whole falling octaves still read in octaves.
    text << "   (" << (semitones < 0 ? utf8 ("−") : juce::String ("+"));

    if (fixedTarget || semitones % 12 != 0)
        text << magnitude << " HT)";
    else
        text << magnitude / 12 << " Okt)";

    return text;
}

juce::String lengthHeaderText (float lengthValue, double lengthSeconds, float bpm, bool hostTempo)
{
    // The parameter value is rounded and clamped so that it always names an entry of the table.
    const auto index = juce::jlimit (0, (int) lengthTable.size() - 1, juce::roundToInt (lengthValue));

    return juce::String (lengthTable[(size_t) index].name) + " = " + formatDuration (lengthSeconds)
           + utf8 ("  ·  ") + withDecimalComma (juce::String ((double) bpm, 1)) + " BPM"
           + (hostTempo ? " aus der DAW" : " (eigenes Tempo)");
}

juce::Array<GridLine> computeBeatGrid (double beats, double beatsPerBar)
{
    juce::Array<GridLine> lines;
    // Every beat up to 24 beats, else every bar. The !(step > 0) form also catches a NaN bar
    // length.
    const auto step = beats > 24.0 ? beatsPerBar : 1.0;

    if (! (step > 0.0) || beats / step > 64.0)
        return lines;

    // Lines start one step in and stop short of the end, so neither edge gets one. The 0.000001
    // offsets absorb rounding: a b of 3.9999995 with four beats a bar still counts as a bar start.
    // Example: 8 beats in 4/4 give shares 0.125..0.875 with a bar start at 0.5.
    for (auto b = step; b < beats - 0.000001; b += step)
        lines.add ({ b / beats, std::fmod (b + 0.000001, beatsPerBar) < 0.001 });

    return lines;
}

// Each entry is a point's time share, its interval share and the bend of the segment that starts
// there; the last bend is never used by a segment. The longest list has eight points. Steps use
// points 0.001 apart for near-vertical jumps, and presets 6 and 7 fall back between rises.
DrawnCurve presetCurve (int preset, float curveKnob)
{
    struct Point
    {
        float x, y, bend;
    };

    const auto points = [&]() -> std::vector<Point> {
        switch (preset)
        {
            case 1:
                return { { 0.0f, 0.0f, curveKnob * 2.0f / 3.0f }, { 1.0f, 1.0f, 0.0f } };
            case 2:
                return { { 0.0f, 0.0f, 0.6f }, { 1.0f, 1.0f, 0.0f } };
            case 3:
                return { { 0.0f, 0.0f, -0.6f }, { 1.0f, 1.0f, 0.0f } };
            case 4:
                return { { 0.0f, 0.0f, 0.55f }, { 0.5f, 0.5f, -0.55f }, { 1.0f, 1.0f, 0.0f } };
            case 5:
                return {
                    { 0.0f, 0.0f, 0.0f },
                    { 0.249f, 0.0f, 0.0f },
                    { 0.25f, 1.0f / 3.0f, 0.0f },
                    { 0.499f, 1.0f / 3.0f, 0.0f },
                    { 0.5f, 2.0f / 3.0f, 0.0f },
                    { 0.749f, 2.0f / 3.0f, 0.0f },
                    { 0.75f, 1.0f, 0.0f },
                    { 1.0f, 1.0f, 0.0f },
                };
            case 6:
                return {
                    { 0.0f, 0.0f, -0.3f },
                    { 0.3f, 0.5f, 0.3f },
                    { 0.45f, 0.3f, -0.3f },
                    { 0.7f, 0.8f, 0.3f },
                    { 0.82f, 0.65f, -0.3f },
                    { 1.0f, 1.0f, 0.0f },
                };
            case 7:
                return {
                    { 0.0f, 0.0f, 0.3f },
                    { 0.22f, 0.32f, 0.0f },
                    { 0.23f, 0.12f, 0.3f },
                    { 0.47f, 0.6f, 0.0f },
                    { 0.48f, 0.4f, 0.3f },
                    { 0.72f, 0.85f, 0.0f },
                    { 0.73f, 0.65f, 0.3f },
                    { 1.0f, 1.0f, 0.0f },
                };
            default:
                return { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
        }
    }();

    DrawnCurve curve;
    curve.count = (int) points.size();

    for (size_t i = 0; i < points.size(); ++i)
    {
        curve.x[i] = points[i].x;
        curve.y[i] = points[i].y;
        curve.bend[i] = points[i].bend;
    }

    return curve;
}

juce::PopupMenu createPresetMenu (bool drawMode)
{
    // Item IDs start at 1 because a dismissed JUCE popup menu answers 0.
    juce::PopupMenu menu;
    menu.addSectionHeader ("Kurve zeichnen");
    menu.addItem (1, "Gerade");
    menu.addItem (2, utf8 ("Aus dem Kurven-Regler übernehmen"));
    menu.addItem (3, "Langsamer Start");
    menu.addItem (4, "Schneller Start");
    menu.addItem (5, "S-Kurve");
    menu.addItem (6, "Treppe (4 Stufen)");
    menu.addItem (7, "Welle");
    menu.addItem (8, utf8 ("Sägezahn"));
    menu.addSeparator();
    menu.addItem (9, utf8 ("Zurück zum Kurven-Regler"), drawMode);
    return menu;
}
