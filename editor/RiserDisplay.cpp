#include "RiserDisplay.h"

#include "engine/ParameterIds.h"
#include "engine/TolvaquenProcessor.h"

namespace
{
juce::StringArray modeTooltips()
{
    return { juce::String::fromUTF8 ("Verlauf aus dem Kurven-Regler (früh steil oder erst zum Schluss)"),
             juce::String::fromUTF8 ("Selbst gezeichneter Verlauf: Doppelklick setzt einen Punkt, Ziehen verschiebt ihn, "
                                     "Ziehen an der Mitte eines Abschnitts biegt ihn, Doppelklick auf einen Punkt löscht ihn, "
                                     "Rechtsklick öffnet Vorlagen. Mit Umschalt rastet der Punkt auf Halbtönen ein.") };
}
} // namespace

RiserDisplay::RiserDisplay (TolvaquenProcessor& processorToShow)
    : processor (processorToShow),
      modeButtons (*processorToShow.parameterState.getParameter (ParameterIds::curveMode), modeTooltips())
{
    addAndMakeVisible (modeButtons);
    modeButtons.onChange = [this] (int) { repaint(); };
    startTimer (33);
}

RiserDisplay::~RiserDisplay() = default;

void RiserDisplay::resized()
{
    modeButtons.setBounds (getWidth() / 2 - 96, 7, 192, 22);
}

void RiserDisplay::timerCallback()
{
    syncFromProcessor();
}

void RiserDisplay::syncFromProcessor()
{
    shownProgress = processor.displayProgress.load();
}

void RiserDisplay::paint (juce::Graphics&) {}

PlotArea RiserDisplay::getPlotArea() const { return {}; }
juce::Point<float> RiserDisplay::curveToScreen (float, float, const PlotArea&) const { return {}; }
juce::Point<float> RiserDisplay::screenToCurve (juce::Point<float>, const PlotArea&) const { return {}; }
bool RiserDisplay::isDrawMode() const { return false; }
HandleHit RiserDisplay::findHandleAt (juce::Point<float>) const { return {}; }
juce::Point<float> RiserDisplay::segmentHandlePosition (const DrawnCurve&, int, const PlotArea&) const { return {}; }
void RiserDisplay::commitCurve (const DrawnCurve&) {}
void RiserDisplay::setDrawMode (bool) {}
void RiserDisplay::applyPreset (int) {}
void RiserDisplay::showPresetMenu() {}
void RiserDisplay::mouseMove (const juce::MouseEvent&) {}
void RiserDisplay::mouseExit (const juce::MouseEvent&) {}
void RiserDisplay::mouseDown (const juce::MouseEvent&) {}
void RiserDisplay::mouseDrag (const juce::MouseEvent&) {}
void RiserDisplay::mouseUp (const juce::MouseEvent&) {}
void RiserDisplay::mouseDoubleClick (const juce::MouseEvent&) {}
