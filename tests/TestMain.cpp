#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Holds JUCE's GUI initialiser so editor tests run headless beside the engine tests.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
