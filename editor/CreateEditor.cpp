#include "TolvaquenEditor.h"

#include "engine/TolvaquenProcessor.h"

// Lives with the editor so that the engine never includes editor code.
juce::AudioProcessorEditor* TolvaquenProcessor::createEditor()
{
    return new TolvaquenEditor (*this);
}
