/*
 * Reduces a stereo rendering to a few short sample excerpts and per-window level figures, writes
 * them as line-oriented text and reads that text back. It also lists where a fresh rendering
 * strays from stored figures. measure fills a ReferenceFigures straight from a buffer. toText and
 * fromText form a round trip whose line order (rate, samples, excerpt blocks, then windows) has to
 * agree on both sides. describeDifferences checks that two sets have the same shape, then compares
 * windows and excerpt samples under a ReferenceTolerance, capping how many lines of each kind it
 * reports.
 */
#include "ReferenceFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace
{
// Nine significant digits give every float back exactly.
juce::String exact (double value)
{
    // 32 characters hold any "%.9g" form of a double, sign and exponent included, and snprintf
    // cuts a longer text rather than writing past the buffer.
    char text[32];
    std::snprintf (text, sizeof (text), "%.9g", value);
    return text;
}

juce::StringArray tokensOf (const juce::String& line)
{
    // fromText's checks on how many tokens a line has rely on the single spaces that toText writes
    // between values.
    return juce::StringArray::fromTokens (line, " ", {});
}

double seconds (int sample, int sampleRate)
{
    // A rate of zero or less, as in a default-constructed ReferenceFigures, gives 0 s instead of
    // dividing by zero.
    return sampleRate > 0 ? (double) sample / sampleRate : 0.0;
}

double rmsOf (const std::vector<float>& samples)
{
    // Squares are summed in double, so a 32-sample excerpt loses nothing to float rounding.
    auto squares = 0.0;

    for (const auto x : samples)
        squares += (double) x * x;

    // An empty excerpt has RMS 0, so its allowance falls back to the tolerance's level floor.
    return samples.empty() ? 0.0 : std::sqrt (squares / (double) samples.size());
}

juce::String sampleSpan (int first, int length, int sampleRate)
{
    // The end time uses first + length, one past the last sample: window 0 at 44100 Hz names
    // samples 0..1023 but ends at 1024 / 44100, about 0.023 s.
    return "samples " + juce::String (first) + ".." + juce::String (first + length - 1) + ", "
           + juce::String (seconds (first, sampleRate), 3) + ".." + juce::String (seconds (first + length, sampleRate), 3)
           + " s";
}
} // namespace

// Reads channels 0 and 1, so the buffer needs at least two channels; a mono rendering has to be
// widened to two equal sides first.
ReferenceFigures ReferenceFigures::measure (const juce::AudioBuffer<float>& stereo, int sampleRate, const std::vector<int>& excerptStarts)
{
    ReferenceFigures figures;
    figures.sampleRate = sampleRate;
    figures.numSamples = stereo.getNumSamples();

    const auto* left = stereo.getReadPointer (0);
    const auto* right = stereo.getReadPointer (1);

    for (const auto wanted : excerptStarts)
    {
        Excerpt excerpt;
        // Moves each requested start so the excerpt ends inside the buffer: with 26460 samples, a
        // wanted start of 26440 becomes 26460 - 32 = 26428.
        const auto start = juce::jlimit (0, std::max (0, figures.numSamples - excerptLength), wanted);
        excerpt.start = start;
        excerpt.left.assign (left + start, left + start + excerptLength);
        excerpt.right.assign (right + start, right + start + excerptLength);
        figures.excerpts.push_back (std::move (excerpt));
    }

    // Only whole windows are measured. 26460 samples give 25 windows covering 25600 samples, and
    // the last 860 samples appear in no window.
    for (int start = 0; start + windowSize <= figures.numSamples; start += windowSize)
    {
        auto leftSquares = 0.0, rightSquares = 0.0, sideSquares = 0.0, midSquares = 0.0;

        for (int i = start; i < start + windowSize; ++i)
        {
            const auto l = (double) left[i];
            const auto r = (double) right[i];
            leftSquares += l * l;
            rightSquares += r * r;
            // 0.25 (l - r)² is ((l - r) / 2)², the squared side signal; the next line does the
            // same for the mid.
            sideSquares += 0.25 * (l - r) * (l - r);
            midSquares += 0.25 * (l + r) * (l + r);
        }

        Window window;
        window.rmsLeft = std::sqrt (leftSquares / windowSize);
        window.rmsRight = std::sqrt (rightSquares / windowSize);
        // The window length cancels out of the ratio of the two RMS values. l = 1, r = 0 gives
        // side 0.25 and mid 0.25, so a ratio of 1; l = r gives 0. Silence gives no mid and is
        // reported as 0.
        window.sideToMid = midSquares > 0.0 ? std::sqrt (sideSquares / midSquares) : 0.0;
        figures.windows.push_back (window);
    }

    return figures;
}

// The heading line gets a leading '#', so fromText skips it. Any further line inside the heading
// must start with '#' itself to be skipped.
juce::String ReferenceFigures::toText (const juce::String& heading) const
{
    juce::String text;
    text << "# " << heading << "\n";
    text << "rate " << sampleRate << "\n";
    text << "samples " << numSamples << "\n";

    for (const auto& excerpt : excerpts)
    {
        // The sample count follows the start, and that many "left right" lines follow this line.
        text << "excerpt " << excerpt.start << " " << (int) excerpt.left.size() << "\n";
        text << "# left right\n";

        for (size_t i = 0; i < excerpt.left.size(); ++i)
            text << exact (excerpt.left[i]) << " " << exact (excerpt.right[i]) << "\n";
    }

    // windowSize is written so that fromText can reject figures measured with a different window
    // length.
    text << "windows " << (int) windows.size() << " " << windowSize << "\n";
    text << "# window rmsLeft rmsRight sideToMid\n";

    for (size_t i = 0; i < windows.size(); ++i)
        text << (int) i << " " << exact (windows[i].rmsLeft) << " " << exact (windows[i].rmsRight) << " "
             << exact (windows[i].sideToMid) << "\n";

    return text;
}

// Drops blank lines and lines starting with '#', then expects rate, samples, any number of excerpt
// blocks and the windows block in that order. Any line of the wrong shape yields nullopt.
std::optional<ReferenceFigures> ReferenceFigures::fromText (const juce::String& text)
{
    juce::StringArray lines;

    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.isNotEmpty() && ! line.startsWithChar ('#'))
            lines.add (line);

    ReferenceFigures figures;
    auto index = 0;

    // Past the last line, next returns an empty array, so a truncated file fails the size checks
    // instead of reading out of range.
    const auto next = [&]() { return index < lines.size() ? tokensOf (lines[index++]) : juce::StringArray(); };

    auto tokens = next();

    if (tokens.size() != 2 || tokens[0] != "rate")
        return std::nullopt;

    figures.sampleRate = tokens[1].getIntValue();
    tokens = next();

    if (tokens.size() != 2 || tokens[0] != "samples")
        return std::nullopt;

    figures.numSamples = tokens[1].getIntValue();

    // Excerpt blocks continue for as long as a line has three tokens beginning with "excerpt"; the
    // first other line must be the windows header. A file with no excerpts is accepted.
    for (tokens = next(); tokens.size() == 3 && tokens[0] == "excerpt"; tokens = next())
    {
        Excerpt excerpt;
        excerpt.start = tokens[1].getIntValue();

        for (auto n = tokens[2].getIntValue(); n > 0; --n)
        {
            const auto pair = next();

            if (pair.size() != 2)
                return std::nullopt;

            excerpt.left.push_back (pair[0].getFloatValue());
            excerpt.right.push_back (pair[1].getFloatValue());
        }

        figures.excerpts.push_back (std::move (excerpt));
    }

    // Windows measured with another windowSize cannot be compared index by index, so such a file
    // counts as unreadable.
    if (tokens.size() != 3 || tokens[0] != "windows" || tokens[2].getIntValue() != windowSize)
        return std::nullopt;

    for (auto n = tokens[1].getIntValue(); n > 0; --n)
    {
        const auto row = next();

        if (row.size() != 4)
            return std::nullopt;

        figures.windows.push_back ({ row[1].getDoubleValue(), row[2].getDoubleValue(), row[3].getDoubleValue() });
    }

    return figures;
}

// Shape first, then value comparisons.
juce::StringArray describeDifferences (const ReferenceFigures& rendered, const ReferenceFigures& stored,
                                       const ReferenceTolerance& tolerance, int maxReported)
{
    // A shape mismatch returns a single line and skips every value comparison, since comparing
    // index by index would pair windows or excerpts that do not belong together.
    if (rendered.sampleRate != stored.sampleRate || rendered.numSamples != stored.numSamples
        || rendered.excerpts.size() != stored.excerpts.size() || rendered.windows.size() != stored.windows.size())
        return { "the rendering's shape differs: rate " + juce::String (rendered.sampleRate) + ", "
                 + juce::String (rendered.numSamples) + " samples against rate " + juce::String (stored.sampleRate) + ", "
                 + juce::String (stored.numSamples) + " samples" };

    // The windows first, since they tell where in the riser the sound changed; then the samples.
    juce::StringArray windowLines, sampleLines;

    for (size_t w = 0; w < stored.windows.size(); ++w)
    {
        const auto& ours = rendered.windows[w];
        const auto& theirs = stored.windows[w];
        const auto where = "window " + juce::String ((int) w) + " ("
                           + sampleSpan ((int) w * ReferenceFigures::windowSize, ReferenceFigures::windowSize, stored.sampleRate)
                           + ")";

        // Allowed error is relative to the stored RMS with an absolute floor: level 1e-5 on b =
        // 0.2 allows 2e-6, while b = 0 allows the floor. The negated <= also reports a NaN,
        // because every comparison with NaN is false.
        for (const auto& [what, a, b] : { std::tuple { "left RMS", ours.rmsLeft, theirs.rmsLeft },
                                          std::tuple { "right RMS", ours.rmsRight, theirs.rmsRight } })
            if (! (std::abs (a - b) <= std::max (tolerance.level * std::abs (b), tolerance.levelFloor)))
                windowLines.add (where + ": " + what + " " + exact (a) + " against " + exact (b));

        // Side to mid is compared absolutely, since it is already a ratio.
        if (! (std::abs (ours.sideToMid - theirs.sideToMid) <= tolerance.sideToMid))
            windowLines.add (where + ": side to mid " + exact (ours.sideToMid) + " against " + exact (theirs.sideToMid));
    }

    for (size_t e = 0; e < stored.excerpts.size(); ++e)
    {
        const auto& ours = rendered.excerpts[e];
        const auto& theirs = stored.excerpts[e];

        // Only the left length is compared; a moved or resized excerpt gives one line and none of
        // its samples.
        if (ours.start != theirs.start || ours.left.size() != theirs.left.size())
        {
            sampleLines.add ("excerpt " + juce::String ((int) e) + " starts or ends elsewhere");
            continue;
        }

        // Samples are compared relative to the excerpt's level, so a quiet passage counts as
        // much as a loud one.
        const auto leftAllowed = std::max (tolerance.sample * rmsOf (theirs.left), tolerance.levelFloor);
        // Level 1e-5 against an excerpt RMS of 0.1 allows 1e-6 on each sample of that side.
        const auto rightAllowed = std::max (tolerance.sample * rmsOf (theirs.right), tolerance.levelFloor);

        for (size_t i = 0; i < theirs.left.size(); ++i)
        {
            // The reported sample is the absolute sample position in the rendering, not the index
            // within the excerpt.
            const auto sample = theirs.start + (int) i;

            for (const auto& [side, a, b, allowed] : { std::tuple { "left", ours.left[i], theirs.left[i], leftAllowed },
                                                       std::tuple { "right", ours.right[i], theirs.right[i], rightAllowed } })
                if (! (std::abs ((double) a - (double) b) <= allowed))
                    sampleLines.add ("excerpt " + juce::String ((int) e) + ", " + side + " sample " + juce::String (sample)
                                     + " (" + juce::String (seconds (sample, stored.sampleRate), 4) + " s): " + exact (a)
                                     + " against " + exact (b));
        }
    }

    juce::StringArray found;

    // Window lines come before sample lines. Each kind is cut at maxReported: 12 window lines with
    // maxReported 5 give 5 lines plus "... and 7 more of these".
    for (const auto* lines : { &windowLines, &sampleLines })
    {
        for (int i = 0; i < std::min (lines->size(), maxReported); ++i)
            found.add (lines->getReference (i));

        if (lines->size() > maxReported)
            found.add ("... and " + juce::String (lines->size() - maxReported) + " more of these");
    }

    return found;
}
