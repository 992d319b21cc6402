#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

// What a stored reference rendering keeps of a stereo output: a few short excerpts of samples,
// and for every window the level of each side and the stereo spread. It is plain text, so a
// reader can open it and follow the riser window by window.
struct ReferenceFigures
{
    struct Excerpt
    {
        int start = 0;
        std::vector<float> left, right;
    };

    struct Window
    {
        double rmsLeft = 0.0, rmsRight = 0.0;
        double sideToMid = 0.0; // RMS of (L - R) / 2 over RMS of (L + R) / 2; 0 without a mid
    };

    static constexpr int windowSize = 1024;
    static constexpr int excerptLength = 32;

    int sampleRate = 0;
    int numSamples = 0;
    std::vector<Excerpt> excerpts;
    std::vector<Window> windows;

    static ReferenceFigures measure (const juce::AudioBuffer<float>& stereo, int sampleRate, const std::vector<int>& excerptStarts);

    juce::String toText (const juce::String& heading) const;
    static std::optional<ReferenceFigures> fromText (const juce::String& text);
};

// How far a rendering may stray from its reference before it counts as a different sound.
struct ReferenceTolerance
{
    double sample;     // on an excerpt's samples, relative to the excerpt's RMS
    double level;      // on a window's RMS, relative
    double levelFloor; // absolute, for excerpts and windows that are (nearly) silent
    double sideToMid;  // absolute
};

// Every difference beyond the tolerance, each naming its window or sample and the time: the
// windows first, then the excerpts' samples, at most maxReported of each kind and then a count
// of the rest. Empty when the two agree.
juce::StringArray describeDifferences (const ReferenceFigures& rendered, const ReferenceFigures& stored,
                                       const ReferenceTolerance& tolerance, int maxReported = 5);
