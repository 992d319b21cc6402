#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// JUCE's VST 3 hosting runs on the message thread, which this main thread becomes.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
