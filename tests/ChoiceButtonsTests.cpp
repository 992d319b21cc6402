/*
 * Tests ChoiceButtons, a row of joined push buttons that mirrors a choice parameter. The tests
 * cover how many buttons it builds and how they join, their tooltips, which button is lit, and how
 * a click becomes one host gesture. They also check how automation reaches the row from the
 * message thread and from another thread, and how the row width is shared out. The fixture owns a
 * TolvaquenProcessor with a GestureCounter listening, so each test can count begin, change and end
 * notifications. Tests clear the counter after setup changes to leave those changes out of the
 * counts.
 */
#include "EditorHarness.h"

#include "editor/JuceCompat.h"
#include "engine/ParameterIds.h"

#include <thread>

namespace
{
struct ChoiceButtonsTest : ::testing::Test
{
    // Removal in the destructor body runs before the members are destroyed, so the processor never
    // keeps a pointer to a dead counter.
    ChoiceButtonsTest() { processor.addListener (&counter); }
    ~ChoiceButtonsTest() override { processor.removeListener (&counter); }

    juce::RangedAudioParameter& parameter (const char* parameterId)
    {
        return *processor.parameterState.getParameter (parameterId);
    }

    // Reads the denormalised value that the state stores and rounds it to a choice index.
    int index (const char* parameterId)
    {
        return juce::roundToInt (processor.parameterState.getRawParameterValue (parameterId)->load());
    }

    TolvaquenProcessor processor;
    GestureCounter counter;
};

// Connected-edge flags of the i-th button, compared with the left and right constants below.
int edgesOf (ChoiceButtons& row, int i)
{
    return buttonOf (row, i).getConnectedEdgeFlags();
}

constexpr int left = juce::Button::ConnectedOnLeft;
constexpr int right = juce::Button::ConnectedOnRight;
} // namespace

TEST_F (ChoiceButtonsTest, BuildsOneJoinedPushButtonPerChoice)
{
    ChoiceButtons row (parameter (ParameterIds::direction), { "up", "down", "back" });

    ASSERT_EQ (row.getNumChildComponents(), 3);
    const auto choices = parameter (ParameterIds::direction).getAllValueStrings();

    for (int i = 0; i < 3; ++i)
    {
        auto& button = buttonOf (row, i);
        EXPECT_EQ (button.getButtonText(), choices[i]);
        EXPECT_EQ (button.getName(), choices[i]);
        // Buttons neither toggle themselves nor form a radio group; which one is lit follows the
        // parameter, as the later tests check.
        EXPECT_FALSE (button.getClickingTogglesState());
        EXPECT_EQ (button.getRadioGroupId(), 0);
        EXPECT_TRUE (button.isVisible());
    }

    EXPECT_EQ (edgesOf (row, 0), right);
    EXPECT_EQ (edgesOf (row, 1), left | right);
    EXPECT_EQ (edgesOf (row, 2), left);
    EXPECT_EQ (buttonOf (row, 2).getTooltip(), "back");
}

TEST_F (ChoiceButtonsTest, RowsOfTwoAndOneJoinOnlyInside)
{
    ChoiceButtons two (parameter (ParameterIds::play), {});
    ASSERT_EQ (two.getNumChildComponents(), 2);
    EXPECT_EQ (edgesOf (two, 0), right);
    EXPECT_EQ (edgesOf (two, 1), left);

    // A one-choice parameter has no neighbour, so it gets no connected edge and its button fills
    // the whole row.
    juce::AudioParameterChoice single ({ "single", 1 }, "Single", { "Nur" }, 0);
    ChoiceButtons one (single, {});
    ASSERT_EQ (one.getNumChildComponents(), 1);
    EXPECT_EQ (edgesOf (one, 0), 0);

    one.setBounds (0, 0, 123, 30);
    EXPECT_EQ (buttonOf (one, 0).getBounds(), juce::Rectangle<int> (0, 0, 123, 30));
}

TEST_F (ChoiceButtonsTest, TooltipsAreMatchedByIndex)
{
    // Tooltips pair with choices by index: missing ones stay empty, and extra ones, as in the
    // four-tooltip row below, are dropped.
    ChoiceButtons fewer (parameter (ParameterIds::filter), { "first" });
    EXPECT_EQ (buttonOf (fewer, 0).getTooltip(), "first");
    EXPECT_TRUE (buttonOf (fewer, 1).getTooltip().isEmpty());
    EXPECT_TRUE (buttonOf (fewer, 2).getTooltip().isEmpty());

    ChoiceButtons more (parameter (ParameterIds::play), { "a", "b", "c", "d" });
    ASSERT_EQ (more.getNumChildComponents(), 2);
    EXPECT_EQ (buttonOf (more, 1).getTooltip(), "b");
}

TEST_F (ChoiceButtonsTest, LightsTheCurrentChoiceAtConstruction)
{
    // The value is set before the row exists and the counter is cleared, so any count seen
    // afterwards comes from construction alone.
    setParameter (processor, ParameterIds::noise, 4.0f);
    counter = {};

    ChoiceButtons row (parameter (ParameterIds::noise), {});

    EXPECT_EQ (litButtons (row), std::vector<int> { 4 });
    EXPECT_EQ (counter.begins + counter.changes + counter.ends, 0);
}

TEST_F (ChoiceButtonsTest, ClickSetsTheParameterAsOneGesture)
{
    ChoiceButtons row (parameter (ParameterIds::filter), {});
    std::vector<int> reported;
    row.onChange = [&] (int i) { reported.push_back (i); };

    // triggerClick delivers the click through the message queue, so the pump must run before
    // anything is checked.
    buttonOf (row, 2).triggerClick();
    pumpMessages();

    EXPECT_EQ (index (ParameterIds::filter), 2);
    // One begin, one change and one end make a single undoable gesture for the host.
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_EQ (litButtons (row), std::vector<int> { 2 });
    EXPECT_EQ (reported, std::vector<int> { 2 });
}

TEST_F (ChoiceButtonsTest, ClickOnTheLitButtonSendsNothing)
{
    ChoiceButtons row (parameter (ParameterIds::filter), {});
    auto calls = 0;
    row.onChange = [&] (int) { ++calls; };

    // Button 0 is already lit by the default value, as the last check confirms.
    buttonOf (row, 0).triggerClick();
    pumpMessages();

    EXPECT_EQ (counter.begins + counter.changes + counter.ends, 0);
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (litButtons (row), std::vector<int> { 0 });
}

TEST_F (ChoiceButtonsTest, AutomationOnTheMessageThreadShowsAtOnce)
{
    ChoiceButtons row (parameter (ParameterIds::noise), {});
    std::vector<int> reported;
    row.onChange = [&] (int i) { reported.push_back (i); };
    counter = {};

    // Set on the message thread: the row updates at once, with no pump. Because this is not a user
    // gesture, no begin or end is counted.
    setParameter (processor, ParameterIds::noise, 6.0f);

    EXPECT_EQ (litButtons (row), std::vector<int> { 6 });
    EXPECT_EQ (reported, std::vector<int> { 6 });
    EXPECT_EQ (counter.begins + counter.ends, 0);
}

TEST_F (ChoiceButtonsTest, AutomationFromAnotherThreadArrivesOnTheMessageThread)
{
    ChoiceButtons row (parameter (ParameterIds::direction), {});
    std::vector<int> reported;
    row.onChange = [&] (int i) { reported.push_back (i); };

    // The change comes from a worker thread, so the row's update has to be awaited on the message
    // thread with pumpUntil.
    std::thread automation ([this] { setParameter (processor, ParameterIds::direction, 1.0f); });
    automation.join();

    EXPECT_TRUE (pumpUntil ([&] { return ! reported.empty(); }));
    EXPECT_EQ (litButtons (row), std::vector<int> { 1 });
    EXPECT_EQ (reported, std::vector<int> { 1 });
    EXPECT_EQ (counter.begins + counter.ends, 0);
}

TEST_F (ChoiceButtonsTest, NoCallbackReachesADestroyedRow)
{
    auto row = std::make_unique<ChoiceButtons> (parameter (ParameterIds::direction), juce::StringArray {});
    auto calls = 0;
    row->onChange = [&] (int) { ++calls; };

    // The worker leaves an update pending and the row is destroyed before the queue is pumped; the
    // pending callback must not reach onChange.
    std::thread automation ([this] { setParameter (processor, ParameterIds::direction, 2.0f); });
    automation.join();
    row.reset();
    pumpMessages();

    EXPECT_EQ (calls, 0);
}

TEST (ChoiceButtonsLayout, FloatEdgesAreRoundedNotTheWidths)
{
    // Equal texts give equal weights: edges 0, 100.33, 200.67, 301.
    juce::AudioParameterChoice same ({ "same", 1 }, "Same", { "Ab", "Ab", "Ab" }, 0);
    ChoiceButtons row (same, {});
    // Bounds are relative to the row, so its position does not matter. Rounding edges gives widths
    // 100, 101 and 100, which sum to 301, whereas rounding each 100.33 width would leave 300.
    row.setBounds (5, 7, 301, 22);

    const std::array<juce::Rectangle<int>, 3> expected { { { 0, 0, 100, 22 }, { 100, 0, 101, 22 }, { 201, 0, 100, 22 } } };

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (buttonOf (row, i).getBounds(), expected[(size_t) i]) << "button " << i;
}

TEST (ChoiceButtonsLayout, LongerTextsGetWiderButtonsThatTileTheRow)
{
    TolvaquenProcessor processor;
    ChoiceButtons row (*processor.parameterState.getParameter (ParameterIds::noise), {});
    row.setBounds (0, 0, 490, 28);

    // edge carries the previous button's right side, so the buttons must tile the row without gaps
    // and end at 490.
    auto edge = 0;

    for (int i = 0; i < row.getNumChildComponents(); ++i)
    {
        const auto bounds = buttonOf (row, i).getBounds();
        EXPECT_EQ (bounds.getX(), edge);
        EXPECT_EQ (bounds.getY(), 0);
        EXPECT_EQ (bounds.getHeight(), 28);
        EXPECT_GT (bounds.getWidth(), 0);
        edge = bounds.getRight();
    }

    EXPECT_EQ (edge, 490);

    // "Violett" is wider than "Rosa" in any font.
    EXPECT_GT (buttonOf (row, 4).getWidth(), buttonOf (row, 1).getWidth());
}

TEST (ChoiceButtonsLayout, WeightIsTheBoldTextWidthPlusAConstant)
{
    // Empty texts isolate the constant: they weigh 28 alone, while Hochpass weighs its bold width
    // plus 28.
    juce::AudioParameterChoice mixed ({ "mixed", 1 }, "Mixed", { "", "Hochpass", "" }, 0);
    ChoiceButtons row (mixed, {});
    row.setBounds (0, 0, 600, 30);

    const auto text = stringWidth (juce::Font (juce::FontOptions ("Segoe UI", "Bold", 13.0f)), "Hochpass");
    const auto total = 28.0f + (text + 28.0f) + 28.0f;
    // Each edge is the running share of the total weight times the 600-px row.
    const auto firstEdge = 28.0f / total * 600.0f;
    const auto secondEdge = firstEdge + (text + 28.0f) / total * 600.0f;

    EXPECT_EQ (buttonOf (row, 0).getBounds(), juce::Rectangle<int> (0, 0, juce::roundToInt (firstEdge), 30));
    EXPECT_EQ (buttonOf (row, 1).getX(), juce::roundToInt (firstEdge));
    EXPECT_EQ (buttonOf (row, 1).getRight(), juce::roundToInt (secondEdge));
    EXPECT_EQ (buttonOf (row, 2).getRight(), 600);
}
