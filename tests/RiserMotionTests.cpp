#include "engine/RiserEngine.h"
#include "engine/TolvaquenProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// What changes along a rise besides the pitch: the stereo image opening and the swirl
// speeding up. Both are read from one voice's output over a one-shot rise upwards.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;
constexpr std::uint32_t seed = 0x2545F491u;
constexpr int oneShot = 1, up = 0;

RiserSettings oneShotRiseUp()
{
    auto settings = TolvaquenProcessor().readRiserSettings();
    settings.play = oneShot;
    settings.direction = up;
    settings.swell = 0.0f;
    settings.release = 1.0f; // the top goes on sounding long enough to be measured
    return settings;
}

// One voice played on its own with a fixed seed, so that two renders that differ in one
// setting carry the same noise sample for sample.
juce::AudioBuffer<float> renderRise (const RiserSettings& settings, double riserSeconds, double seconds)
{
    RiserShared shared;
    shared.settings = settings;
    shared.riserLengthSeconds = (float) riserSeconds;

    RiserEngine engine;
    engine.setSampleRate (sampleRate);
    engine.start (60, 1.0f, 8192, seed, shared);

    const auto total = (int) std::ceil (seconds * sampleRate);
    juce::AudioBuffer<float> out (2, total);
    out.clear();

    for (int start = 0; start < total; start += blockSize)
        engine.render (out.getWritePointer (0, start), out.getWritePointer (1, start), std::min (blockSize, total - start));

    return out;
}

// RMS of (L - R) / 2 over RMS of (L + R) / 2.
double sideToMid (const juce::AudioBuffer<float>& out, int start, int numSamples)
{
    auto side = 0.0, mid = 0.0;

    for (int i = start; i < start + numSamples; ++i)
    {
        const auto l = (double) out.getSample (0, i), r = (double) out.getSample (1, i);
        side += (l - r) * (l - r);
        mid += (l + r) * (l + r);
    }

    return std::sqrt (side / mid);
}

struct Line
{
    double intercept, slope;
};

Line fitLine (const std::vector<double>& x, const std::vector<double>& y)
{
    const auto n = (double) x.size();
    auto sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;

    for (size_t i = 0; i < x.size(); ++i)
    {
        sumX += x[i];
        sumY += y[i];
        sumXX += x[i] * x[i];
        sumXY += x[i] * y[i];
    }

    const auto slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
    return { (sumY - slope * sumX) / n, slope };
}

// Of measured-over-expected ratios, the index of the one farthest from 1: checking that one
// reports a failure once, with its place, rather than once per window.
size_t farthestFromOne (const std::vector<double>& ratios)
{
    const auto distance = [] (double a, double b) { return std::abs (a - 1.0) < std::abs (b - 1.0); };
    return (size_t) std::distance (ratios.begin(), std::max_element (ratios.begin(), ratios.end(), distance));
}

//==============================================================================
// Left and right noise are independent and equally loud, and everything after them up to the
// width stage (loudness follower, filter) treats both sides alike, so the side-to-mid ratio
// is the width factor itself: a fifth at the start, 1 at the top, in a straight line in the
// rise progress. No crackle (rough 0), which would add to the sides unequally, and no swirl
// or swell. The voice's tanh sees both sides near the follower's 0.3 RMS, where it bends
// little, and bends both alike.
//
// Violet noise keeps the most bandwidth past the 700 Hz smoothing, so a window holds the most
// independent samples. Windows of 0.1 s over a 4 s rise (40 of them, p steps of 0.025): over
// 200 seeds each window's ratio lay within 8.3 % of the straight line (the worst in the first
// window, where the follower's gain is still climbing and so favours the window's later,
// wider end), the fitted line's start within 0.197..0.208 and its slope within 0.781..0.808,
// and a quarter second after the top within 0.954..1.031. The tolerances below give 1.5 to
// 2.5 times that spread, and stay far from a ramp that stops at 0.8.
TEST (RiserMotion, StereoWidthOpensFromAFifthToFullInAStraightLine)
{
    constexpr double riserSeconds = 4.0;
    constexpr int window = 4800;

    auto settings = oneShotRiseUp();
    settings.noise = 4;
    settings.tone = 0.0f;
    settings.rough = 0.0f;
    settings.cutoff = 20000.0f;
    settings.tracking = 0.0f;
    settings.resonance = 0.0f;
    settings.swirl = 0.0f;
    settings.width = 1.0f;

    const auto riseSamples = (int) (riserSeconds * sampleRate);
    const auto out = renderRise (settings, riserSeconds, riserSeconds + 0.25);

    std::vector<double> progress, ratio, toLine;

    for (int start = 0; start + window <= riseSamples; start += window)
    {
        progress.push_back ((start + 0.5 * window) / riseSamples);
        ratio.push_back (sideToMid (out, start, window));
        toLine.push_back (ratio.back() / (0.2 + 0.8 * progress.back()));
    }

    const auto worst = farthestFromOne (toLine);
    EXPECT_NEAR (toLine[worst], 1.0, 0.12) << "window at p " << progress[worst] << ", ratio " << ratio[worst];

    const auto line = fitLine (progress, ratio);
    EXPECT_NEAR (line.intercept, 0.2, 0.02);
    EXPECT_NEAR (line.slope, 0.8, 0.04);

    // After the top the one-shot riser is releasing at progress 1: full width.
    EXPECT_NEAR (sideToMid (out, riseSamples, out.getNumSamples() - riseSamples), 1.0, 0.08);
}

//==============================================================================
// The same voice rendered with swirl 1 and swirl 0 from the same seed: the swirl scales the
// output after the soft clipper, so their ratio is the tremolo gain itself, free of the noise.
// Each cycle passes half gain twice, on its way into the dip and out of it, so successive
// half-gain crossings are half a cycle apart and give the rate, which belongs to the progress
// at their midpoint.
//
// An 8 s rise shows several slow cycles at the start (four and a half below 3.3 Hz in its
// first quarter). The progress is summed in single precision, and the rounding of each step
// runs parts of the rise up to 0.8 % fast or slow (measured), so each half cycle is allowed 2 %
// from the exponential, the fitted start (measured 0.6 % low) 2 % and the fitted slope (0.02
// octave steep) 0.1 octave. The top is measured in the release, at progress 1, where nothing
// drifts: 33.94 Hz to within 0.001 Hz, allowed 0.1 Hz.
TEST (RiserMotion, SwirlDipsToSilenceAndSpeedsUpFromOneAndAHalfToThirtyFourHertz)
{
    constexpr double riserSeconds = 8.0;
    constexpr double seconds = riserSeconds + 0.5;
    const auto riseSamples = riserSeconds * sampleRate;

    auto settings = oneShotRiseUp();
    settings.swirl = 0.0f;
    const auto steady = renderRise (settings, riserSeconds, seconds);
    settings.swirl = 1.0f;
    const auto swirled = renderRise (settings, riserSeconds, seconds);

    // Per sample, the least-squares gain over both sides.
    std::vector<double> gain ((size_t) steady.getNumSamples(), 1.0);

    for (int i = 0; i < steady.getNumSamples(); ++i)
    {
        const auto l = (double) steady.getSample (0, i), r = (double) steady.getSample (1, i);
        const auto energy = l * l + r * r;

        if (energy > 0.0)
            gain[(size_t) i] = (l * swirled.getSample (0, i) + r * swirled.getSample (1, i)) / energy;
        else if (i > 0)
            gain[(size_t) i] = gain[(size_t) i - 1];
    }

    std::vector<double> crossings;

    for (size_t i = 1; i < gain.size(); ++i)
        if ((gain[i - 1] - 0.5) * (gain[i] - 0.5) < 0.0)
            crossings.push_back ((double) i - 1.0 + (gain[i - 1] - 0.5) / (gain[i - 1] - gain[i]));

    ASSERT_GT (crossings.size(), 100u);
    EXPECT_GT (gain.front(), 0.99); // it starts at full level, on its way into the first dip

    std::vector<double> progress, rates, toExponential, riseProgress, riseLog2Rate, topRates;
    auto shallowestDip = 0.0, lowestPeak = 1.0;

    for (size_t k = 1; k < crossings.size(); ++k)
    {
        const auto from = crossings[k - 1], to = crossings[k];
        const auto rate = 0.5 * sampleRate / (to - from);
        const auto p = std::min (1.0, 0.5 * (from + to) / riseSamples);

        progress.push_back (p);
        rates.push_back (rate);
        toExponential.push_back (rate / (1.5 * std::exp2 (4.5 * p)));

        // Odd half cycles lie round a dip, even ones round a peak.
        const auto begin = gain.begin() + (std::ptrdiff_t) std::ceil (from);
        const auto end = gain.begin() + (std::ptrdiff_t) std::ceil (to);

        if (k % 2 == 1)
            shallowestDip = std::max (shallowestDip, *std::min_element (begin, end));
        else
            lowestPeak = std::min (lowestPeak, *std::max_element (begin, end));

        if (to < riseSamples)
        {
            riseProgress.push_back (p);
            riseLog2Rate.push_back (std::log2 (rate));
        }
        else if (from > riseSamples + 0.05 * sampleRate)
        {
            topRates.push_back (rate);
        }
    }

    EXPECT_LT (shallowestDip, 0.001);
    EXPECT_GT (lowestPeak, 0.999);

    const auto worst = farthestFromOne (toExponential);
    EXPECT_NEAR (toExponential[worst], 1.0, 0.02) << "half cycle " << worst + 1 << " at p " << progress[worst] << ", " << rates[worst] << " Hz";

    // Exponential in the progress: the log of the rate is a straight line, whose start is
    // the rate at progress 0 and whose slope is the number of octaves it climbs.
    const auto line = fitLine (riseProgress, riseLog2Rate);
    EXPECT_NEAR (std::exp2 (line.intercept), 1.5, 0.03);
    EXPECT_NEAR (line.slope, 4.5, 0.1);

    ASSERT_GE (topRates.size(), 10u);
    EXPECT_NEAR (*std::min_element (topRates.begin(), topRates.end()), 33.94, 0.1);
    EXPECT_NEAR (*std::max_element (topRates.begin(), topRates.end()), 33.94, 0.1);
}
} // namespace
