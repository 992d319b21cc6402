#include "ProcessorHarness.h"
#include "ProcessorProbe.h"
#include "ReferenceFigures.h"
#include "VoiceRig.h"
#include "VoiceSeedProbe.h"

#include "engine/ParameterIds.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Renderings of the voice chain and of the whole processor, compared with figures stored under
// tests/reference. The voices play with fixed seeds, so every sample repeats from run to run
// and a changed coefficient anywhere in the chain shows as a changed sound.
//
// After a deliberate change to the sound, write the figures again and review the difference:
//     TOLVAQUEN_WRITE_REFERENCES=1 build/tests/TolvaquenTests --gtest_filter='*ReferenceRendering*'
namespace
{
namespace Ids = ParameterIds;

// The plain and the sanitized build compute the chain alike (single-precision SSE arithmetic,
// no contraction, the same libm) and give the same bits, and the stored figures read back
// exactly; the tolerance only has to stay clear of zero. It sits ten times below the weakest
// effect of any coefficient moved by 1 %: the smallest pink-noise pole term and the grey mix's
// violet share, which move samples by about 1e-4 of their level. It does not absorb a libm that
// rounds some result differently: the comb's read position rounds in float, and one flipped
// rounding changes a few samples by up to 1 %. Such a change fails here first; review it and
// write the figures again.
constexpr ReferenceTolerance tolerance { 1.0e-5, 1.0e-5, 1.0e-9, 1.0e-5 };

constexpr int hold = 0;
constexpr int down = 1, upAndBack = 2;
constexpr int lowPass = 0, bandPass = 1, highPass = 2;
constexpr int centreWheel = 8192;

struct VoiceCase
{
    const char* name;
    const char* description;
    int sampleRate;
    float riserSeconds;
    int note;
    float velocity;
    double noteOffSeconds;
    int pitchWheel;
    double renderSeconds;
    void (*adjust) (RiserSettings&);
    int channels = 2;
};

DrawnCurve bentCurve()
{
    DrawnCurve curve;
    curve.count = 3;
    curve.x = { 0.0f, 0.4f, 1.0f };
    curve.y = { 0.0f, 0.7f, 1.0f };
    curve.bend = { 0.5f, -0.6f, 0.0f };
    return curve;
}

// Each case starts from the instrument's default settings (tone, rough, tracking, swell,
// swirl and width all above zero) and changes what it is about.
const VoiceCase voiceCases[] = {
    { "white-lowpass-44k", "white noise, low pass, one shot up two octaves, knob curve", 44100, 0.4f, 48, 0.8f, 0.2,
      centreWheel, 0.6, [] (RiserSettings& s) {
          s.noise = 0;
          s.filter = lowPass;
          s.release = 0.1f;
      } },
    { "pink-bandpass-96k", "pink noise, resonant band pass with half tracking, at 96 kHz", 96000, 0.3f, 55, 1.0f, 0.1, centreWheel, 0.45, [] (RiserSettings& s) {
         s.noise = 1;
         s.filter = bandPass;
         s.cutoff = 1500.0f;
         s.resonance = 0.8f;
         s.tracking = 0.5f;
         s.release = 0.08f;
     } },
    { "brown-highpass-down-44k", "brown noise, high pass, one octave down, early knob curve, strong comb, full swell", 44100, 0.4f, 72, 0.6f, 0.1, centreWheel, 0.6, [] (RiserSettings& s) {
         s.noise = 2;
         s.filter = highPass;
         s.direction = down;
         s.octaves = 1;
         s.cutoff = 300.0f;
         s.tone = 0.9f;
         s.curve = -0.5f;
         s.swell = 1.0f;
         s.release = 0.1f;
     } },
    { "blue-hold-up-and-back-44k", "blue noise held, up and back, let go on the way up so it turns, high pass", 44100, 0.4f, 50, 0.9f, 0.25, centreWheel, 0.6, [] (RiserSettings& s) {
         s.noise = 3;
         s.play = hold;
         s.direction = upAndBack;
         s.filter = highPass;
         s.cutoff = 3000.0f;
         s.tracking = 1.7f;
         s.release = 0.05f;
     } },
    { "violet-drawn-curve-96k", "violet noise along a bent drawn curve, smooth, deep swirl, at 96 kHz", 96000, 0.35f, 45, 0.7f, 0.1, centreWheel, 0.5, [] (RiserSettings& s) {
         s.noise = 4;
         s.curveMode = true;
         s.drawnCurve = bentCurve();
         s.rough = 0.0f; // smoothed at 700 Hz, violet is so quiet that the loudness gain hits its cap
         s.swirl = 0.9f;
         s.release = 0.1f;
     } },
    { "grey-fixed-target-44k", "grey noise falling to a fixed target, full width, barely rough", 44100, 0.4f, 64, 1.0f, 0.1, centreWheel, 0.6, [] (RiserSettings& s) {
         s.noise = 5;
         s.targetMode = true;
         s.targetNote = 40;
         s.curve = 0.8f;
         s.width = 1.0f;
         s.rough = 0.05f;
         s.release = 0.1f;
     } },
    { "velvet-rough-96k", "velvet noise fully rough (raw noise, loud crackle, hard drive), at 96 kHz", 96000, 0.3f, 52, 0.8f, 0.1, centreWheel, 0.45, [] (RiserSettings& s) {
         s.noise = 6;
         s.rough = 1.0f;
         s.tone = 0.3f;
         s.release = 0.08f;
     } },
    { "white-hold-at-top-44k", "white noise held at the top beyond the highest comb pitch and cutoff, bent a tone up by the wheel, the comb "
                               "alone, then released",
      44100, 0.25f, 84, 0.5f, 0.4, 12288, 0.6, [] (RiserSettings& s) {
          s.play = hold;
          s.rough = 0.7f;
          s.tone = 1.0f;
          s.cutoff = 8000.0f;
          s.resonance = 0.6f;
          s.octaves = 5;
          s.release = 0.1f;
      } },
    { "pink-sub-dive-mono-44k", "pink noise diving two octaves below the lowest comb pitch and cutoff, band pass, mono", 44100, 0.3f, 28, 0.9f, 0.1, centreWheel, 0.45, [] (RiserSettings& s) {
         s.noise = 1;
         s.filter = bandPass;
         s.direction = down;
         s.cutoff = 40.0f;
         s.tracking = 2.0f;
         s.tone = 0.8f;
         s.release = 0.1f;
     },
      1 },
    { "grey-rough-44k", "grey noise nearly fully rough, where the smoothing's corner stops at 0.45 of the rate", 44100, 0.3f, 60, 0.9f, 0.1, centreWheel, 0.45, [] (RiserSettings& s) {
         s.noise = 5;
         s.rough = 0.99f;
         s.release = 0.08f;
     } },
};

juce::File referenceFile (const char* name)
{
    return juce::File (TOLVAQUEN_REFERENCE_DIR).getChildFile (juce::String (name) + ".txt");
}

bool writingReferences()
{
    const auto* value = std::getenv ("TOLVAQUEN_WRITE_REFERENCES");
    return value != nullptr && juce::String (value) == "1";
}

std::vector<int> excerptStartsFor (int sampleRate, double riserSeconds, double renderSeconds)
{
    // The end of the attack with the loudness follower still settling, three points of the
    // rise, and one after the top, where the voice holds, turns back or dies away.
    std::vector<int> starts;

    for (const auto seconds : { 0.0038, 0.3 * riserSeconds, 0.6 * riserSeconds, 0.95 * riserSeconds,
                                0.5 * (riserSeconds + renderSeconds) })
        starts.push_back ((int) (seconds * sampleRate));

    return starts;
}

juce::AudioBuffer<float> renderVoiceCase (const VoiceCase& c)
{
    VoiceRig rig (c.sampleRate);

    for (size_t i = 0; i < rig.voices.size(); ++i)
        RiserSynthVoiceProbe::fixSeedCounter (*rig.voices[i], 0x5EED0000u + (std::uint32_t) i);

    c.adjust (rig.shared.settings);
    rig.shared.riserLengthSeconds = c.riserSeconds;

    constexpr int blockSize = 256;
    const auto total = (int) (c.renderSeconds * c.sampleRate);
    const auto noteOffSample = (int) (c.noteOffSeconds * c.sampleRate);

    juce::AudioBuffer<float> out (c.channels, total);
    out.clear();

    for (int start = 0; start < total; start += blockSize)
    {
        const auto n = std::min (blockSize, total - start);
        juce::MidiBuffer midi;

        if (start == 0)
        {
            midi.addEvent (juce::MidiMessage::pitchWheel (1, c.pitchWheel), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, c.note, c.velocity), 0);
        }

        if (noteOffSample >= start && noteOffSample < start + n)
            midi.addEvent (juce::MidiMessage::noteOff (1, c.note), noteOffSample - start);

        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), c.channels, start, n);
        rig.synth.renderNextBlock (block, midi, 0, n);
    }

    if (c.channels == 1)
    {
        // A mono output is kept as two equal sides.
        out.setSize (2, total, true);
        out.copyFrom (1, 0, out, 0, 0, total);
    }

    return out;
}

// The whole processor as a host plays it: two overlapping risers through the reverb, the
// gain and the soft saturation, and the reverb's tail after both have ended.
juce::AudioBuffer<float> renderProcessorCase()
{
    ProcessorHarness host (44100.0, 512);
    TolvaquenProcessorProbe::fixSeedCounters (host.processor, 0x5EED0000u);

    host.setParameter (Ids::noise, 1.0f);
    host.setParameter (Ids::length, 11.0f); // "1/2"
    host.setParameter (Ids::tempo, 150.0f); // so 0.8 s
    host.setParameter (Ids::release, 0.15f);
    host.setParameter (Ids::hall, 0.6f);
    host.setParameter (Ids::gain, 3.0f);
    host.render (0.05); // the gain ramps to its new value before the first note

    juce::AudioBuffer<float> out (2, 0);

    const auto append = [&] (const juce::AudioBuffer<float>& part) {
        const auto start = out.getNumSamples();
        out.setSize (2, start + part.getNumSamples(), true);

        for (int channel = 0; channel < 2; ++channel)
            out.copyFrom (channel, start, part, channel, 0, part.getNumSamples());
    };

    host.noteOn (48, 0.9f, 100);
    append (host.render (0.2));
    host.noteOn (55, 0.6f, 0);
    append (host.render (0.4));
    host.setParameter (Ids::gain, -2.0f); // ramps down while both risers sound
    append (host.render (0.9));
    return out;
}

void compareWithReference (const char* name, const char* description, const juce::AudioBuffer<float>& out,
                           int sampleRate, const std::vector<int>& excerptStarts)
{
    const auto figures = ReferenceFigures::measure (out, sampleRate, excerptStarts);
    const auto file = referenceFile (name);

    if (writingReferences())
    {
        const auto heading = juce::String (name) + ": " + description
                             + "\n# Written by ReferenceRenderingTests.cpp with TOLVAQUEN_WRITE_REFERENCES=1.";
        ASSERT_TRUE (file.replaceWithText (figures.toText (heading)));
        GTEST_SKIP() << "wrote " << file.getFullPathName();
    }

    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    const auto stored = ReferenceFigures::fromText (file.loadFileAsString());
    ASSERT_TRUE (stored.has_value()) << "unreadable: " << file.getFullPathName();

    const auto differences = describeDifferences (figures, *stored, tolerance);
    EXPECT_TRUE (differences.isEmpty()) << "case " << name << " (" << description << ") differs from "
                                        << file.getFileName() << ":\n  " << differences.joinIntoString ("\n  ");
}

class ReferenceRenderingVoice : public ::testing::TestWithParam<VoiceCase>
{
};

std::string caseName (const ::testing::TestParamInfo<VoiceCase>& info)
{
    return juce::String (info.param.name).replaceCharacter ('-', '_').toStdString();
}
} // namespace

TEST_P (ReferenceRenderingVoice, MatchesTheStoredFigures)
{
    const auto& c = GetParam();
    const auto out = renderVoiceCase (c);
    compareWithReference (c.name, c.description, out, c.sampleRate, excerptStartsFor (c.sampleRate, c.riserSeconds, c.renderSeconds));
}

INSTANTIATE_TEST_SUITE_P (Cases, ReferenceRenderingVoice, ::testing::ValuesIn (voiceCases), caseName);

TEST (ReferenceRendering, WholeProcessorWithReverbAndGain)
{
    const auto out = renderProcessorCase();
    compareWithReference ("processor-hall-gain-44k", "two pink risers through hall 60 %, +3 dB turned to -2 dB while they sound, and the tail",
                          out, 44100, { 200, 8900, 26900, 44100, 63900 });
}
