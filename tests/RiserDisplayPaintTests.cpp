#include "ExpectedRiserDisplay.h"
#include "ProcessorHarness.h"
#include "RecordingTypeface.h"
#include "RiserDisplayTestSupport.h"

#include <optional>
#include <ostream>

namespace
{
namespace Ids = ParameterIds;

// One state of the display: the parameters, the tempo the host gives (or none), the drawn
// curve, the sounding voice (or none, after a voice from a start note) and the mouse.
struct Scene
{
    explicit Scene (const char* sceneName) :
        name (sceneName) {}

    Scene& set (const char* parameterId, float plainValue)
    {
        parameters.push_back ({ parameterId, plainValue });
        return *this;
    }

    Scene& voice (float note, float target, float progress, bool upAndBack = false, bool returning = false)
    {
        shown = { note, target, upAndBack, returning, progress, {}, {} };
        return *this;
    }

    Scene& idleAfterAVoiceFrom (float note)
    {
        lastStartNote = note;
        return *this;
    }

    // The host's tempo and time signature; 0 BPM: the host gives only the time signature.
    Scene& host (double bpm, int numerator = 4, int denominator = 4)
    {
        hostBpm = bpm;
        signature = { numerator, denominator };
        return *this;
    }

    Scene& curve (const DrawnCurve& drawn)
    {
        drawnCurve = drawn;
        return *this;
    }

    Scene& hover (int kind, int index)
    {
        hovered = { kind, index };
        return *this;
    }

    Scene& press (int kind, int index)
    {
        pressed = { kind, index };
        return *this;
    }

    Scene& swirlShown (bool shownOrNot)
    {
        expectSwirl = shownOrNot;
        return *this;
    }

    const char* name;
    std::vector<std::pair<const char*, float>> parameters;
    std::optional<ShownRise> shown;
    float lastStartNote = 48.0f;
    double hostBpm = -1.0; // negative: no play head position at all
    juce::AudioPlayHead::TimeSignature signature;
    std::optional<DrawnCurve> drawnCurve;
    HandleHit hovered, pressed;
    std::optional<bool> expectSwirl;
};

void PrintTo (const Scene& scene, std::ostream* os)
{
    *os << scene.name;
}

// A drawn curve with a segment that rises by exactly 0.01 (too flat for a bend handle), a bent
// rise, a fall and a last rise to the top.
const auto bentCurve = makeCurve ({ { 0.0f, 0.0f, 0.4f }, { 0.3f, 0.01f, 0.0f }, { 0.55f, 0.7f, -0.5f }, { 0.7f, 0.45f, 0.8f }, { 1.0f, 1.0f, 0.0f } });

const Scene scenes[] = {
    // Idle: the settings around the last start note.
    Scene ("IdleAtTheDefaults"),
    Scene ("IdleFallingThreeOctavesHeldFromTheLastVoice")
        .set (Ids::play, 0.0f)
        .set (Ids::direction, 1.0f)
        .set (Ids::octaves, 2.0f)
        .set (Ids::curve, -0.6f)
        .idleAfterAVoiceFrom (50.6f),
    Scene ("IdleFixedTargetEqualToTheStartNote")
        .set (Ids::targetMode, 1.0f)
        .set (Ids::target, 36.0f)
        .idleAfterAVoiceFrom (60.0f),
    // Octave lines from the lowest note up: one right on the bottom edge, none below it.
    Scene ("IdleWithAnOctaveLineOnTheBottomEdge").idleAfterAVoiceFrom (50.0f),
    Scene ("IdleJustAboveAnOctaveLine").idleAfterAVoiceFrom (50.4f),
    Scene ("IdleUpAndBackWithOwnTempoIn6_8")
        .set (Ids::direction, 2.0f)
        .set (Ids::tempo, 97.3f)
        .set (Ids::length, 15.0f)
        .host (0.0, 6, 8),

    // A voice sounds: rising, at the top, returning and releasing.
    Scene ("RisingOneShotOverTwoBarsOfHostTempo")
        .set (Ids::length, 17.0f)
        .set (Ids::swell, 0.35f)
        .set (Ids::swirl, 0.8f)
        .host (128.0)
        .voice (48.0f, 72.0f, 0.3013f),
    Scene ("AtTheTopHeldIn6_8")
        .set (Ids::play, 0.0f)
        .set (Ids::length, 15.0f)
        .set (Ids::curve, 0.9f)
        .host (104.0, 6, 8)
        .voice (55.0f, 67.0f, 1.0f),
    Scene ("ReleasingDownwardsAtFixedTarget")
        .set (Ids::direction, 1.0f)
        .set (Ids::targetMode, 1.0f)
        .set (Ids::target, 29.0f)
        .set (Ids::swell, 0.0f)
        .voice (60.0f, 53.0f, 2.4137f),
    Scene ("UpAndBackRisingHeld")
        .set (Ids::play, 0.0f)
        .set (Ids::direction, 2.0f)
        .set (Ids::length, 18.0f)
        .voice (48.0f, 60.0f, 0.4213f, true),
    Scene ("UpAndBackReturningOneShotOverBarsIn6_8")
        .set (Ids::direction, 2.0f)
        .set (Ids::length, 19.0f)
        .host (140.0, 6, 8)
        .voice (48.0f, 60.0f, 0.3013f, true, true),
    Scene ("UpAndBackReleasing")
        .set (Ids::play, 0.0f)
        .set (Ids::direction, 2.0f)
        .voice (46.0f, 70.0f, 2.6113f, true),
    Scene ("ReleasedRightAtTheStart")
        .set (Ids::swirl, 0.0f)
        .voice (48.0f, 60.0f, 2.0f),

    // Drawing mode: handles, hovered and pressed, and what hides them.
    Scene ("DrawingWithAHoveredPointAndAPressedBendHandle")
        .set (Ids::curveMode, 1.0f)
        .curve (bentCurve)
        .voice (48.0f, 72.0f, 0.62f)
        .hover (1, 2)
        .press (2, 1),
    Scene ("DrawingWithAPressedPointAndAHoveredBendHandleUpAndBack")
        .set (Ids::curveMode, 1.0f)
        .set (Ids::direction, 2.0f)
        .curve (bentCurve)
        .idleAfterAVoiceFrom (52.0f)
        .hover (2, 2)
        .press (1, 3),
    Scene ("DrawingWithASegmentJustSteepEnoughForItsHandle")
        .set (Ids::curveMode, 1.0f)
        .curve (makeCurve ({ { 0.0f, 0.0f, 0.0f }, { 0.4f, 0.015f, 0.0f }, { 1.0f, 1.0f, 0.0f } }))
        .voice (48.0f, 72.0f, 0.5f),
    Scene ("DrawingOverHalfASemitone")
        .set (Ids::curveMode, 1.0f)
        .curve (bentCurve)
        .voice (60.0f, 60.5f, 0.5f),
    Scene ("DrawingWithStartAndTargetEqual")
        .set (Ids::curveMode, 1.0f)
        .curve (bentCurve)
        .voice (60.0f, 60.45f, 0.5f),

    // The swirl shows on the ribbon only below 90 cycles over the plotted time.
    Scene ("SwirlJustBelowTheLimit")
        .set (Ids::length, 19.0f)
        .set (Ids::tempo, 225.0f)
        .set (Ids::swirl, 1.0f)
        .swirlShown (true),
    Scene ("SwirlJustPastTheLimit")
        .set (Ids::length, 19.0f)
        .set (Ids::swirl, 1.0f)
        .host (218.0)
        .swirlShown (false),

    // The grid: 24 beats still on every beat, 64 bars still drawn, more than 64 none.
    Scene ("OneBarAt79BpmEndsWithoutALineOnTheRightEdge")
        .set (Ids::length, 16.0f)
        .set (Ids::tempo, 79.0f),
    Scene ("TwentyFourBeatsIn3_4")
        .set (Ids::length, 19.0f)
        .host (150.0, 3, 4),
    Scene ("SixtyFourBarLines")
        .set (Ids::direction, 2.0f)
        .set (Ids::length, 20.0f)
        .host (800.0),
    Scene ("PastSixtyFourBarLines")
        .set (Ids::direction, 2.0f)
        .set (Ids::length, 20.0f)
        .host (810.0),
};

//==============================================================================
class RiserDisplayPaint : public RiserDisplayTest
    , public ::testing::WithParamInterface<Scene>
{
protected:
    ~RiserDisplayPaint() override { processor.setPlayHead (nullptr); }

    // Puts processor and display into the scene's state as the host, the voices and the mouse
    // would, and returns what the display should then show.
    ShownRise enter (const Scene& scene)
    {
        for (const auto& [parameterId, value] : scene.parameters)
            setPlain (parameterId, value);

        // The tempo in use and the time signature come from a block, as in a host.
        if (scene.hostBpm >= 0.0)
        {
            juce::AudioPlayHead::PositionInfo position;
            position.setTimeSignature (scene.signature);

            if (scene.hostBpm > 0.0)
                position.setBpm (scene.hostBpm);

            playHead.position = position;
        }

        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        if (scene.drawnCurve)
            processor.setDrawnCurve (*scene.drawnCurve);

        auto shown = scene.shown.value_or (ShownRise {});

        if (scene.shown)
        {
            sound (shown.startNote, shown.target, shown.progress, shown.upAndBack, shown.returning);
        }
        else
        {
            sound (scene.lastStartNote, scene.lastStartNote + 5.0f, 0.5f);
            silence();
            shown = idleRise (processor, scene.lastStartNote);
        }

        shown.hover = scene.hovered;
        shown.drag = scene.pressed;

        if (scene.hovered.kind != 0)
            display.mouseMove (mouseEventOn (display, handlePosition (scene.hovered), {}, 1));

        if (scene.pressed.kind != 0)
            display.mouseDown (mouseEventOn (display, handlePosition (scene.pressed), juce::ModifierKeys::leftButtonModifier, 1));

        return shown;
    }

    juce::Point<float> handlePosition (HandleHit hit) const
    {
        const auto curve = processor.getDrawnCurve();
        const auto plot = display.getPlotArea();
        const auto index = (size_t) hit.index;

        const auto position = hit.kind == 1 ? display.curveToScreen (curve.x[index], curve.y[index], plot)
                                            : display.segmentHandlePosition (curve, hit.index, plot);
        EXPECT_EQ (display.findHandleAt (position), hit) << "the mouse misses the handle";
        return position;
    }

    TestPlayHead playHead;
    RecordingTypeface typeface;
};

TEST_P (RiserDisplayPaint, DrawsEveryStepAsDesigned)
{
    const auto& scene = GetParam();
    const auto shown = enter (scene);

    if (scene.expectSwirl)
    {
        const auto plotted = processor.getRiserLengthSeconds() * (shown.upAndBack ? 2.0 : 1.0);
        ASSERT_EQ (plottedSwirlCycles (plotted, shown.upAndBack) < 90.0, *scene.expectSwirl) << "the scene misses the swirl limit";
    }

    EXPECT_TRUE (drawingsMatch (recordPaint (display), expectedRiserDisplay (processor, shown, width, height)));
}

INSTANTIATE_TEST_SUITE_P (RiserDisplay, RiserDisplayPaint, ::testing::ValuesIn (scenes),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
