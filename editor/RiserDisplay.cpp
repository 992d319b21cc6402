/*
 * Draws the riser's pitch path over time: a ribbon from start note to target with octave lines, a
 * beat grid, a turn mark for up-and-back, drawn-curve handles, a playhead, a header and a footer,
 * with buttons for the curve mode on top. A 33 ms timer copies the processor's display values into
 * the shown fields through syncFromProcessor and repaints only while a voice sounds or when a
 * signature of the drawn settings changes. Painting reads the shown fields and the processor's
 * settings, and getPlotArea, noteToY, curveToScreen and screenToCurve share one mapping between
 * notes, time and pixels.
 */
#include "RiserDisplay.h"

#include "Palette.h"
#include "RiserDisplayParts.h"
#include "engine/ParameterIds.h"
#include "engine/TolvaquenProcessor.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// One tooltip per curveMode choice, matched by index in ChoiceButtons; the second lists the
// drawing gestures.
juce::StringArray modeTooltips()
{
    return { juce::String::fromUTF8 ("Verlauf aus dem Kurven-Regler (früh steil oder erst zum Schluss)"),
             juce::String::fromUTF8 ("Selbst gezeichneter Verlauf: Doppelklick setzt einen Punkt, Ziehen verschiebt ihn, "
                                     "Ziehen an der Mitte eines Abschnitts biegt ihn, Doppelklick auf einen Punkt löscht ihn, "
                                     "Rechtsklick öffnet Vorlagen. Mit Umschalt rastet der Punkt auf Halbtönen ein.") };
}

// Toward zero into 32 bits; a value beyond the range (a host's absurd tempo) saturates and one
// that is not a number counts as 0, since the conversion itself would be undefined for them.
std::uint32_t truncated (double value)
{
    // Examples: 3e9 clamps to the int32 maximum; -5.7 truncates to -5 and wraps to 4294967291, so
    // negative values stay distinct from positive ones.
    if (std::isnan (value))
        return 0;

    const auto limited = juce::jlimit ((double) std::numeric_limits<std::int32_t>::min(),
                                       (double) std::numeric_limits<std::int32_t>::max(),
                                       value);
    return (std::uint32_t) (std::int32_t) limited;
}
} // namespace

RiserDisplay::RiserDisplay (TolvaquenProcessor& processorToShow) :
    processor (processorToShow),
    modeButtons (*processorToShow.parameterState.getParameter (ParameterIds::curveMode), modeTooltips())
{
    addAndMakeVisible (modeButtons);
    // A mode change repaints at once instead of waiting for the next tick.
    modeButtons.onChange = [this] (int) { repaint(); };
    startTimer (33);
}

RiserDisplay::~RiserDisplay() = default;

void RiserDisplay::resized()
{
    // A 192 x 22 row centred at the top, between the header texts.
    modeButtons.setBounds (getWidth() / 2 - 96, 7, 192, 22);
}

//==============================================================================
void RiserDisplay::timerCallback()
{
    // Synced first, so the signature is built from the fresh target and up-and-back state.
    syncFromProcessor();

    const auto signature = computeSignature (processor.readRiserSettings());

    // While a voice sounds the playhead moves on every tick; otherwise only a change is drawn.
    if (shownProgress < 0.0f && juce::approximatelyEqual (lastProgress, shownProgress) && signature == lastSignature)
        return;

    // Storing the progress makes the tick right after a voice ends repaint once more, because the
    // previous progress was still non-negative, which clears the playhead.
    lastProgress = shownProgress;
    lastSignature = signature;
    repaint();
}

void RiserDisplay::syncFromProcessor()
{
    // A negative progress is read as nothing sounding.
    const auto progress = processor.displayProgress.load();

    // While a voice sounds, its own start, target and turn state are shown.
    if (progress >= 0.0f)
    {
        shownStartNote = processor.displayNote.load();
        shownTarget = processor.displayTarget.load();
        shownUpAndBack = processor.displayUpAndBack.load();
        shownReturning = processor.displayReturning.load();
    }
    else
    {
        // Nothing sounds: show what the current settings would play from the last start note.
        const auto s = processor.readRiserSettings();
        // Direction 1 steps down, every other direction up: with two octaves, direction 1 and a
        // start of 60 the target is 36; shownStartNote keeps the last voice's start.
        const auto octaveStep = (s.direction == 1 ? -12 : 12) * s.octaves;

        shownTarget = s.targetMode ? (float) s.targetNote : (float) (juce::roundToInt (shownStartNote) + octaveStep);
        shownUpAndBack = s.direction == 2;
        shownReturning = false;
    }

    // Stored last, after the note fields it gates.
    shownProgress = progress;
}

// A weighted sum of everything the picture depends on apart from the playhead; fractions are
// scaled by 1000 and the tempo by 10 before truncation, so a change of 0.001 or 0.1 BPM alters it.
// A swirl of 0.25 adds 7 x 250 = 1750.
int RiserDisplay::computeSignature (const RiserSettings& s) const
{
    // Unsigned arithmetic wraps around where the signed sum would overflow.
    auto sum = 131u * truncated (shownTarget);
    sum += s.curveMode ? 15485863u : 0u;
    sum += shownUpAndBack ? 7919u : 0u;
    sum += 104729u * (std::uint32_t) processor.curveVersion.load();
    sum += 4001u * (std::uint32_t) s.play;
    sum += 3u * truncated (10.0f * processor.displayBpm.load());
    sum += 7u * truncated (1000.0f * s.swirl);
    sum += 17u * truncated (1000.0f * s.swell);
    sum += 31u * truncated (1000.0f * s.curve);
    sum += truncated (1000.0 * processor.getRiserLengthSeconds());
    // Only ever compared for equality with the previous signature.
    return (int) sum;
}

//==============================================================================
PlotArea RiserDisplay::getPlotArea() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    PlotArea plot;
    // Margins of 52 px left for note names, 40 px top for the header and buttons, 20 px right and
    // 26 px bottom for the footer; at 184 px height the plot is 118 px tall.
    plot.area = { 52.0f, 40.0f, w - 52.0f - 20.0f, h - 40.0f - 26.0f };
    plot.lowNote = juce::jmin (shownTarget, shownStartNote);
    plot.highNote = juce::jmax (shownTarget, shownStartNote);

    // At least an octave, centred on the interval, and a margin of a whole tone on both sides.
    if (plot.highNote - plot.lowNote < 12.0f)
    {
        // Start 60 and target 64 span 4, so each side grows by 4 to 56..68, and the whole-tone
        // margins then make it 54..70.
        const auto grow = (12.0f - (plot.highNote - plot.lowNote)) * 0.5f;
        plot.lowNote -= grow;
        plot.highNote += grow;
    }

    plot.lowNote -= 2.0f;
    plot.highNote += 2.0f;
    return plot;
}

float RiserDisplay::noteToY (float note, const PlotArea& plot) const
{
    // Linear in notes, with lowNote on the bottom edge and highNote on the top.
    return plot.area.getBottom() - (note - plot.lowNote) / (plot.highNote - plot.lowNote) * plot.area.getHeight();
}

juce::Point<float> RiserDisplay::curveToScreen (float t, float v, const PlotArea& plot) const
{
    // Up and back plots twice the riser length, so the rising curve takes only the left half.
    const auto shownT = shownUpAndBack ? t / 2.0f : t;
    return { plot.area.getX() + shownT * plot.area.getWidth(),
             noteToY (shownStartNote + (shownTarget - shownStartNote) * v, plot) };
}

juce::Point<float> RiserDisplay::screenToCurve (juce::Point<float> position, const PlotArea& plot) const
{
    // The inverse of curveToScreen; both results are clamped to 0..1 so a drag outside the plot
    // still lands on the curve's range.
    auto t = (position.x - plot.area.getX()) / plot.area.getWidth();

    if (shownUpAndBack)
        t *= 2.0f;

    const auto note = (plot.area.getBottom() - position.y) / plot.area.getHeight() * (plot.highNote - plot.lowNote) + plot.lowNote;
    const auto v = (note - shownStartNote) / (shownTarget - shownStartNote);

    return { juce::jlimit (0.0f, 1.0f, t), juce::jlimit (0.0f, 1.0f, v) };
}

//==============================================================================
void RiserDisplay::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) getWidth(), (float) getHeight());

    g.setColour (Palette::deepNavy.withAlpha (0.62f));
    g.fillRoundedRectangle (bounds, 12.0f);
    g.setColour (Palette::lineBlue);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 12.0f, 1.0f);

    auto s = processor.readRiserSettings();
    // The drawn curve is fetched separately and put into the copy, so evaluateCurve and the
    // handles read it from the settings.
    s.drawnCurve = processor.getDrawnCurve();
    const auto lengthSeconds = processor.getRiserLengthSeconds();
    const auto bpm = processor.displayBpm.load();
    // Clamped to 1 so the bar length below never divides by zero.
    const auto numerator = juce::jmax (1, processor.timeSigNumerator.load());
    const auto denominator = juce::jmax (1, processor.timeSigDenominator.load());

    const auto plot = getPlotArea();
    paintOctaveLines (g, plot);

    const auto plottedSeconds = shownUpAndBack ? 2.0 * lengthSeconds : lengthSeconds;
    // Beats are bpm times plotted seconds over 60, and bars are counted in quarter notes: 120 BPM
    // over 8 s gives 16 beats, and 6/8 gives 3 per bar.
    paintBeatGrid (g, plot, (double) bpm * plottedSeconds / 60.0, numerator * 4.0 / denominator);

    if (shownUpAndBack)
        paintTurnMark (g, plot, s);

    const auto rise = sampleRise (s, plot, plottedSeconds);
    paintRise (g, plot, rise);

    // Handles only in drawn mode and only when start and target are at least half a semitone
    // apart, since otherwise the curve has no height.
    if (s.curveMode && std::abs (shownTarget - shownStartNote) >= 0.5f)
        paintHandles (g, plot, s.drawnCurve);

    // The playhead is drawn after the ribbon and handles so it stays on top.
    if (shownProgress >= 0.0f)
        paintPlayhead (g, rise);

    paintHeader (g, s, lengthSeconds, bpm);
    paintFooter (g, plot, s, lengthSeconds);
}

void RiserDisplay::paintOctaveLines (juce::Graphics& g, const PlotArea& plot) const
{
    g.setFont (uiFont (11.0f, juce::Font::plain));

    // Only whole notes inside the range that are multiples of 12 get a line and a name.
    for (auto n = (int) std::ceil (plot.lowNote); n <= (int) plot.highNote; ++n)
    {
        if (n % 12 != 0)
            continue;

        const auto y = noteToY ((float) n, plot);
        g.setColour (Palette::lineBlue.withAlpha (0.9f));
        g.fillRect (juce::Rectangle<float> (plot.area.getX(), y, plot.area.getWidth(), 1.0f));
        g.setColour (Palette::mutedText);
        g.drawText (displayNoteName ((float) n), juce::Rectangle<float> (6.0f, y - 8.0f, 40.0f, 16.0f),
                    juce::Justification::centredRight, true);
    }
}

void RiserDisplay::paintBeatGrid (juce::Graphics& g, const PlotArea& plot, double beats, double beatsPerBar) const
{
    // Each grid line carries its share of the plotted time, 0 to 1, and whether it starts a bar,
    // which gets the brighter line.
    for (const auto& line : computeBeatGrid (beats, beatsPerBar))
    {
        const auto x = plot.area.getX() + plot.area.getWidth() * (float) line.share;
        g.setColour (Palette::white.withAlpha (line.barStart ? 0.12f : 0.05f));
        g.fillRect (juce::Rectangle<float> (x, plot.area.getY(), 1.0f, plot.area.getHeight()));
    }
}

void RiserDisplay::paintTurnMark (juce::Graphics& g, const PlotArea& plot, const RiserSettings& s) const
{
    const auto midX = plot.area.getX() + plot.area.getWidth() * 0.5f;
    const auto bottom = plot.area.getBottom();

    g.setColour (Palette::gold.withAlpha (0.5f));

    // Dashed, 4 px on and 4 px off.
    for (auto y = plot.area.getY(); y < bottom; y += 8.0f)
        g.fillRect (juce::Rectangle<float> (midX, y, 1.0f, 4.0f));

    g.setFont (uiFont (11.0f, juce::Font::bold));
    g.setColour (Palette::gold);
    // The label under the turn depends on the play setting.
    g.drawText (s.play == 0 ? "Loslassen" : "Wende", juce::Rectangle<float> (midX - 60.0f, bottom + 5.0f, 120.0f, 14.0f),
                juce::Justification::centred, true);
}

RiserDisplay::RiseSamples RiserDisplay::sampleRise (const RiserSettings& s, const PlotArea& plot, double plottedSeconds) const
{
    const auto upAndBack = shownUpAndBack;

    // Up and back plots the rise and its mirror image over twice the time.
    const auto fold = [upAndBack] (auto t) {
        using T = decltype (t);
        // A triangle 0 to 1 to 0 peaking at t = 0.5, so 0.75 folds to 0.5; it is generic so it
        // serves both the double pre-pass and the float samples.
        return upAndBack ? (t < T (0.5) ? T (2) * t : T (2) * (T (1) - t)) : t;
    };

    const auto steps = numRiseSamples - 1;
    const auto dt = plottedSeconds / steps;

    // The swirl speeds up along the rise; past 90 cycles it would only show as noise.
    auto cycles = 0.0;

    for (int j = 0; j < steps; ++j)
        cycles += 1.5 * std::pow (2.0, 4.5 * fold ((double) j / steps)) * dt;

    // Past that count the ribbon is drawn with no swirl at all.
    const auto withSwirl = cycles < 90.0;
    auto phase = 0.0;

    RiseSamples rise;

    for (int i = 0; i < numRiseSamples; ++i)
    {
        const auto t = (float) i / (float) steps;
        const auto p = fold (t);
        const auto note = shownStartNote + (shownTarget - shownStartNote) * evaluateCurve (p, s);
        rise.points[(size_t) i] = { plot.area.getX() + t * plot.area.getWidth(), noteToY (note, plot) };

        // The swell narrows the start to 1 - swell and widens to full at the top: with swell 1 and
        // p 0.5 the factor is about 0.33.
        const auto swellFactor = std::pow (p, 1.6f) * s.swell + (1.0f - s.swell);
        auto factor = swellFactor;

        if (withSwirl)
        {
            // The swirl dips the width by up to the swirl amount when the cosine reaches -1; the
            // phase advances after use, so the first sample never dips.
            factor = (float) ((1.0 - (1.0 - std::cos (juce::MathConstants<double>::twoPi * phase)) * s.swirl * 0.5) * swellFactor);
            phase += 1.5 * std::pow (2.0, 4.5 * p) * dt;
        }

        // Thickness runs from 2 px to 20 px.
        rise.thickness[(size_t) i] = 18.0f * factor + 2.0f;
    }

    return rise;
}

void RiserDisplay::paintRise (juce::Graphics& g, const PlotArea& plot, const RiseSamples& rise) const
{
    const auto& points = rise.points;
    const auto last = (size_t) numRiseSamples - 1;

    juce::Path ribbon;
    // The top edge runs left to right and the bottom edge back right to left, closing into one
    // outline.
    ribbon.startNewSubPath (points[0].translated (0.0f, -rise.thickness[0] / 2.0f));

    for (size_t i = 1; i <= last; ++i)
        ribbon.lineTo (points[i].translated (0.0f, -rise.thickness[i] / 2.0f));

    // Counts from last down to 0 without an unsigned wrap.
    for (auto i = last + 1; i-- > 0;)
        ribbon.lineTo (points[i].translated (0.0f, rise.thickness[i] / 2.0f));

    ribbon.closeSubPath();

    // Up and back: the rising half brightens towards the turn, the way back stays flat.
    const auto gradientWidth = shownUpAndBack ? plot.area.getWidth() / 2.0f : plot.area.getWidth();
    juce::ColourGradient gradient (Palette::accent.withAlpha (0.25f), plot.area.getX(), 0.0f,
                                   Palette::lightCyan.withAlpha (0.85f), plot.area.getX() + gradientWidth, 0.0f, false);

    if (shownUpAndBack)
        gradient.addColour (1.0, Palette::accent.withAlpha (0.25f));

    g.setGradientFill (gradient);
    g.fillPath (ribbon);

    juce::Path centreLine;
    centreLine.startNewSubPath (points[0]);

    for (size_t i = 1; i <= last; ++i)
        centreLine.lineTo (points[i]);

    g.setColour (Palette::white.withAlpha (0.85f));
    g.strokePath (centreLine, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto dot = [&g] (juce::Point<float> centre) { g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (centre)); };

    g.setColour (Palette::gold);
    dot (points[0]);
    // Gold dots mark the start, the turn at the middle sample (or the end when there is no turn)
    // and the end.
    dot (points[shownUpAndBack ? last / 2 : last]);
    dot (points[last]);
}

void RiserDisplay::paintHandles (juce::Graphics& g, const PlotArea& plot, const DrawnCurve& curve) const
{
    // Hits are pairs of kind and index: 1 for a point, 2 for a segment's bend handle.
    const auto isActive = [this] (HandleHit hit) { return hit == hoverHit || hit == dragHit; };

    for (int i = 0; i < curve.count - 1; ++i)
    {
        const auto index = (size_t) i;

        // A segment with almost no height gets no bend handle.
        if (std::abs (curve.y[index + 1] - curve.y[index]) <= 0.01f)
            continue;

        const auto active = isActive ({ 2, i });
        const auto size = active ? 11.0f : 8.0f;

        g.setColour (Palette::gold.withAlpha (active ? 0.95f : 0.55f));
        g.drawEllipse (juce::Rectangle<float> (size, size).withCentre (segmentHandlePosition (curve, i, plot)), 1.5f);
    }

    for (int i = 0; i < curve.count; ++i)
    {
        const auto index = (size_t) i;
        const auto size = isActive ({ 1, i }) ? 15.0f : 11.0f;
        // Points go through curveToScreen, so in up-and-back they sit on the left half.
        const auto centre = curveToScreen (curve.x[index], curve.y[index], plot);
        const auto square = juce::Rectangle<float> (size, size).withCentre (centre);

        g.setColour (Palette::deepNavy);
        g.fillEllipse (square);
        g.setColour (Palette::gold);
        g.drawEllipse (square, 2.0f);
        g.setColour (Palette::white);
        g.fillEllipse (juce::Rectangle<float> (0.4f * size, 0.4f * size).withCentre (centre));
    }
}

void RiserDisplay::paintPlayhead (juce::Graphics& g, const RiseSamples& rise) const
{
    const auto releasing = shownProgress >= 2.0f;
    // A progress of 2 or more marks the release, with the position above 2: 2.4 gives p 0.4 at
    // half alpha.
    const auto p = juce::jlimit (0.0f, 1.0f, releasing ? shownProgress - 2.0f : shownProgress);
    const auto alpha = releasing ? 0.5f : 1.0f;
    const auto steps = (float) (numRiseSamples - 1);

    // Up and back: the left half while rising, the right half on the way back.
    const auto share = shownUpAndBack ? ((releasing || shownReturning) ? 1.0f - p / 2.0f : p / 2.0f) : p;
    // share stays within 0..1, so the index always falls inside the samples.
    const auto centre = rise.points[(size_t) juce::roundToInt (share * steps)];
    // The glow grows from 12 to 22 px as the rise proceeds.
    const auto radius = 10.0f * p + 12.0f;

    juce::ColourGradient glow (Palette::white.withAlpha (alpha), centre,
                               Palette::lightCyan.withAlpha (0.0f), centre.translated (2.2f * radius, 0.0f), true);
    glow.addColour (0.3, Palette::lightCyan.withAlpha (0.8f * alpha));

    g.setGradientFill (glow);
    // The ellipse is 4.4 radii wide, matching the gradient's reach of 2.2 radii from the centre.
    g.fillEllipse (juce::Rectangle<float> (4.4f * radius, 4.4f * radius).withCentre (centre));
    g.setColour (Palette::white.withAlpha (alpha));
    g.fillEllipse (juce::Rectangle<float> (0.7f * radius, 0.7f * radius).withCentre (centre));
}

void RiserDisplay::paintHeader (juce::Graphics& g, const RiserSettings& s, double lengthSeconds, float bpm) const
{
    const auto w = (float) getWidth();

    g.setColour (Palette::white);
    g.setFont (juce::Font (juce::FontOptions ("Segoe UI", "Bold", 15.0f)));
    // The left text ends 100 px before the middle, clearing the mode buttons; the right one starts
    // 104 px after it.
    g.drawText (intervalHeaderText (shownStartNote, shownTarget, shownUpAndBack, s.targetMode),
                juce::Rectangle<float> (16.0f, 8.0f, w / 2.0f - 116.0f, 20.0f), juce::Justification::centredLeft, true);

    // The raw length value goes to lengthHeaderText along with the derived seconds and whether the
    // host tempo is in use.
    const auto lengthValue = processor.parameterState.getRawParameterValue (ParameterIds::length)->load();

    g.setColour (juce::Colour (0xffcfe3ff));
    g.setFont (juce::Font (juce::FontOptions ("Segoe UI", "Regular", 12.5f)));
    g.drawText (lengthHeaderText (lengthValue, lengthSeconds, bpm, processor.hostTempoActive.load()),
                juce::Rectangle<float> (w / 2.0f + 104.0f, 8.0f, w / 2.0f - 120.0f, 20.0f), juce::Justification::centredRight, true);
}

void RiserDisplay::paintFooter (juce::Graphics& g, const PlotArea& plot, const RiserSettings& s, double lengthSeconds) const
{
    const auto& area = plot.area;
    const auto footerY = area.getBottom() + 5.0f;

    g.setFont (juce::Font (juce::FontOptions ("Segoe UI", "Regular", 11.0f)));
    g.setColour (Palette::mutedText);
    // The time axis starts at 0 on the plot's left edge.
    g.drawText ("0", juce::Rectangle<float> (area.getX() - 10.0f, footerY, 20.0f, 14.0f), juce::Justification::centred, true);

    const auto hint = [&] {
        // Equal start and target notes take precedence over the mode hint.
        if (std::abs (shownTarget - shownStartNote) < 0.5f)
            return juce::String::fromUTF8 ("Start- und Zielton sind gleich – nichts zu zeichnen");

        if (s.curveMode)
            return juce::String::fromUTF8 ("Doppelklick: Punkt setzen/löschen · Ziehen: verschieben · "
                                           "Mitte ziehen: biegen · Rechtsklick: Vorlagen");

        return juce::String::fromUTF8 ("Doppelklick: Kurve selbst zeichnen · Rechtsklick: Vorlagen");
    }();

    // In up-and-back the hint keeps to the left half, clear of the turn label 60 px either side of
    // the middle.
    const auto hintWidth = shownUpAndBack ? area.getWidth() / 2.0f - 80.0f : area.getWidth() - 120.0f;

    g.setColour (Palette::mutedText.withAlpha (0.85f));
    g.drawText (hint, juce::Rectangle<float> (area.getX() + 18.0f, footerY, hintWidth, 14.0f), juce::Justification::centredLeft, true);

    // The plot spans twice the length in up-and-back, hence the doubling prefix.
    const auto duration = (shownUpAndBack ? juce::String::fromUTF8 ("2 × ") : juce::String()) + formatDuration (lengthSeconds);
    g.drawText (duration, juce::Rectangle<float> (area.getRight() - 70.0f, footerY, 80.0f, 14.0f), juce::Justification::centredRight, true);
}
