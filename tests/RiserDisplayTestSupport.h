#pragma once

#include "CurveTestSupport.h"

#include "editor/RiserDisplay.h"
#include "engine/ParameterIds.h"
#include "engine/TolvaquenProcessor.h"

#include <gtest/gtest.h>

// A mouse event on the component at a position, as the mouse source would deliver it.
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             position,
             now,
             clicks,
             false };
}

// A real processor with its riser display at the size the editor gives it. The voices' display
// values are set directly, as publishDisplayState would leave them after a block.
class RiserDisplayTest : public ::testing::Test
{
protected:
    static constexpr int width = 948;
    static constexpr int height = 184;

    RiserDisplayTest()
    {
        display.setBounds (0, 0, width, height);
        display.timerCallback();
    }

    void setPlain (const char* parameterId, float plainValue)
    {
        auto* parameter = processor.parameterState.getParameter (parameterId);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float raw (const char* parameterId) const
    {
        return processor.parameterState.getRawParameterValue (parameterId)->load();
    }

    // A voice rises from note to target; the next tick shows it.
    void sound (float note, float target, float progress, bool upAndBack = false, bool returning = false)
    {
        processor.displayNote = note;
        processor.displayTarget = target;
        processor.displayUpAndBack = upAndBack;
        processor.displayReturning = returning;
        processor.displayProgress = progress;
        display.timerCallback();
    }

    void silence()
    {
        processor.displayProgress = -1.0f;
        display.timerCallback();
    }

    juce::Point<float> screenPointOf (float t, float v) const
    {
        return display.curveToScreen (t, v, display.getPlotArea());
    }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff12386e));
        display.paintEntireComponent (g, false);
        return image;
    }

    TolvaquenProcessor processor;
    RiserDisplay display { processor };
};
