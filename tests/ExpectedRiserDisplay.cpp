/*
 * Builds the sequence of drawing calls a paint of the riser display should make, so a test can
 * compare it against what the editor records. Plot maps notes to heights in a padded note range
 * and curve positions to widths. fold mirrors time for up-and-back rises, so the second half of
 * the plot retraces the first. expectedRiserDisplay takes one snapshot of the processor's
 * settings, drawn curve, length and tempo, then draws each layer in a fixed order, because the
 * recorded calls are compared in sequence. plottedSwirlCycles sums the swirl phase with the same
 * steps and rate as the ribbon loop, so its 90-cycle limit agrees with what the ribbon shows.
 */
#include "ExpectedRiserDisplay.h"

#include "editor/JuceCompat.h"
#include "editor/RiserDisplayParts.h"
#include "engine/LengthTable.h"
#include "engine/ParameterIds.h"
#include "engine/TolvaquenProcessor.h"

#include <array>
#include <cmath>

namespace
{
const juce::Colour panelFill { 0xff061430 };
const juce::Colour panelLine { 0xff1d3b66 };
const juce::Colour noteText { 0xffa9bbd6 };
const juce::Colour gold { 0xffffcf3f };
const juce::Colour ribbonStart { 0xff2aa7ff };
const juce::Colour ribbonEnd { 0xff8fe0ff };
const juce::Colour lengthText { 0xffcfe3ff };
const juce::Colour white { 0xffffffff };

// The number of sampling intervals across the plot, giving 401 points. Point 200 is the turn and
// point 400 the end; the dots and the playhead use those indices directly, so they must change
// with this constant.
constexpr int steps = 400;

juce::Font segoe (const char* style, float height)
{
    return juce::Font (juce::FontOptions ("Segoe UI", style, height));
}

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The plot rectangle and its note range, and the mapping of notes and curve points onto it.
struct Plot
{
    // The plot area keeps 52 px on the left, 20 on the right, 40 on top and 26 below, so 600 x 300
    // gives x 52, y 40, 528 x 234. The note range spans at least 12 semitones and is then padded
    // by 2 on each side. For start 60 and target 64 it grows by 4 each way to 56..68, then becomes
    // 54..70.
    Plot (const ShownRise& rise, float w, float h) :
        shown (rise),
        area (52.0f, 40.0f, w - 52.0f - 20.0f, h - 40.0f - 26.0f)
    {
        low = std::min (shown.target, shown.startNote);
        high = std::max (shown.target, shown.startNote);

        // Equal start and target notes give a span of 0, which grows to 12 here, so yOf never
        // divides by zero.
        if (high - low < 12.0f)
        {
            const auto grow = (12.0f - (high - low)) * 0.5f;
            low -= grow;
            high += grow;
        }

        low -= 2.0f;
        high += 2.0f;
    }

    float bottom() const { return area.getY() + area.getHeight(); }
    // Maps low to the bottom edge and high to the top edge. With 54..70, y 40 and height 234, note
    // 62 lands at 274 - 8/16 * 234 = 157.
    float yOf (float note) const { return bottom() - (note - low) / (high - low) * area.getHeight(); }
    // A curve value of 0 is the start note and 1 is the target. Values outside 0..1 extrapolate
    // past either note.
    float noteAt (float v) const { return shown.startNote + (shown.target - shown.startNote) * v; }

    juce::Point<float> curvePoint (float t, float v) const
    {
        // An up-and-back curve is drawn over the first half of the width only, because the second
        // half mirrors it.
        return { area.getX() + (shown.upAndBack ? t / 2.0f : t) * area.getWidth(), yOf (noteAt (v)) };
    }

    const ShownRise& shown;
    juce::Rectangle<float> area;
    float low = 0.0f;
    float high = 0.0f;
};

// A triangle wave for up-and-back rises: 0.25 and 0.75 both map to 0.5, and 0.5 maps to 1, the top
// of the rise.
template <typename T>
T fold (T t, bool upAndBack)
{
    if (! upAndBack)
        return t;

    return t < T (0.5) ? T (2) * t : T (2) * (T (1) - t);
}

// Dots, handles and the playhead are all drawn in a box of this side centred on their point.
juce::Rectangle<float> square (float side, juce::Point<float> centre)
{
    return { centre.x - side / 2.0f, centre.y - side / 2.0f, side, side };
}

// beats is the plotted time in quarter notes, and bar is a bar's length in quarters (6/8 gives 3).
// Lines are drawn every beat, or every bar above 24 beats, and not at all above 64 lines. For
// example, 120 BPM over 8 s gives 16 beats and 15 lines.
void paintGrid (juce::Graphics& g, const Plot& plot, double total, double bpm, int numerator, int denominator)
{
    const auto beats = bpm * total / 60.0;
    const auto bar = numerator * 4.0 / denominator;
    const auto step = beats > 24.0 ? bar : 1.0;

    if (beats / step > 64.0)
        return;

    // Starting at step and stopping just short of beats leaves both plot edges without a line.
    for (auto b = step; b < beats - 0.000001; b += step)
    {
        const auto x = plot.area.getX() + plot.area.getWidth() * (float) (b / beats);
        // The 1e-6 nudge lets a bar start that accumulated to just under a multiple of bar, such
        // as 3.9999999 for 4, still count as a bar line at the brighter alpha.
        g.setColour (white.withAlpha (std::fmod (b + 0.000001, bar) < 0.001 ? 0.12f : 0.05f));
        g.fillRect (juce::Rectangle<float> (x, plot.area.getY(), 1.0f, plot.area.getHeight()));
    }
}

// Draws the bend handles first, one at the middle of each segment, then the point handles on top
// of them. A handle is active when the hover or the drag matches HandleHit {2, i} for bends or {1,
// i} for points.
void paintHandles (juce::Graphics& g, const Plot& plot, const DrawnCurve& curve, const ShownRise& shown)
{
    for (int i = 0; i + 1 < curve.count; ++i)
    {
        const auto a = (size_t) i;
        const auto rise = curve.y[a + 1] - curve.y[a];

        // Flat segments have no bend handle. The negated comparison also skips a NaN rise.
        if (! (std::abs (rise) > 0.01f))
            continue;

        // The bend handle sits at the segment's mid time and at the height bendShape gives at 0.5
        // for that segment's bend.
        const auto position = plot.curvePoint ((curve.x[a] + curve.x[a + 1]) / 2.0f, curve.y[a] + rise * bendShape (0.5f, curve.bend[a]));
        const auto active = shown.hover == HandleHit { 2, i } || shown.drag == HandleHit { 2, i };
        g.setColour (gold.withAlpha (active ? 0.95f : 0.55f));
        g.drawEllipse (square (active ? 11.0f : 8.0f, position), 1.5f);
    }

    for (int i = 0; i < curve.count; ++i)
    {
        const auto a = (size_t) i;
        const auto centre = plot.curvePoint (curve.x[a], curve.y[a]);
        const auto active = shown.hover == HandleHit { 1, i } || shown.drag == HandleHit { 1, i };
        const auto d = active ? 15.0f : 11.0f;

        g.setColour (panelFill);
        g.fillEllipse (square (d, centre));
        g.setColour (gold);
        g.drawEllipse (square (d, centre), 2.0f);
        g.setColour (white);
        g.fillEllipse (square (0.4f * d, centre));
    }
}

juce::String intervalText (const ShownRise& shown, bool fixedTarget)
{
    // n is the interval rounded to whole semitones. For example, 48 to 72 gives +24, shown as 2
    // octaves, while 48 to 55 gives +7 semitones. A fixed target always shows semitones.
    const auto n = juce::roundToInt (shown.target - shown.startNote);
    auto text = displayNoteName (shown.startNote) + utf8 ("  →  ") + displayNoteName (shown.target);

    if (shown.upAndBack)
        text += utf8 ("  →  ") + displayNoteName (shown.startNote);

    text += "   (" + (n < 0 ? utf8 ("−") : juce::String ("+"));

    // In C++ -12 % 12 is 0, so falling whole octaves also take the octave form, and the sign comes
    // from the branch above.
    if (fixedTarget || n % 12 != 0)
        text += juce::String (std::abs (n)) + " HT)";
    else
        text += juce::String (std::abs (n) / 12) + " Okt)";

    return text;
}
} // namespace

// A left Riemann sum over 400 steps of the swirl rate, 1.5 * 2^(4.5p) cycles per second. The rate
// climbs from 1.5 at p = 0 to about 34 at p = 1.
double plottedSwirlCycles (double plottedSeconds, bool upAndBack)
{
    const auto dt = plottedSeconds / steps;
    auto cycles = 0.0;

    for (int j = 0; j < steps; ++j)
        cycles += 1.5 * std::pow (2.0, 4.5 * fold ((double) j / steps, upAndBack)) * dt;

    return cycles;
}

// Builds what is shown when no voice sounds, with progress left at its default of -1, so no
// playhead is drawn. Without a fixed target, the target is the rounded start note moved by whole
// octaves. Direction 1 goes down and every other direction goes up. For example, 59.6 with 2
// octaves up gives 84.
ShownRise idleRise (const TolvaquenProcessor& processor, float lastStartNote)
{
    const auto s = processor.readRiserSettings();

    ShownRise shown;
    shown.startNote = lastStartNote;
    shown.target = s.targetMode ? (float) s.targetNote
                                : (float) (juce::roundToInt (lastStartNote) + (s.direction == 1 ? -12 : 12) * s.octaves);
    shown.upAndBack = s.direction == 2;
    return shown;
}

// All processor values are read inside the drawing lambda, and the layers follow the order in
// which the display paints them.
Drawing expectedRiserDisplay (const TolvaquenProcessor& processor, const ShownRise& shown, int width, int height)
{
    return recordDrawing ({ 0, 0, width, height }, [&] (juce::Graphics& g) {
        const auto w = (float) width;
        const auto h = (float) height;

        // Panel.
        g.setColour (panelFill.withAlpha (0.62f));
        g.fillRoundedRectangle ({ 0.0f, 0.0f, w, h }, 12.0f);
        g.setColour (panelLine);
        g.drawRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (0.5f), 12.0f, 1.0f);

        // Snapshot.
        auto s = processor.readRiserSettings();
        // The copied settings get the processor's current drawn curve, which evaluateCurve reads
        // below.
        s.drawnCurve = processor.getDrawnCurve();
        const auto lengthSeconds = processor.getRiserLengthSeconds();
        const auto bpm = processor.displayBpm.load();
        const Plot plot (shown, w, h);
        const auto& area = plot.area;

        // Octave lines.
        g.setFont (segoe ("Regular", 11.0f));

        // Only multiples of 12 inside the note range get a line and a label. For 54..70, only 60
        // does.
        for (auto n = (int) std::ceil (plot.low); n <= (int) plot.high; ++n)
        {
            if (n % 12 != 0)
                continue;

            g.setColour (panelLine.withAlpha (0.9f));
            g.fillRect (juce::Rectangle<float> (area.getX(), plot.yOf ((float) n), area.getWidth(), 1.0f));
            g.setColour (noteText);
            g.drawText (displayNoteName ((float) n), juce::Rectangle<float> (6.0f, plot.yOf ((float) n) - 8.0f, 40.0f, 16.0f),
                        juce::Justification::centredRight, true);
        }

        // Beat grid over the plotted time.
        const auto total = shown.upAndBack ? 2.0 * lengthSeconds : lengthSeconds;
        // An up-and-back plot covers the rise and the return, each lengthSeconds long.
        paintGrid (g, plot, total, bpm, processor.timeSigNumerator.load(), processor.timeSigDenominator.load());

        // The turn of an up-and-back riser.
        const auto midX = area.getX() + area.getWidth() * 0.5f;

        if (shown.upAndBack)
        {
            g.setColour (gold.withAlpha (0.5f));

            // The turn is a dashed line, 4 px on and 4 px off, at the middle of the plot.
            for (auto y = area.getY(); y < plot.bottom(); y += 8.0f)
                g.fillRect (juce::Rectangle<float> (midX, y, 1.0f, 4.0f));

            g.setFont (segoe ("Bold", 11.0f));
            g.setColour (gold);
            g.drawText (s.play == 0 ? "Loslassen" : "Wende", juce::Rectangle<float> (midX - 60.0f, plot.bottom() + 5.0f, 120.0f, 14.0f),
                        juce::Justification::centred, true);
        }

        // The rise sampled at 401 points, with the ribbon's thickness from swell and swirl.
        const auto dt = total / steps;
        // The swirl ripple is drawn only when the plot would show fewer than 90 cycles. Otherwise
        // the thickness follows the swell alone.
        const auto withSwirl = plottedSwirlCycles (total, shown.upAndBack) < 90.0;
        std::array<juce::Point<float>, steps + 1> points;
        std::array<float, steps + 1> thickness {};
        auto phase = 0.0;

        for (size_t i = 0; i <= steps; ++i)
        {
            const auto t = (float) i / (float) steps;
            const auto p = fold (t, shown.upAndBack);
            // t runs across the full width, while p is the folded curve position whose note sets
            // the height.
            points[i] = { area.getX() + t * area.getWidth(), plot.yOf (plot.noteAt (evaluateCurve (p, s))) };

            // Blends a constant 1 at swell 0 into p^1.6 at swell 1. With swell 0.5 and p 0.5 this
            // gives 0.5 * 0.33 + 0.5, about 0.665.
            const auto swell = std::pow (p, 1.6f) * s.swell + (1.0f - s.swell);
            auto factor = swell;

            if (withSwirl)
            {
                // 1 - cos runs from 0 to 2, so the ribbon narrows by up to the swirl amount at
                // each half cycle. The phase advances after it is used, so point 0 keeps its full
                // swell.
                factor = (float) ((1.0 - (1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * phase)) * s.swirl * 0.5) * swell);
                phase += 1.5 * std::pow (2.0, 4.5 * p) * dt;
            }

            // A factor of 0..1 gives a thickness of 2 to 20 px.
            thickness[i] = 18.0f * factor + 2.0f;
        }

        juce::Path ribbon;
        // The outline runs along the upper edge from left to right, then back along the lower
        // edge, and is then closed.
        ribbon.startNewSubPath (points[0].x, points[0].y - thickness[0] / 2.0f);

        for (size_t i = 1; i <= steps; ++i)
            ribbon.lineTo (points[i].x, points[i].y - thickness[i] / 2.0f);

        for (int i = steps; i >= 0; --i)
            ribbon.lineTo (points[(size_t) i].x, points[(size_t) i].y + thickness[(size_t) i] / 2.0f);

        ribbon.closeSubPath();

        // For up-and-back rises the gradient ends at the turn, and a further stop in the start
        // colour is added at proportion 1.
        const auto gw = shown.upAndBack ? area.getWidth() / 2.0f : area.getWidth();
        juce::ColourGradient gradient (ribbonStart.withAlpha (0.25f), area.getX(), 0.0f, ribbonEnd.withAlpha (0.85f), area.getX() + gw, 0.0f, false);

        if (shown.upAndBack)
            gradient.addColour (1.0, ribbonStart.withAlpha (0.25f));

        g.setGradientFill (gradient);
        g.fillPath (ribbon);

        // Centre line.
        juce::Path centre;
        centre.startNewSubPath (points[0]);

        for (size_t i = 1; i <= steps; ++i)
            centre.lineTo (points[i]);

        g.setColour (white.withAlpha (0.85f));
        g.strokePath (centre, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // Start, top (or turn) and end.
        g.setColour (gold);
        g.fillEllipse (square (7.0f, points[0]));
        // The middle dot marks the turn for up-and-back rises. Otherwise it repeats the end point,
        // which stays as a separate call in the sequence.
        g.fillEllipse (square (7.0f, points[shown.upAndBack ? 200 : 400]));
        g.fillEllipse (square (7.0f, points[400]));

        const auto interval = std::abs (shown.target - shown.startNote);

        // Handles appear only in curve mode with at least half a semitone between the notes, which
        // matches the footer's first hint.
        if (s.curveMode && interval >= 0.5f)
            paintHandles (g, plot, s.drawnCurve, shown);

        // Playhead.
        if (shown.progress >= 0.0f)
        {
            // A progress of 2 or more means releasing: the position is progress minus 2, drawn at
            // half alpha.
            const auto releasing = shown.progress >= 2.0f;
            const auto p = juce::jlimit (0.0f, 1.0f, releasing ? shown.progress - 2.0f : shown.progress);
            const auto alpha = releasing ? 0.5f : 1.0f;
            // On the way back or while releasing, an up-and-back index runs from the end towards
            // the turn. For example, returning at p 0.5 gives (1 - 0.25) * 400 = 300.
            const auto k = ! shown.upAndBack ? juce::roundToInt (p * 400.0f)
                                             : juce::roundToInt ((releasing || shown.returning ? 1.0f - p / 2.0f : p / 2.0f) * 400.0f);
            const auto c = points[(size_t) k];
            // The playhead grows from 12 to 22 px in radius. The glow ellipse's diameter of 4.4r
            // matches the gradient's 2.2r radius.
            const auto r = 10.0f * p + 12.0f;

            juce::ColourGradient glow (white.withAlpha (alpha), c.x, c.y, ribbonEnd.withAlpha (0.0f), c.x + 2.2f * r, c.y, true);
            glow.addColour (0.3, ribbonEnd.withAlpha (0.8f * alpha));
            g.setGradientFill (glow);
            g.fillEllipse (square (4.4f * r, c));
            g.setColour (white.withAlpha (alpha));
            g.fillEllipse (square (0.7f * r, c));
        }

        // Header.
        g.setColour (white);
        g.setFont (segoe ("Bold", 15.0f));
        g.drawText (intervalText (shown, s.targetMode), juce::Rectangle<float> (16.0f, 8.0f, w / 2.0f - 116.0f, 20.0f),
                    juce::Justification::centredLeft, true);

        // The length parameter is rounded and clamped to 0..20 before it indexes lengthTable.
        const auto row = juce::jlimit (0, 20, juce::roundToInt (processor.parameterState.getRawParameterValue (ParameterIds::length)->load()));
        // One decimal with a comma separator, so 120 BPM reads "120,0".
        const auto tempo = juce::String ((double) bpm, 1).replaceCharacter ('.', ',');
        g.setColour (lengthText);
        g.setFont (segoe ("Regular", 12.5f));
        g.drawText (juce::String (lengthTable[(size_t) row].name) + " = " + formatDuration (lengthSeconds) + utf8 ("  ·  ") + tempo + " BPM"
                        + (processor.hostTempoActive.load() ? " aus der DAW" : " (eigenes Tempo)"),
                    juce::Rectangle<float> (w / 2.0f + 104.0f, 8.0f, w / 2.0f - 120.0f, 20.0f), juce::Justification::centredRight, true);

        // Footer.
        const auto footerY = plot.bottom() + 5.0f;
        g.setFont (segoe ("Regular", 11.0f));
        g.setColour (noteText);
        g.drawText ("0", juce::Rectangle<float> (area.getX() - 10.0f, footerY, 20.0f, 14.0f), juce::Justification::centred, true);

        const auto hint = interval < 0.5f ? utf8 ("Start- und Zielton sind gleich – nichts zu zeichnen")
                          : s.curveMode   ? utf8 ("Doppelklick: Punkt setzen/löschen · Ziehen: verschieben · Mitte ziehen: biegen · Rechtsklick: Vorlagen")
                                          : utf8 ("Doppelklick: Kurve selbst zeichnen · Rechtsklick: Vorlagen");
        g.setColour (noteText.withAlpha (0.85f));
        // For up-and-back rises the hint ends at midX - 62, just before the turn label that starts
        // at midX - 60 on the same row.
        g.drawText (hint, juce::Rectangle<float> (area.getX() + 18.0f, footerY, shown.upAndBack ? area.getWidth() / 2.0f - 80.0f : area.getWidth() - 120.0f, 14.0f),
                    juce::Justification::centredLeft, true);
        g.drawText ((shown.upAndBack ? utf8 ("2 × ") : juce::String()) + formatDuration (lengthSeconds),
                    juce::Rectangle<float> (area.getX() + area.getWidth() - 70.0f, footerY, 80.0f, 14.0f), juce::Justification::centredRight, true);
    });
}
