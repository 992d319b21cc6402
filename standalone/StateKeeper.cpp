#include "StateKeeper.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
// Within the time a user takes to reach for the next control, and rarely enough that writing
// the file while a knob is dragged costs nothing to speak of.
constexpr int checkMilliseconds = 1000;
} // namespace

StateKeeper::StateKeeper (juce::StandalonePluginHolder& pluginHolder, SettingsWriter& settingsWriter) :
    holder (pluginHolder),
    writer (settingsWriter),
    lastState (currentState())
{
    startTimer (checkMilliseconds);
}

void StateKeeper::saveNow()
{
    lastState = currentState();
    holder.savePluginState();
    holder.saveAudioDeviceState();
    writer.write();
}

void StateKeeper::timerCallback()
{
    auto state = currentState();

    if (state == lastState)
        return;

    // Taken as handled even when the write fails: a file that cannot be written is tried again at
    // the next change rather than every second.
    lastState = std::move (state);
    holder.savePluginState();
    writer.write();
}

juce::MemoryBlock StateKeeper::currentState() const
{
    juce::MemoryBlock state;

    // "Reset to default state" replaces the processor, so it is looked up each time.
    if (auto* processor = holder.processor.get())
        processor->getStateInformation (state);

    return state;
}
