#include <gtest/gtest.h>

// JUCE's X11 window system, with the X headers it is built on.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX

namespace
{
struct MoveCounter final : juce::Component
{
    void mouseMove (const juce::MouseEvent&) override { ++moves; }
    int moves = 0;
};

// Without a window manager the server lacks some of the atoms that a new window's properties
// name. JUCE's own application ignores such errors; Xlib's default would end the test.
struct IgnoredXErrors
{
    IgnoredXErrors() : previous (juce::X11Symbols::getInstance()->xSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; })) {}
    ~IgnoredXErrors() { juce::X11Symbols::getInstance()->xSetErrorHandler (previous); }
    XErrorHandler previous;
};

// Runs the message loop until the condition holds, for at most two seconds.
template <typename Condition>
bool dispatchUntil (Condition condition)
{
    for (int waited = 0; ! condition() && waited < 2000; waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return condition();
}
} // namespace

// An event that reaches JUCE's connection while one of its own round trips waits for a reply
// (the tooltip's look at the pointer makes one every tenth of a second) is read into Xlib's queue
// with that reply, and the connection's socket is quiet again. The program must still take it
// then, not only once the server next has something to say: a mouse that has come to rest would
// otherwise leave the program thinking it is still over the control it has left.
TEST (X11Events, AnEventReadAheadByARoundTripIsStillTaken)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);
    auto* x = juce::X11Symbols::getInstance();

    const IgnoredXErrors ignoredXErrors;
    MoveCounter window;
    window.setBounds (0, 0, 200, 200);
    window.addToDesktop (0);
    window.setVisible (true);

    // Whatever the new window brings in (its mapping, its first paint) is taken first.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    ASSERT_EQ (window.moves, 0);

    // Another client sends the window a move of the mouse. Once that client's round trip is
    // answered, the server has sent the event on to JUCE's connection.
    auto* other = x->xOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    XEvent move {};
    move.xmotion.type = MotionNotify;
    move.xmotion.window = (::Window) window.getWindowHandle();
    move.xmotion.root = DefaultRootWindow (other);
    move.xmotion.x = move.xmotion.x_root = 50;
    move.xmotion.y = move.xmotion.y_root = 50;
    move.xmotion.same_screen = True;
    x->xSendEvent (other, move.xmotion.window, False, NoEventMask, &move);
    x->xSync (other, False);
    x->xCloseDisplay (other);

    // JUCE's own round trip, as the tooltip makes it: the event comes in ahead of the reply.
    juce::Desktop::getMousePosition();

    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        ASSERT_GT (x->xEventsQueued (display, QueuedAlready), 0) << "the event should wait in Xlib's queue now";
    }

    EXPECT_TRUE (dispatchUntil ([&] { return window.moves > 0; }))
        << "a move of the mouse that a round trip read ahead was not taken within 2 s";
}

#endif
