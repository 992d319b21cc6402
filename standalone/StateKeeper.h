#pragma once

#include "SettingsWriter.h"

#include <juce_events/juce_events.h>

namespace juce
{
class StandalonePluginHolder;
}

// Keeps the settings file current with the instrument's state, so that an ending that leaves the
// program no time to save (SIGKILL, a crash, the X server going away at log-out, a power cut)
// loses at most the last second's change.
//
// The state is looked at once a second on the message thread and written only when it changed:
// an idle program never writes, and a knob dragged for a long time is written about once a
// second.
class StateKeeper final : private juce::Timer
{
public:
    StateKeeper (juce::StandalonePluginHolder& holder, SettingsWriter& writer);

    // Puts the state and the device set-up into the settings and writes the file at once, for a
    // quit after which the process may be ended at any moment.
    void saveNow();

private:
    void timerCallback() override;
    juce::MemoryBlock currentState() const;

    juce::StandalonePluginHolder& holder;
    SettingsWriter& writer;
    juce::MemoryBlock lastState;
};
