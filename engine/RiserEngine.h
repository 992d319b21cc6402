#pragma once

#include "NoiseGenerator.h"
#include "RiserSettings.h"
#include "RiserShared.h"
#include "StateVariableFilter.h"
#include "ToneDelayLine.h"

#include <array>
#include <cstdint>

enum class VoiceState : std::int32_t
{
    idle = 0,
    attack = 1,
    hold = 2,
    release = 3
};

// Everything one riser voice keeps between samples: the rise, the envelope and the sound
// chain's state. Audio thread only; the processor reads some fields after each block to
// publish the shown voice.
struct RiserEngine
{
    RiserSettings settings;
    float sampleRate = 48000.0f;
    std::array<NoiseGenerator, 2> channelNoise;
    NoiseGenerator crackleNoise;
    std::array<ToneDelayLine, 2> toneLines;
    std::array<StateVariableFilter, 2> filters;
    std::array<StateVariableFilter, 2> crackleFilters;
    std::array<float, 2> smoothedNoise {};
    std::int32_t playedNote = 0;
    float lengthSeconds = 0.01f;
    float progress = 0.0f;
    float pitchBend = 0.0f;
    float velocityGain = 1.0f;
    float envelope = 0.0f;
    float releaseCoefficient = 0.0f;
    float swirlPhase = 0.0f;
    float crackleGate = 0.0f;
    float smoothingCoefficient = 0.0f;
    float dampingCoefficient = 0.0f;
    float combFeedback = 0.0f;
    float combInputGain = 1.0f;
    float combPhaseDelay = 0.0f;
    float meanSquare = 0.0f;
    float meanSquareCoefficient = 0.0f;
    bool keyHeld = false;
    bool oneShot = false;
    bool upAndBack = false;
    bool returning = false;
    std::int32_t sampleCounter = 0;
    VoiceState state = VoiceState::idle;

    // Starts a riser from silence; seedBase is the voice's freshly advanced seed counter.
    void start (int note, float velocity, int pitchWheel, std::uint32_t seedBase, const RiserShared& shared);

    // Takes the block's settings and riser length; note, velocity, seeds and bend stay.
    void refresh (const RiserShared& shared);

    // Sizes the delay lines for a positive rate and silences the voice.
    void setSampleRate (double rate);

    // Cut off at once, without release.
    void silence() noexcept;

    // The delay lines get their buffers with the first positive sample rate.
    bool hasDelayLines() const noexcept { return ! toneLines[0].buffer.empty(); }

    // Adds up to numSamples samples to left (and right, unless it is null: mono) and stops
    // after the sample at which the voice falls idle. Returns the samples rendered.
    int render (float* left, float* right, int numSamples) noexcept;

    // The note the riser heads for: the fixed target, or the played note some octaves away.
    int getTargetNote() const noexcept;
    float getCurrentPitch() const noexcept;
    void beginRelease() noexcept;
    void updateCoefficients() noexcept;

    static float pitchWheelToSemitones (int wheel) noexcept;
    static float noteFrequency (float pitch) noexcept;

private:
    void updateCoefficients (float pitch, float unclampedFrequency) noexcept;
    void stepEnvelope (float attackStep) noexcept;
    void stepProgress (float step) noexcept;
};
