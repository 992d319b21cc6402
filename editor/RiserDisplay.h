#pragma once

#include "ChoiceButtons.h"
#include "engine/DrawnCurve.h"
#include "engine/RiserSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class TolvaquenProcessor;

// The handle under the mouse: kind 0 none, 1 a point, 2 the bend handle of the segment that
// starts at point index.
struct HandleHit
{
    int kind = 0;
    int index = -1;

    bool operator== (const HandleHit& other) const noexcept { return kind == other.kind && index == other.index; }
    bool operator!= (const HandleHit& other) const noexcept { return ! operator== (other); }
};

// The plot rectangle in display coordinates and the notes at its bottom and top edges.
struct PlotArea
{
    juce::Rectangle<float> area;
    float lowNote = 0.0f;
    float highNote = 0.0f;
};

// Plots the rise of the sounding voice (or of the current settings) and lets the user draw,
// move and bend the rise curve.
class RiserDisplay final : public juce::Component
    , private juce::Timer
{
public:
    explicit RiserDisplay (TolvaquenProcessor& processorToShow);
    ~RiserDisplay() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    PlotArea getPlotArea() const;
    juce::Point<float> curveToScreen (float t, float v, const PlotArea& plot) const;
    juce::Point<float> screenToCurve (juce::Point<float> position, const PlotArea& plot) const;

    bool isDrawMode() const;
    HandleHit findHandleAt (juce::Point<float> position) const;
    juce::Point<float> segmentHandlePosition (const DrawnCurve& curve, int segment, const PlotArea& plot) const;
    void commitCurve (const DrawnCurve& curve);
    void setDrawMode (bool drawn);
    void applyPreset (int preset);

    // The preset menu's answer: 1..8 store presets 0..7, 9 returns to the knob, anything else
    // (0 for a dismissed menu) does nothing; nor does an answer that comes after the display is gone.
    static void handlePresetMenuResult (SafePointer<RiserDisplay> display, int result);

    // The shown voice's progress as read at the last tick: 0..1 rising, 2 + progress while
    // releasing, negative when no voice sounds. The editor's glow follows it.
    float getShownProgress() const noexcept { return shownProgress; }

    // Public so that a tick can be driven without waiting for the timer.
    void timerCallback() override;

private:
    static constexpr int numRiseSamples = 401;

    // The plotted rise: screen points and ribbon thickness in pixels, left to right.
    struct RiseSamples
    {
        std::array<juce::Point<float>, numRiseSamples> points;
        std::array<float, numRiseSamples> thickness;
    };

    void syncFromProcessor();
    int computeSignature (const RiserSettings& settings) const;
    float noteToY (float note, const PlotArea& plot) const;

    RiseSamples sampleRise (const RiserSettings& settings, const PlotArea& plot, double plottedSeconds) const;
    void paintOctaveLines (juce::Graphics& g, const PlotArea& plot) const;
    void paintBeatGrid (juce::Graphics& g, const PlotArea& plot, double beats, double beatsPerBar) const;
    void paintTurnMark (juce::Graphics& g, const PlotArea& plot, const RiserSettings& settings) const;
    void paintRise (juce::Graphics& g, const PlotArea& plot, const RiseSamples& rise) const;
    void paintHandles (juce::Graphics& g, const PlotArea& plot, const DrawnCurve& curve) const;
    void paintPlayhead (juce::Graphics& g, const RiseSamples& rise) const;
    void paintHeader (juce::Graphics& g, const RiserSettings& settings, double lengthSeconds, float bpm) const;
    void paintFooter (juce::Graphics& g, const PlotArea& plot, const RiserSettings& settings, double lengthSeconds) const;

    void showPresetMenu();

    TolvaquenProcessor& processor;
    ChoiceButtons modeButtons;
    DrawnCurve workingCurve;
    HandleHit dragHit;
    HandleHit hoverHit;
    float shownProgress = -1.0f;
    float shownStartNote = 48.0f;
    float shownTarget = 72.0f;
    bool shownUpAndBack = false;
    bool shownReturning = false;
    float lastProgress = -2.0f;
    int lastSignature = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiserDisplay)
};
