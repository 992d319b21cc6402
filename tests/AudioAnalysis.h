/*
 * Measures rendered audio for tests. A radix-2 FFT feeds powerSpectrum, and octaveBandDecibels and
 * spectralSlope read that spectrum's bins, deriving the bin width from its size.
 * pitchByAutocorrelation and kurtosis work directly on the samples. Every function is inline and
 * stateless.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <vector>

// Measurements on rendered audio: pitch by autocorrelation, colour by spectral slope.
namespace AudioAnalysis
{
// Iterative radix-2 transform with the forward sign, unscaled. The size must be a power of two,
// because both the bit reversal and the butterflies halve and double by two.
inline void fftInPlace (std::vector<std::complex<double>>& data)
{
    const auto n = data.size();

    // Bit-reversal permutation: j holds the reversed index of i and is incremented from the top
    // bit down, clearing each carried one. Swapping only when i < j moves each pair once. For n =
    // 8, i = 1 gives j = 4 and i = 3 gives j = 6.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;

        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j ^= bit;

        if (i < j)
            std::swap (data[i], data[j]);
    }

    // Each stage doubles the sub-transform length; step is that length's twiddle factor, and w
    // walks through its powers.
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto angle = -2.0 * juce::MathConstants<double>::pi / (double) length;
        const std::complex<double> step (std::cos (angle), std::sin (angle));

        for (size_t start = 0; start < n; start += length)
        {
            std::complex<double> w (1.0, 0.0);

            for (size_t k = 0; k < length / 2; ++k)
            {
                const auto even = data[start + k];
                const auto odd = data[start + k + length / 2] * w;
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
}

// Averaged power spectrum of Hann-windowed, half-overlapping frames of a power-of-two size.
inline std::vector<double> powerSpectrum (const float* samples, int numSamples, int frameSize = 4096)
{
    // There are frameSize / 2 + 1 bins, from DC to Nyquist. Frames are summed and the frame count
    // is never divided out, so with fewer than frameSize samples every bin stays zero.
    std::vector<double> power ((size_t) frameSize / 2 + 1, 0.0);
    std::vector<std::complex<double>> frame ((size_t) frameSize);

    // Hop of half a frame; a trailing partial frame is dropped.
    for (int start = 0; start + frameSize <= numSamples; start += frameSize / 2)
    {
        for (int i = 0; i < frameSize; ++i)
        {
            // Periodic Hann window: it divides by frameSize, not frameSize - 1.
            const auto window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / frameSize);
            frame[(size_t) i] = { window * samples[start + i], 0.0 };
        }

        fftInPlace (frame);

        for (size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm (frame[k]);
    }

    return power;
}

// Mean power per bin of the octave band around a centre frequency, in dB.
inline double octaveBandDecibels (const std::vector<double>& power, double sampleRate, double centre)
{
    // power.size() - 1 is frameSize / 2, so 48000 Hz with 4096-point frames gives bins 11.72 Hz
    // wide.
    const auto binWidth = sampleRate / (2.0 * (double) (power.size() - 1));
    // Edges at centre / √2 and centre × √2: at 11.72 Hz per bin, centre 1000 spans bins 61 to 120.
    const auto first = (size_t) std::ceil (centre / std::sqrt (2.0) / binWidth);
    const auto last = std::min (power.size() - 1, (size_t) std::floor (centre * std::sqrt (2.0) / binWidth));
    auto sum = 0.0;

    for (auto k = first; k <= last; ++k)
        sum += power[k];

    // The tiny offset keeps log10 finite on a silent band.
    return 10.0 * std::log10 (sum / (double) (last - first + 1) + 1.0e-300);
}

// Least-squares slope of the octave-band levels, in dB per octave, from lowCentre upwards.
inline double spectralSlope (const std::vector<double>& power, double sampleRate, double lowCentre, int numOctaves)
{
    // Regression of the band level in dB on the octave index 0 … numOctaves - 1. It needs at least
    // two octaves, or the denominator below is zero.
    auto sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;

    for (int i = 0; i < numOctaves; ++i)
    {
        const auto y = octaveBandDecibels (power, sampleRate, lowCentre * std::pow (2.0, i));
        sumX += i;
        sumY += y;
        sumXX += (double) i * i;
        sumXY += i * y;
    }

    return (numOctaves * sumXY - sumX * sumY) / (numOctaves * sumXX - sumX * sumX);
}

// Fundamental frequency by normalised autocorrelation: the shortest lag whose peak comes
// within 10 % of the best one (so a doubled period is not mistaken for the period),
// refined by a parabola through its neighbours.
inline double pitchByAutocorrelation (const float* samples, int numSamples, double sampleRate,
                                      double minFrequency = 40.0, double maxFrequency = 4000.0)
{
    // At 48000 Hz, 4000 Hz gives lag 12 and 40 Hz gives lag 1200.
    const auto minLag = (int) std::floor (sampleRate / maxFrequency);
    const auto maxLag = (int) std::ceil (sampleRate / minFrequency);
    // Every lag sums over the same leading span, so i + lag stays below numSamples up to lag
    // maxLag + 1.
    const auto span = numSamples - maxLag - 1;
    std::vector<double> r ((size_t) maxLag + 2, 0.0);

    // One extra lag on each side lets the peak test and the parabola read r at lag ± 1.
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        auto cross = 0.0, energyA = 0.0, energyB = 0.0;

        for (int i = 0; i < span; ++i)
        {
            cross += (double) samples[i] * samples[i + lag];
            energyA += (double) samples[i] * samples[i];
            energyB += (double) samples[i + lag] * samples[i + lag];
        }

        // Normalising by both windows' energies keeps r within [-1, 1], independent of level.
        r[(size_t) lag] = cross / std::sqrt (energyA * energyB + 1.0e-300);
    }

    auto best = 0.0;

    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, r[(size_t) lag]);

    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const auto here = r[(size_t) lag];

        // The first local maximum within 90 % of the best is the shortest qualifying lag.
        if (here >= 0.9 * best && here >= r[(size_t) lag - 1] && here >= r[(size_t) lag + 1])
        {
            const auto left = r[(size_t) lag - 1], right = r[(size_t) lag + 1];
            const auto curvature = left - 2.0 * here + right;
            // Parabola vertex: left 0.8, here 1.0 and right 0.9 give curvature -0.3 and offset
            // +1/6 lag, toward the higher neighbour.
            const auto offset = curvature < 0.0 ? 0.5 * (left - right) / curvature : 0.0;
            return sampleRate / ((double) lag + offset);
        }
    }

    return 0.0;
}

// Fourth moment over the squared second: 3 for Gaussian noise, more for sparse impulses.
inline double kurtosis (const float* samples, int numSamples)
{
    // Population moments, divided by numSamples; the result is not excess kurtosis.
    auto mean = 0.0;

    for (int i = 0; i < numSamples; ++i)
        mean += samples[i];

    mean /= numSamples;
    auto m2 = 0.0, m4 = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto d = samples[i] - mean;
        m2 += d * d;
        m4 += d * d * d * d;
    }

    m2 /= numSamples;
    m4 /= numSamples;
    return m4 / (m2 * m2);
}
} // namespace AudioAnalysis
