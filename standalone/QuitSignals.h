#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Ctrl-C in the terminal (SIGINT), a request to stop from the system or a session manager
// (SIGTERM) and a closed terminal (SIGHUP) end the program the way a quit that the system asks
// for does, with the user's state saved. JUCE's own SIGINT handler quits without saving; this
// one takes its place.
//
// The handler only notes the signal, which is all a signal handler may safely do; a timer on the
// message thread picks it up and asks for the quit there.
class QuitSignals final : private juce::Timer
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested);

private:
    void timerCallback() override;

    std::function<void()> onQuitRequested;
};
