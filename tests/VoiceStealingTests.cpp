#include "VoiceRig.h"

#include "engine/RiserSynthVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int hold = 0, oneShot = 1;
constexpr int up = 0, upAndBack = 2;
constexpr int numVoices = 8;

// The longest block rendered after an event. Short blocks let voices end and free up as play
// goes on, while many note-ons still find all eight sounding.
constexpr int maxBlockSize = 12;

//==============================================================================
// JUCE's own choice of the voice to take over, as the reference ours must match. It
// remembers the index of the voice it chose, so the test can tell when and whom it stole.
class JuceStealingSynthesiser final : public juce::Synthesiser
{
public:
    int takeLastPick() noexcept { return std::exchange (lastPick, -1); }

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* sound, int midiChannel, int midiNoteNumber) const override
    {
        auto* voice = juce::Synthesiser::findVoiceToSteal (sound, midiChannel, midiNoteNumber);
        lastPick = voices.indexOf (voice);
        return voice;
    }

private:
    mutable int lastPick = -1;
};

// VoiceRig's set-up around the reference synthesiser: the same voices, sound and settings.
struct ReferenceRig
{
    ReferenceRig (const RiserSettings& settings, double sampleRate)
    {
        shared.settings = settings;
        voices = addRiserVoices (synth, shared, sampleRate);
    }

    RiserShared shared;
    JuceStealingSynthesiser synth;
    std::vector<RiserSynthVoice*> voices;
};

//==============================================================================
// What the stealing rules look at, per voice, taken just before an event.
struct VoiceView
{
    int note;
    bool keyDown, pedalHeld, released;
    std::uint64_t stamp;
};

using Snapshot = std::array<VoiceView, numVoices>;

Snapshot snapshot (const std::vector<RiserSynthVoice*>& voices)
{
    Snapshot views {};

    for (size_t i = 0; i < views.size(); ++i)
    {
        const auto* v = voices[i];
        views[i] = { v->getCurrentlyPlayingNote(), v->isKeyDown(), v->isSustainPedalDown() && ! v->isKeyDown(), v->isPlayingButReleased(), v->getNoteStamp() };
    }

    return views;
}

bool allSounding (const Snapshot& views)
{
    return std::all_of (views.begin(), views.end(), [] (const VoiceView& v) { return v.note >= 0; });
}

std::string describe (const Snapshot& views)
{
    std::string text;

    for (size_t i = 0; i < views.size(); ++i)
    {
        const auto& v = views[i];
        text += "\n  voice " + std::to_string (i) + ": ";

        if (v.note < 0)
        {
            text += "free";
            continue;
        }

        text += "note " + std::to_string (v.note) + " started #" + std::to_string (v.stamp);
        text += v.keyDown ? ", key down" : (v.pedalHeld ? ", held by the pedal" : "");
        text += v.released ? ", released" : "";
    }

    return text;
}

// The index of the one voice that started a note since the snapshot; -1 for none, -2 for several.
int startedVoice (const Snapshot& before, const std::vector<RiserSynthVoice*>& voices)
{
    auto found = -1;

    for (size_t i = 0; i < before.size(); ++i)
        if (voices[i]->getNoteStamp() != before[i].stamp)
            found = found == -1 ? (int) i : -2;

    return found;
}

//==============================================================================
// Random play on one channel: note-ons, note-offs of held keys and sustain pedal changes,
// in stretches with their own density and voice lifetimes, so that every rule gets its turn.
class RandomPlayer
{
public:
    explicit RandomPlayer (std::uint32_t seed) :
        random (seed) {}

    // The settings that voices live by during the next stretch; short, so voices end often.
    void newStretch (RiserShared& shared)
    {
        shared.settings.play = pick ({ hold, oneShot });
        shared.settings.direction = pick ({ up, upAndBack });
        shared.settings.release = pick ({ 0.005f, 0.02f, 0.08f });
        shared.riserLengthSeconds = pick ({ 0.01f, 0.03f });
        noteOnChance = pick ({ 0.4, 0.55, 0.7 });
    }

    juce::MidiMessage nextEvent()
    {
        const auto roll = chance (random);

        if (roll < 0.1)
        {
            pedalDown = ! pedalDown;
            return juce::MidiMessage::controllerEvent (1, 64, pedalDown ? 127 : 0);
        }

        if (roll < 0.1 + noteOnChance || keysDown.empty())
        {
            // Two octaves, so new notes often meet one still sounding at their pitch.
            const auto note = std::uniform_int_distribution<int> (48, 72) (random);

            if (std::find (keysDown.begin(), keysDown.end(), note) == keysDown.end())
                keysDown.push_back (note);

            return juce::MidiMessage::noteOn (1, note, 0.8f);
        }

        const auto index = std::uniform_int_distribution<size_t> (0, keysDown.size() - 1) (random);
        const auto note = keysDown[index];
        keysDown.erase (keysDown.begin() + (std::ptrdiff_t) index);
        return juce::MidiMessage::noteOff (1, note);
    }

    int nextBlockSize() { return std::uniform_int_distribution<int> (1, maxBlockSize) (random); }

private:
    template <typename T>
    T pick (std::initializer_list<T> choices)
    {
        const auto index = std::uniform_int_distribution<size_t> (0, choices.size() - 1) (random);
        return *(choices.begin() + index);
    }

    std::mt19937 random;
    std::uniform_real_distribution<double> chance { 0.0, 1.0 };
    std::vector<int> keysDown;
    bool pedalDown = false;
    double noteOnChance = 0.5;
};

// Which of JUCE's rules decided a steal, read from the state of the voice it took.
enum Rule
{
    tookSamePitch,
    tookReleased,
    tookPedalHeld,
    tookOldestKeyed,
    numRules
};

constexpr const char* ruleNames[numRules] = { "same pitch", "released", "held by the pedal", "oldest with a key down" };

Rule ruleThatTook (const VoiceView& taken, int newNote)
{
    if (taken.note == newNote)
        return tookSamePitch;

    if (taken.released)
        return tookReleased;

    return taken.keyDown ? tookOldestKeyed : tookPedalHeld;
}

// True when the oldest sounding voice was kept because it held the lowest or highest
// unreleased note.
bool protectionDecided (const Snapshot& views, int taken)
{
    auto oldest = 0, low = 128, top = -1;

    for (int i = 0; i < numVoices; ++i)
    {
        const auto& v = views[(size_t) i];

        if (v.stamp < views[(size_t) oldest].stamp)
            oldest = i;

        if (! v.released)
        {
            low = std::min (low, v.note);
            top = std::max (top, v.note);
        }
    }

    const auto& o = views[(size_t) oldest];
    return oldest != taken && ! o.released && (o.note == low || o.note == top);
}

TEST (VoiceStealing, TakesTheVoiceJuceTakesThroughoutRandomPlay)
{
    // A low rate and short risers keep the rendering cheap; only the voices' states matter.
    constexpr double sampleRate = 8000.0;
    constexpr int numEvents = 10000;
    constexpr int stretchLength = 300;

    VoiceRig ours (sampleRate);
    ReferenceRig reference (ours.shared.settings, sampleRate);
    RandomPlayer player (0x5EED1u);

    // One channel: the voices' states do not depend on it, and it halves the rendering.
    juce::AudioBuffer<float> buffer (1, maxBlockSize);
    juce::MidiBuffer midi;
    std::array<int, numRules> stealsByRule {};
    auto steals = 0, protectedSteals = 0;

    for (int event = 0; event < numEvents; ++event)
    {
        if (event % stretchLength == 0)
        {
            player.newStretch (ours.shared);
            reference.shared.settings = ours.shared.settings;
            reference.shared.riserLengthSeconds = ours.shared.riserLengthSeconds;
        }

        const auto message = player.nextEvent();
        const auto numSamples = player.nextBlockSize();
        const auto before = snapshot (ours.voices);
        const auto stealing = message.isNoteOn() && allSounding (before);

        midi.clear();
        midi.addEvent (message, 0);
        buffer.clear();
        ours.synth.renderNextBlock (buffer, midi, 0, numSamples);
        reference.synth.renderNextBlock (buffer, midi, 0, numSamples);

        const auto juceTook = reference.synth.takeLastPick();
        ASSERT_EQ (juceTook >= 0, stealing) << "event " << event << ": " << message.getDescription() << describe (before);

        if (stealing)
        {
            const auto oursTook = startedVoice (before, ours.voices);
            ASSERT_EQ (oursTook, juceTook) << "event " << event << ": " << message.getDescription() << describe (before);

            ++steals;
            ++stealsByRule[(size_t) ruleThatTook (before[(size_t) juceTook], message.getNoteNumber())];
            protectedSteals += protectionDecided (before, juceTook) ? 1 : 0;
        }

        for (int i = 0; i < numVoices; ++i)
            ASSERT_EQ (ours.voices[(size_t) i]->getCurrentlyPlayingNote(), reference.voices[(size_t) i]->getCurrentlyPlayingNote())
                << "voice " << i << " after event " << event << ": " << message.getDescription() << describe (before);
    }

    EXPECT_GT (steals, 1000);

    // The play is only a check of the rules if each of them decided some of the steals.
    for (int rule = 0; rule < numRules; ++rule)
        EXPECT_GE (stealsByRule[(size_t) rule], 50) << ruleNames[rule];

    EXPECT_GE (protectedSteals, 50);
}

//==============================================================================
// Eight voices sounding and a ninth note: which of the eight notes gives its voice up.
juce::MidiMessage press (int note) { return juce::MidiMessage::noteOn (1, note, 0.8f); }
juce::MidiMessage lift (int note) { return juce::MidiMessage::noteOff (1, note); }
juce::MidiMessage pedalDown() { return juce::MidiMessage::controllerEvent (1, 64, 127); }

struct StealCase
{
    const char* name;
    std::vector<juce::MidiMessage> played;
    int newNote;
    int stolenNote;
};

// Names the row in gtest's messages instead of dumping its bytes.
void PrintTo (const StealCase& row, std::ostream* os) { *os << row.name; }

class NinthNote : public ::testing::TestWithParam<StealCase>
{
};

TEST_P (NinthNote, TakesTheVoiceOfTheExpectedNote)
{
    const auto& row = GetParam();

    // Long risers in the hold mode, so nothing ends on its own during the test.
    VoiceRig rig;
    rig.shared.settings.play = hold;
    rig.shared.settings.release = 0.4f;
    rig.shared.riserLengthSeconds = 2.0f;

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    for (const auto& message : row.played)
    {
        midi.clear();
        midi.addEvent (message, 0);
        rig.render (buffer, midi);
    }

    const auto before = snapshot (rig.voices);
    ASSERT_TRUE (allSounding (before)) << describe (before);

    midi.clear();
    midi.addEvent (press (row.newNote), 0);
    rig.render (buffer, midi);

    const auto taken = startedVoice (before, rig.voices);
    ASSERT_GE (taken, 0) << "before the ninth note:" << describe (before);
    EXPECT_EQ (before[(size_t) taken].note, row.stolenNote) << "before the ninth note:" << describe (before);
    EXPECT_EQ (rig.voices[(size_t) taken]->getCurrentlyPlayingNote(), row.newNote);
}

INSTANTIATE_TEST_SUITE_P (
    VoiceStealing,
    NinthNote,
    ::testing::Values (
        // 64 came first and is neither the lowest nor the highest.
        StealCase { "OldestNoteGoesFirst", { press (64), press (60), press (62), press (66), press (68), press (70), press (72), press (74) }, 65, 64 },
        // 48 and 84 are older, but the bass and the top line keep sounding.
        StealCase { "LowestAndHighestHeldNotesAreKept", { press (48), press (84), press (60), press (62), press (64), press (66), press (68), press (70) }, 65, 60 },
        // Once let go, the lowest note is fair game again.
        StealCase { "ReleasedLowestNoteIsNotKept", { press (48), press (60), press (62), press (64), press (66), press (68), press (70), press (84), lift (48) }, 65, 48 },
        // 62 is older, but 68 is already fading.
        StealCase { "ReleasedNoteGoesBeforeHeldOnes", { press (60), press (62), press (64), press (66), press (68), press (70), press (72), press (74), lift (68) }, 65, 68 },
        // 62 is older and has no finger on it, but the pedal still holds it; 64 is fading.
        StealCase { "ReleasedNoteGoesBeforeOneHeldByThePedal", { press (62), press (60), press (64), press (66), press (68), press (70), press (72), press (74), lift (64), pedalDown(), lift (62) }, 65, 64 },
        // 62 is older, but 68 only sounds on because of the pedal.
        StealCase { "NoteHeldByThePedalGoesBeforeKeyedOnes", { pedalDown(), press (60), press (62), press (64), press (66), press (68), press (70), press (72), press (74), lift (68) }, 65, 68 },
        // A repeated note takes its own voice, not the oldest one's.
        StealCase { "SamePitchTakesItsOwnVoice", { press (60), press (62), press (64), press (66), press (68), press (70), press (72), press (74) }, 66, 66 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// With so few voices that every sounding note is the lowest or the highest, a new note takes
// the highest, and a single voice goes to the new note.
TEST (VoiceStealing, WhenOnlyProtectedNotesSoundTheTopGoesAndTheBassStays)
{
    const struct
    {
        int voices;
        std::vector<int> held;
        int stolenNote;
    } cases[] = { { 2, { 48, 72 }, 72 }, { 2, { 72, 48 }, 72 }, { 1, { 48 }, 48 } };

    for (const auto& c : cases)
    {
        RiserShared shared;
        shared.settings = TolvaquenProcessor().readRiserSettings();
        shared.settings.play = hold;
        RiserSynthesiser synth;
        std::vector<RiserSynthVoice*> voices;

        for (int i = 0; i < c.voices; ++i)
            voices.push_back (dynamic_cast<RiserSynthVoice*> (synth.addVoice (new RiserSynthVoice (shared))));

        synth.addSound (new RiserSound());
        synth.setNoteStealingEnabled (true);
        synth.setCurrentPlaybackSampleRate (48000.0);

        for (const auto note : c.held)
            synth.noteOn (1, note, 0.8f);

        std::vector<int> before;

        for (const auto* voice : voices)
            before.push_back (voice->getCurrentlyPlayingNote());

        synth.noteOn (1, 60, 0.8f);

        for (size_t i = 0; i < voices.size(); ++i)
        {
            const auto now = voices[i]->getCurrentlyPlayingNote();
            EXPECT_EQ (now, before[i] == c.stolenNote ? 60 : before[i]) << c.voices << " voices, voice " << i;
        }
    }
}

// A voice that cannot play the new note's sound is neither taken nor counted as the lowest
// note: here it holds 5 below the riser voices' 60 and 64, so the riser voices are the lowest
// and the highest, and the highest gives its voice up.
TEST (VoiceStealing, VoiceOfAnotherSoundIsNeitherTakenNorProtecting)
{
    struct LowSound final : public juce::SynthesiserSound
    {
        bool appliesToNote (int note) override { return note < 20; }
        bool appliesToChannel (int) override { return true; }
    };

    struct LowVoice final : public juce::SynthesiserVoice
    {
        bool canPlaySound (juce::SynthesiserSound* sound) override { return dynamic_cast<LowSound*> (sound) != nullptr; }
        void startNote (int, float, juce::SynthesiserSound*, int) override {}
        void stopNote (float, bool) override { clearCurrentNote(); }
        void pitchWheelMoved (int) override {}
        void controllerMoved (int, int) override {}
        void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
        using juce::SynthesiserVoice::renderNextBlock;
    };

    RiserShared shared;
    shared.settings = TolvaquenProcessor().readRiserSettings();
    shared.settings.play = hold;
    shared.settings.release = 0.01f;
    RiserSynthesiser synth;
    auto* other = synth.addVoice (new LowVoice());
    auto* first = synth.addVoice (new RiserSynthVoice (shared));
    auto* second = synth.addVoice (new RiserSynthVoice (shared));
    synth.addSound (new RiserSound());
    synth.addSound (new LowSound());
    synth.setNoteStealingEnabled (true);
    synth.setCurrentPlaybackSampleRate (48000.0);

    // Both sounds start note 5; the low sound's start lets the riser's go, which then dies away.
    synth.noteOn (1, 5, 0.8f);
    juce::AudioBuffer<float> buffer (2, 2400);
    synth.renderNextBlock (buffer, {}, 0, buffer.getNumSamples());
    synth.noteOn (1, 60, 0.8f);
    synth.noteOn (1, 64, 0.8f);
    ASSERT_EQ (other->getCurrentlyPlayingNote(), 5);
    ASSERT_EQ (first->getCurrentlyPlayingNote(), 60);
    ASSERT_EQ (second->getCurrentlyPlayingNote(), 64);

    synth.noteOn (1, 72, 0.8f);
    EXPECT_EQ (other->getCurrentlyPlayingNote(), 5);
    EXPECT_EQ (first->getCurrentlyPlayingNote(), 60);
    EXPECT_EQ (second->getCurrentlyPlayingNote(), 72);
}
} // namespace
