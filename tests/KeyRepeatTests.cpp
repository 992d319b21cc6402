#include <gtest/gtest.h>

// JUCE's X11 window system, with the X headers it is built on.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX

// X sends each auto-repeat of a held key as a release and a new press unless the client asks for
// detectable auto-repeat; JUCE's peer then now and then takes a repeat's release for the key
// going up, and a held key restarts its note. The request is made on JUCE's own connection.
TEST (KeyRepeat, JucesDisplayConnectionAsksForDetectableAutoRepeat)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);

    juce::DynamicLibrary xLib { "libX11.so.6" };
    auto* getDetectableAutoRepeat = reinterpret_cast<decltype (&XkbGetDetectableAutoRepeat)> (
        xLib.getFunction ("XkbGetDetectableAutoRepeat"));
    ASSERT_NE (getDetectableAutoRepeat, nullptr);

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    Bool supported = False;
    EXPECT_TRUE (getDetectableAutoRepeat (display, &supported));
    EXPECT_TRUE (supported);
}

#endif
