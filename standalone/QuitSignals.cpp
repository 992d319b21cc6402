#include "QuitSignals.h"

#include <atomic>
#include <csignal>

namespace
{
// Written by the handler on whichever thread the signal lands, read on the message thread.
std::atomic<bool> quitSignalled { false };
static_assert (std::atomic<bool>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

extern "C" void noteQuitSignal (int)
{
    quitSignalled.store (true);
}

// Short enough that Ctrl-C feels immediate; the check is one atomic read.
constexpr int pollMilliseconds = 100;

// A signal that the program was started with ignored (nohup, or a background job of a script)
// stays ignored. SIGINT always finds JUCE's handler in place, which it takes over.
void noteWhenNotIgnored (int signal)
{
    if (std::signal (signal, noteQuitSignal) == SIG_IGN)
        std::signal (signal, SIG_IGN);
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuit) : onQuitRequested (std::move (onQuit))
{
    noteWhenNotIgnored (SIGINT);
    noteWhenNotIgnored (SIGTERM);
#ifdef SIGHUP
    noteWhenNotIgnored (SIGHUP);
#endif

    // The handlers stay in place once this object is gone: a signal that comes while the program
    // is already shutting down has nothing left to ask for.
    startTimer (pollMilliseconds);
}

void QuitSignals::timerCallback()
{
    if (quitSignalled.exchange (false))
        onQuitRequested();
}
