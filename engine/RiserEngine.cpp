/*
 * Renders one riser voice: coloured noise whose pitch glides from the played note toward a target
 * over a set length. start resets every noise, delay-line and filter state and copies the shared
 * settings; refresh later swaps settings and length without resetting anything. For each sample,
 * render advances progress from 0 to 1, turns it into a pitch through the curve and tunes a damped
 * comb to that pitch. The result then passes through level control, a state-variable filter,
 * crackle, widening, gains, the envelope and tanh drive. setSampleRate sizes the delay lines that
 * start and render use.
 */
#include "RiserEngine.h"

#include "DrawnCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;

float clampTo (float value, float lo, float hi) noexcept
{
    return value > hi ? hi : (value < lo ? lo : value);
}

void setFilterCoefficients (StateVariableFilter& filter, float g, float k) noexcept
{
    filter.k = k;
    filter.a1 = 1.0f / (1.0f + g * (g + k));
    filter.a2 = g * filter.a1;
    filter.a3 = g * filter.a2;
}

// floor for values well inside the 32-bit range, without a library call.
float floorOf (float value) noexcept
{
    const auto truncated = (float) (std::int32_t) value;
    return truncated > value ? truncated - 1.0f : truncated;
}

std::uint32_t nonZeroSeed (std::uint32_t seed) noexcept
{
    // xorshift would stay at zero for ever.
    return seed != 0 ? seed : 0x9E3779B9u;
}

// White noise, the pink and brown filters that run for every colour, and the colour pick.
float nextNoise (NoiseGenerator& generator, int colour, float velvetDensity, float velvetHeight) noexcept
{
    generator.seed = xorshiftStep (generator.seed);
    const auto w = xorshiftToBipolar (generator.seed);

    auto& pink = generator.pink;
    // Seven one-pole sections summed with the raw white value; pink[6] is set after the sum, so it
    // contributes the previous sample's white term.
    pink[0] = 0.99886f * pink[0] + 0.0555179f * w;
    pink[1] = 0.99332f * pink[1] + 0.0750759f * w;
    pink[2] = 0.969f * pink[2] + 0.153852f * w;
    pink[3] = 0.8665f * pink[3] + 0.3104856f * w;
    pink[4] = 0.55f * pink[4] + 0.5329522f * w;
    pink[5] = -0.7616f * pink[5] - 0.016898f * w;
    const auto pinkValue = 0.11f * (pink[0] + pink[1] + pink[2] + pink[3] + pink[4] + pink[5] + pink[6] + 0.5362f * w);
    pink[6] = 0.115926f * w;

    generator.brown = (generator.brown + 0.02f * w) / 1.02f;

    auto n = 0.0f;

    // The colour index follows the noise choice list. 0 is scaled white, 1 pink, 2 brown, 3 and 4
    // are successive differences of pink and of white, 5 mixes three of them, and 6 gives sparse
    // impulses; any other index is silent.
    switch (colour)
    {
        case 0:
            n = 0.57f * w;
            break;
        case 1:
            n = 1.6f * pinkValue;
            break;
        case 2:
            n = 5.6f * generator.brown;
            break;
        case 3:
            n = 2.9f * (pinkValue - generator.previousPink);
            break;
        case 4:
            n = 0.4f * (w - generator.previousWhite);
            break;
        case 5:
            n = 0.22f * (w - generator.previousWhite) + 0.55f * pinkValue + 3.6f * generator.brown;
            break;
        case 6:
        {
            // A second draw u in 0..1 fires an impulse with probability velvetDensity, its sign
            // taken from w. At 48 kHz that is about 2000 impulses per second, each about 1.62
            // high.
            generator.seed = xorshiftStep (generator.seed);
            const auto u = (xorshiftToBipolar (generator.seed) + 1.0f) * 0.5f;

            if (velvetDensity > u)
                n = w >= 0.0f ? velvetHeight : -velvetHeight;

            break;
        }
        default:
            break;
    }

    generator.previousPink = pinkValue;
    generator.previousWhite = w;
    return n;
}

// One sample through the tuned comb; returns the comb's output y.
float combStep (ToneDelayLine& line, float x, float delay, float dampingCoefficient, float feedback, float inputGain) noexcept
{
    // Lengths stay below 2^15, so 32-bit conversions are exact here and spare the slow
    // 64-bit unsigned ones; length + r is positive, so its truncation is its floor.
    const auto length = (float) (std::int32_t) (line.mask + 1);
    // r is the read position and may be negative; adding the power-of-two length and masking wraps
    // it. With length 4096, writeIndex 10 and delay 100.5, r is -90.5, the index is 4005 and frac
    // is 0.5, so the tap interpolates between slots 4005 and 4006.
    const auto r = (float) (std::int32_t) line.writeIndex - delay;
    const auto i = (std::uint64_t) (std::uint32_t) (std::int32_t) (length + r);
    const auto frac = r - floorOf (r);

    const auto first = line.buffer[(size_t) (i & line.mask)];
    const auto second = line.buffer[(size_t) ((i + 1) & line.mask)];
    const auto tap = first + frac * (second - first);

    // A one-pole low-pass inside the loop, so high partials decay faster than the fundamental.
    line.dampingState = line.dampingState + dampingCoefficient * (tap - line.dampingState);
    const auto y = feedback * line.dampingState + inputGain * x;

    line.buffer[(size_t) line.writeIndex] = y;
    line.writeIndex = (line.writeIndex + 1) & line.mask;
    return y;
}

float filterOutput (StateVariableFilter& filter, int type, float in) noexcept
{
    const auto out = filter.process (in);

    switch (type)
    {
        // Type 0 is low-pass. Type 1 is band-pass scaled by k, which keeps its peak from rising
        // with resonance. Type 2 is high-pass, taken as the input minus the damped band and the
        // low part. Any other type is silent.
        case 0:
            return out.low;
        case 1:
            return 1.8f * filter.k * out.band;
        case 2:
            return in - filter.k * out.band - out.low;
        default:
            return 0.0f;
    }
}
} // namespace

float RiserEngine::pitchWheelToSemitones (int wheel) noexcept
{
    // The 14-bit wheel, centred at 8192, maps to ±2 semitones: 0 gives -2 and 12288 gives +1.
    return (float) (wheel - 8192) / 8192.0f * 2.0f;
}

float RiserEngine::noteFrequency (float pitch) noexcept
{
    return 440.0f * std::exp2 ((pitch - 69.0f) / 12.0f);
}

void RiserEngine::start (int note, float velocity, int pitchWheel, std::uint32_t seedBase, const RiserShared& shared)
{
    envelope = 0.0f;
    pitchBend = pitchWheelToSemitones (pitchWheel);

    playedNote = note;
    progress = 0.0f;
    returning = false;
    lengthSeconds = std::max (0.01f, shared.riserLengthSeconds);
    keyHeld = true;
    state = VoiceState::attack;
    swirlPhase = 0.0f;
    crackleGate = 0.0f;
    sampleCounter = 0;

    // Velocity, clamped to 0..1, scales the voice between 0.35 and 1; velocity 0.5 gives 0.675.
    velocityGain = 0.35f + 0.65f * (velocity > 1.0f ? 1.0f : (velocity > 0.0f ? velocity : 0.0f));

    // Each generator's seed is the base seed times its own multiplier plus an offset, so the two
    // channels and the crackle start from different states.
    channelNoise[0].seed = nonZeroSeed (seedBase * 0x9E3779B1u + 17u);
    channelNoise[1].seed = nonZeroSeed (seedBase * 0x85EBCA77u + 91u);
    crackleNoise.seed = nonZeroSeed (seedBase * 0xC2B2AE3Du + 5u);

    for (auto* generator : { &channelNoise[0], &channelNoise[1], &crackleNoise })
    {
        generator->pink.fill (0.0f);
        generator->brown = 0.0f;
        generator->previousPink = 0.0f;
        generator->previousWhite = 0.0f;
    }

    for (auto& line : toneLines)
    {
        std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
        line.dampingState = 0.0f;
        line.writeIndex = 0;
    }

    for (auto* filter : { &filters[0], &filters[1], &crackleFilters[0], &crackleFilters[1] })
    {
        filter->ic1eq = 0.0f;
        filter->ic2eq = 0.0f;
    }

    smoothedNoise.fill (0.0f);

    // Starting at 0.09 makes the level control's first gain 0.3 / sqrt(0.09) = 1. The coefficient
    // gives a one-pole average with a 40 ms time constant.
    meanSquare = 0.09f;
    meanSquareCoefficient = 1.0f - std::exp (-1.0f / (0.04f * sampleRate));

    settings = shared.settings;
    oneShot = settings.play == 1;
    upAndBack = settings.direction == 2;
    updateCoefficients();
}

void RiserEngine::refresh (const RiserShared& shared)
{
    settings = shared.settings;
    oneShot = settings.play == 1;
    upAndBack = settings.direction == 2;
    lengthSeconds = std::max (0.01f, shared.riserLengthSeconds);
}

void RiserEngine::setSampleRate (double rate)
{
    if (! (rate > 0.0))
        return;

    sampleRate = (float) rate;

    // Longer than one period of 20 Hz, the comb's longest delay.
    const auto needed = (std::uint64_t) (sampleRate / 15.0f) + 4;
    std::uint64_t length = 1;

    while (length < needed)
        length *= 2;

    for (auto& line : toneLines)
    {
        line.buffer.assign ((size_t) length, 0.0f);
        line.mask = length - 1;
        line.dampingState = 0.0f;
        line.writeIndex = 0;
    }

    silence();
}

void RiserEngine::silence() noexcept
{
    state = VoiceState::idle;
    envelope = 0.0f;
}

int RiserEngine::getTargetNote() const noexcept
{
    if (settings.targetMode)
        return settings.targetNote;

    const auto span = 12 * std::abs (settings.octaves);
    // In octaves mode, direction 1 goes down and the other directions go up. Played note 60 with
    // two octaves targets 84, or 36 going down.
    return settings.direction == 1 ? playedNote - span : playedNote + span;
}

float RiserEngine::getCurrentPitch() const noexcept
{
    const auto target = getTargetNote();
    const auto c = evaluateCurve (progress, settings);
    return c * (float) (target - playedNote) + (float) playedNote + pitchBend;
}

void RiserEngine::beginRelease() noexcept
{
    if (state == VoiceState::idle || state == VoiceState::release)
        return;

    // Later calls during release or idle return early, so the coefficient is set once per note.
    // With a release of 0.4 s at 48 kHz it is about 0.999604 per sample; the time is held to at
    // least 5 ms.
    state = VoiceState::release;
    // From full level the release reaches its end level 0.0005 after the release time.
    releaseCoefficient = std::exp (std::log (0.0005f) / (std::max (settings.release, 0.005f) * sampleRate));
}

void RiserEngine::updateCoefficients() noexcept
{
    const auto pitch = getCurrentPitch();
    updateCoefficients (pitch, noteFrequency (pitch));
}

void RiserEngine::updateCoefficients (float pitch, float unclampedFrequency) noexcept
{
    const auto rough = settings.rough;
    const auto maxFrequency = 0.45f * sampleRate;

    // The noise-smoothing low-pass sits at 700 × 2^(5 rough) Hz, capped at 0.45 of the rate: rough
    // 0 gives 700 Hz and rough 0.5 about 3960 Hz.
    smoothingCoefficient = 1.0f - std::exp (-twoPi * std::min (maxFrequency, 700.0f * std::exp2 (5.0f * rough)) / sampleRate);

    const auto f = clampTo (unclampedFrequency, 20.0f, maxFrequency);

    // The damping cutoff is 2.5 times the note frequency at rough 0 and 24.5 times at rough 1, so
    // rougher settings keep more high partials ringing.
    const auto a = 1.0f - std::exp (-twoPi * std::min (maxFrequency, (2.5f + 22.0f * (rough * rough)) * f) / sampleRate);
    dampingCoefficient = a;

    // The damping low-pass delays the loop too; the comb takes its phase delay off the period.
    const auto omega = twoPi * f / sampleRate;
    const auto b = 1.0f - a;
    const auto sinOmega = std::sin (omega);
    const auto cosOmega = std::cos (omega);
    // This is the one-pole's phase delay, in samples, at the note frequency.
    combPhaseDelay = std::atan2 (b * sinOmega, 1.0f - b * cosOmega) / omega;

    // Feedback chosen so that the whole loop's gain at the note frequency is B.
    const auto loopGain = 0.995f * std::pow (settings.tone, 0.3f);
    // The one-pole's magnitude at the note frequency. Dividing by it, with a floor of 0.05, lets
    // the feedback make up the damping's loss, capped at 0.9985.
    const auto dampingGain = a / std::sqrt (1.0f - 2.0f * b * cosOmega + b * b);
    combFeedback = std::min (loopGain / std::max (0.05f, dampingGain), 0.9985f);
    // Tone 1 gives a loop gain of 0.995 and an input gain of about 0.1; tone 0 gives 0 and 1, so a
    // stronger loop is fed less input.
    combInputGain = std::sqrt (1.0f - loopGain * loopGain);

    const auto maxCutoff = 0.47f * sampleRate;
    const auto resonance = settings.resonance;

    // The cutoff follows the glide by tracking: with tracking 1, 12 semitones above the played
    // note doubles it, and tracking 0 keeps it fixed.
    const auto cutoff = clampTo (settings.cutoff * std::exp2 (settings.tracking * (pitch - (float) playedNote) / 12.0f), 16.0f, maxCutoff);
    const auto g = std::tan (pi * cutoff / sampleRate);
    const auto k = 1.0f / (14.0f * (resonance * resonance) + 0.6f);

    for (auto& filter : filters)
        setFilterCoefficients (filter, g, k);

    // The crackle high-pass sits at four times the note frequency, never below 2500 Hz, with a
    // fixed damping of 4/3.
    const auto crackleCutoff = clampTo (std::max (4.0f * unclampedFrequency, 2500.0f), 16.0f, maxCutoff);
    const auto crackleG = std::tan (pi * crackleCutoff / sampleRate);

    for (auto& filter : crackleFilters)
        setFilterCoefficients (filter, crackleG, 4.0f / 3.0f);
}

// Attack rises linearly to 1 and then moves to hold; hold changes nothing; release multiplies by
// the release coefficient and drops to idle below 0.0005.
void RiserEngine::stepEnvelope (float attackStep) noexcept
{
    if (state == VoiceState::attack)
    {
        envelope += attackStep;

        if (envelope >= 1.0f)
        {
            envelope = 1.0f;
            state = VoiceState::hold;
        }
    }
    else if (state == VoiceState::release)
    {
        envelope *= releaseCoefficient;

        if (envelope < 0.0005f)
        {
            state = VoiceState::idle;
            envelope = 0.0f;
        }
    }
}

void RiserEngine::stepProgress (float step) noexcept
{
    if (returning)
    {
        progress -= step;

        if (progress <= 0.0f)
        {
            progress = 0.0f;
            beginRelease();
        }

        return;
    }

    if (progress < 1.0f)
    {
        progress = std::min (progress + step, 1.0f);

        if (progress < 1.0f)
            return;
    }

    // Only attack or hold may start the return or the release. A later call at the top checks
    // again, so letting go of a held key there still ends the riser.
    if (state != VoiceState::attack && state != VoiceState::hold)
        return;

    // At the top: a held key in the hold mode keeps the riser on the target.
    if (oneShot || ! keyHeld)
    {
        if (upAndBack)
            returning = true;
        else
            beginRelease();
    }
}

// Adds into the buffers rather than overwriting them, and returns how many samples it produced;
// that is fewer than numSamples when the voice falls idle mid-block.
int RiserEngine::render (float* left, float* right, int numSamples) noexcept
{
    const auto rate = sampleRate;
    const auto maxFrequency = 0.45f * rate;
    const auto maxDelay = (float) toneLines[0].mask - 2.0f;

    const auto colour = settings.noise;
    const auto filterType = settings.filter;
    const auto tone = settings.tone;
    const auto rough = settings.rough;
    const auto roughSquared = rough * rough;
    const auto crackleRuns = rough > 0.001f;
    const auto crackleLevel = std::pow (rough, 1.4f);
    const auto crackleGateDepth = 1.6f * rough;
    const auto velvetDensity = 2000.0f / rate;
    const auto velvetHeight = 0.33f / std::sqrt (velvetDensity);
    const auto width = settings.width;
    const auto swirlDepth = 0.5f * settings.swirl;
    const auto swell = settings.swell;
    const auto swellFloor = 1.0f - swell;
    const auto drive = 1.0f + 2.5f * rough;
    // Brings tanh(drive x) back toward unity: rough 0 gives drive 1 and a normaliser of 1, while
    // rough 1 gives drive 3.5 and a normaliser of 2.
    const auto driveNormaliser = 0.4f * drive + 0.6f;
    const auto attackStep = 1.0f / (0.004f * rate);
    // A 2 s riser at 48 kHz rises by 1/96000 per sample.
    const auto progressStep = 1.0f / (rate * lengthSeconds);

    // getCurrentPitch, with the knob curve's exponent and the span to the target worked out
    // once per block.
    const auto knobExponent = std::exp2 (settings.curve + settings.curve);
    const auto span = (float) (getTargetNote() - playedNote);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto p = progress;

        const auto curveValue = settings.curveMode ? evaluateCurve (p, settings) : std::pow (clampTo (p, 0.0f, 1.0f), knobExponent);
        const auto pitch = curveValue * span + (float) playedNote + pitchBend;
        const auto unclampedFrequency = noteFrequency (pitch);
        const auto f = clampTo (unclampedFrequency, 20.0f, maxFrequency);

        // Coefficients are refreshed on every eighth sample; start zeroes the counter, so a note's
        // first sample refreshes them.
        if ((sampleCounter & 7) == 0)
            updateCoefficients (pitch, unclampedFrequency);

        sampleCounter = (std::int32_t) ((std::uint32_t) sampleCounter + 1u);

        const auto period = rate / f;
        const auto delay = clampTo (period - combPhaseDelay, 2.0f, maxDelay);

        float v[2];

        for (size_t c = 0; c < 2; ++c)
        {
            const auto n = nextNoise (channelNoise[c], colour, velvetDensity, velvetHeight);

            // One-pole smoothing, after which rough² blends back the raw value: rough 0 keeps it
            // fully smoothed and rough 1 keeps it raw.
            const auto s = smoothedNoise[c] + smoothingCoefficient * (n - smoothedNoise[c]);
            smoothedNoise[c] = s;
            const auto x = s + roughSquared * (n - s);

            const auto y = combStep (toneLines[c], x, delay, dampingCoefficient, combFeedback, combInputGain);
            // Tone crossfades from the uncombed noise at 0 to the pure comb output at 1.
            v[c] = x + tone * (y - x);
        }

        meanSquare = meanSquare + meanSquareCoefficient * (0.5f * (v[0] * v[0] + v[1] * v[1]) - meanSquare);
        // Pulls the running RMS toward 0.3, with a gain of at most 24 for very quiet input.
        const auto gain = std::min (0.3f / std::sqrt (meanSquare + 1.0e-9f), 24.0f);

        const auto filteredLeft = filterOutput (filters[0], filterType, gain * v[0]);
        const auto filteredRight = filterOutput (filters[1], filterType, gain * v[1]);

        auto crackle = 0.0f;

        if (crackleRuns)
        {
            const auto x1 = xorshiftStep (crackleNoise.seed);
            const auto x2 = xorshiftStep (x1);
            crackleNoise.seed = x2;

            const auto h1 = crackleFilters[0].processHighPass (xorshiftToBipolar (x1));
            const auto h2 = crackleFilters[1].processHighPass (h1);

            // About 5 % of uniform values exceed 0.9. The gate moves a fifth of the way to its
            // target on each sample, so each hit swells the crackle briefly.
            const auto gateTarget = xorshiftToBipolar (x2) > 0.9f ? 1.0f : 0.0f;
            crackleGate = crackleGate + 0.2f * (gateTarget - crackleGate);
            crackle = crackleLevel * h2 * 0.9f * (1.0f + crackleGateDepth * crackleGate);
        }

        // The stereo image opens from a fifth of its width at the start to all of it at the top.
        const auto mid = 0.5f * (filteredLeft + filteredRight);
        const auto side = 0.5f * (filteredLeft - filteredRight) * width * (0.2f + 0.8f * p);
        const auto preLeft = mid + side + crackle;
        const auto preRight = mid - side + 0.85f * crackle;

        stepEnvelope (attackStep);

        // The swirl rate rises with progress, from 1.5 Hz at the start to about 34 Hz at the top.
        swirlPhase = swirlPhase + 1.5f * std::exp2 (4.5f * p) / rate;
        swirlPhase = swirlPhase - floorOf (swirlPhase);
        const auto swirlGain = 1.0f - swirlDepth * (1.0f - std::cos (twoPi * swirlPhase));
        // At progress 0 the level is 1 - swell, rising to 1 at the top.
        const auto swellGain = std::pow (p, 1.6f) * swell + swellFloor;
        const auto totalGain = swirlGain * swellGain * envelope * velocityGain;

        const auto outLeft = std::tanh (drive * preLeft) / driveNormaliser * totalGain;
        const auto outRight = std::tanh (drive * preRight) / driveNormaliser * totalGain;

        // Advanced only after this sample has used p, so a note's first sample plays at progress
        // 0.
        stepProgress (progressStep);

        if (right != nullptr)
        {
            left[i] += 0.55f * outLeft;
            right[i] += 0.55f * outRight;
        }
        else
        {
            left[i] += 0.55f * 0.5f * (outLeft + outRight);
        }

        // Stops once the release has finished, leaving the rest of the block untouched.
        if (state == VoiceState::idle)
            return i + 1;
    }

    return numSamples;
}
