/*
 * Renders TolvaquenEditor::Content to images and checks pixels: the background gradient and accent
 * strip, the glow as a function of glow, the faint figure over everything, and the title between
 * two rules. It also checks that removing the embedded pictures changes only the badge box.
 * renderWhole snapshots the whole component, children and overlay included, while renderBackground
 * calls paint alone, so comparing the two isolates the overlay. Colours are compared channel by
 * channel within a tolerance. laidOver lets JUCE blend expected colours so that its rounding
 * matches the renderer's.
 */
#include "editor/Palette.h"
#include "editor/TitleLayout.h"
#include "editor/TolvaquenEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using Content = TolvaquenEditor::Content;

// The glow centre, which is also where the figure's energy ball lies, in surface coordinates.
const juce::Point<int> ballCentre { 690, 290 };
const juce::Rectangle<int> badgeBox { 18, 12, 88, 88 };

juce::Image renderWhole (Content& content)
{
    content.setSize (980, 680);
    // Snapshot at scale 1, not clipped to a parent.
    return content.createComponentSnapshot (content.getLocalBounds(), false, 1.0f);
}

// What the surface paints under the controls, without the overlay.
juce::Image renderBackground (Content& content)
{
    content.setSize (980, 680);
    // The image is cleared to transparent so that it holds only what paint draws.
    juce::Image image (juce::Image::ARGB, 980, 680, true);
    juce::Graphics g (image);
    content.paint (g);
    return image;
}

testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // Any channel, alpha included, off by more than tolerance fails, and the message shows both
    // colours.
    const auto channelOff = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) > tolerance; };

    if (channelOff (actual.getRed(), expected.getRed()) || channelOff (actual.getGreen(), expected.getGreen())
        || channelOff (actual.getBlue(), expected.getBlue()) || channelOff (actual.getAlpha(), expected.getAlpha()))
        return testing::AssertionFailure() << actual.toDisplayString (true) << " is not within " << tolerance
                                           << " of " << expected.toDisplayString (true);

    return testing::AssertionSuccess();
}

// JUCE's own blending of a translucent colour onto an opaque one.
juce::Colour laidOver (juce::Colour base, juce::Colour top)
{
    // Blending on a one-pixel image reproduces JUCE's own compositing and rounding instead of
    // reimplementing them.
    juce::Image pixel (juce::Image::ARGB, 1, 1, false);
    pixel.setPixelAt (0, 0, base);
    juce::Graphics g (pixel);
    g.setColour (top);
    g.fillAll();
    return pixel.getPixelAt (0, 0);
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;

    return count;
}

// Counts pixels within tolerance of colour inside area, in image coordinates.
int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourNear (image.getPixelAt (x, y), colour, tolerance))
                ++count;

    return count;
}
} // namespace

TEST (Content, ParsesBothEmbeddedPicturesAndStartsWithoutGlow)
{
    const Content content;

    ASSERT_NE (content.badge, nullptr);
    ASSERT_NE (content.figure, nullptr);
    // -1 means no voice; the glow tests show that negative values draw nothing.
    EXPECT_EQ (content.glow, -1.0f);

    // Stretching the figure over the surface must map its coordinates one to one, so that
    // the glow lands on the energy ball.
    EXPECT_EQ (content.figure->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 980.0f, 680.0f));
}

TEST (Content, AccentStripRunsFromGoldThroughOrangeToAccent)
{
    Content content;
    const auto image = renderWhole (content);

    const struct
    {
        int x;
        juce::Colour expected;
    } cases[] = { { 0, Palette::gold }, { 490, juce::Colour (0xffff7a2a) }, { 979, Palette::accent } };

    for (const auto& c : cases)
        for (int y = 0; y < 3; ++y)
            EXPECT_TRUE (colourNear (image.getPixelAt (c.x, y), c.expected, 3)) << "x " << c.x << ", y " << y;

    // Row y 3 lies just below the strip, where the background shows.
    EXPECT_TRUE (colourNear (image.getPixelAt (490, 3), Palette::navy, 3));
}

TEST (Content, BackgroundFallsFromNavyAtTheTopCentreToDeepNavy)
{
    Content content;
    const auto image = renderBackground (content);

    const struct
    {
        int x, y;
        juce::Colour expected;
    } cases[] = {
        { 490, 5, Palette::navy },
        { 490, 299, juce::Colour (0xff0a2147) }, // 0.55 of the radius 0.8 h
        { 490, 600, Palette::deepNavy },
        { 0, 679, Palette::deepNavy },
        { 979, 679, Palette::deepNavy },
        { 979, 300, Palette::deepNavy },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (colourNear (image.getPixelAt (c.x, c.y), c.expected, 2)) << "at " << c.x << ", " << c.y;
}

TEST (Content, GlowIsDrawnOnlyFromZeroUpToTwo)
{
    // Every value outside [0, 2), NaN and infinity included, must leave the image identical to the
    // background. With the figure removed, the only possible overlay is the glow.
    for (const auto glow : { -1.0f, -0.001f, 2.0f, 3.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity() })
    {
        Content content;
        content.figure.reset();
        content.glow = glow;

        EXPECT_EQ (countDifferentPixels (renderWhole (content), renderBackground (content), { 0, 0, 980, 680 }), 0)
            << "glow " << glow;
    }
}

TEST (Content, GlowRadiusAndAlphaFollowTheLevel)
{
    const struct
    {
        float glow;
        int radius;
        int alpha;
    } cases[] = { { 0.0f, 70, 26 }, { 1.0f, 180, 97 } };

    // The cases follow radius = 110 × glow + 70 and alpha = round ((0.28 × glow + 0.1) × 255):
    // glow 1 gives radius 180 and 96.9, rounded to 97.
    for (const auto& c : cases)
    {
        Content content;
        content.figure.reset();
        content.glow = c.glow;

        const auto background = renderBackground (content);
        const auto image = renderWhole (content);

        // The centre carries the full alpha: compare with light cyan of that alpha laid on the same background.
        const auto under = background.getPixelAt (ballCentre.x, ballCentre.y);
        const auto expected = laidOver (under, Palette::lightCyan.withAlpha ((juce::uint8) c.alpha));
        EXPECT_TRUE (colourNear (image.getPixelAt (ballCentre.x, ballCentre.y), expected, 1)) << "glow " << c.glow;

        // The gradient fades linearly to nothing at the radius, so test just inside and just outside it.
        const auto inside = c.radius - 6;
        // Six pixels inside the edge the fade still shows; two pixels outside, nothing is drawn.
        const auto outside = c.radius + 2;

        const juce::Point<int> directions[] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };

        for (const auto direction : directions)
        {
            const auto in = ballCentre + direction * inside;
            const auto out = ballCentre + direction * outside;

            EXPECT_NE (image.getPixelAt (in.x, in.y), background.getPixelAt (in.x, in.y)) << "glow " << c.glow;
            EXPECT_EQ (image.getPixelAt (out.x, out.y), background.getPixelAt (out.x, out.y)) << "glow " << c.glow;
        }
    }
}

TEST (Content, FigureLiesFaintlyOverEverythingWithOrWithoutGlow)
{
    // The figure is drawn for every glow value; the values chosen draw no glow, so only the figure
    // changes the centre.
    for (const auto glow : { -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        Content content;
        content.glow = glow;

        const auto background = renderBackground (content);
        const auto image = renderWhole (content);

        // The ball's white core, at the figure's opacity of 0.11.
        const auto under = background.getPixelAt (ballCentre.x, ballCentre.y);
        // The white core at opacity 0.11, approximated by interpolation within 2 per channel.
        const auto expected = under.interpolatedWith (Palette::white, 0.11f);
        EXPECT_TRUE (colourNear (image.getPixelAt (ballCentre.x, ballCentre.y), expected, 2)) << "glow " << glow;

        // The figure leaves this corner untouched, so the pixel must equal the background.
        EXPECT_EQ (image.getPixelAt (940, 640), background.getPixelAt (940, 640)) << "glow " << glow;
    }
}

TEST (Content, TitleSitsCentredBetweenTwoRules)
{
    Content content;
    const auto image = renderBackground (content);
    const juce::Colour ruleColour (0xff2f7fc4);

    // The rules are drawn on row y 68.
    const auto isRule = [&] (int x) { return colourNear (image.getPixelAt (x, 68), ruleColour, 2); };

    // The rules span x 122 to x 330 from their outer ends.
    EXPECT_FALSE (isRule (121));
    ASSERT_TRUE (isRule (122));
    ASSERT_TRUE (isRule (329));
    EXPECT_FALSE (isRule (330));

    // Walk inward from each outer end until the rule stops.
    auto leftEnd = 122;
    while (isRule (leftEnd + 1))
        ++leftEnd;

    auto rightStart = 329;
    while (isRule (rightStart - 1))
        --rightStart;

    // Lengths counted from the outer ends: pixels 122 … leftEnd, and rightStart … 329.
    const auto leftLength = leftEnd - 121;
    const auto rightLength = 330 - rightStart;

    EXPECT_GE (leftLength, 6);
    EXPECT_GE (rightLength, 6);
    // Equal lengths within a pixel mean the title is centred between the rules.
    EXPECT_NEAR (leftLength, rightLength, 1);

    // The rules are 1 px high, so the rows just above and below must be clear.
    for (const auto y : { 67, 69 })
        EXPECT_FALSE (colourNear (image.getPixelAt (124, y), ruleColour, 2)) << "y " << y;

    // The text lies between the rules, keeping clear of them, and stands on the baseline y 73.
    const juce::Colour titleColour (0xff8fd0ff);
    // The text window keeps 7 px and 6 px off the inner rule ends, and the margins between it and
    // the outer ends must hold no title colour.
    const auto textLeft = leftEnd + 7;
    const auto textRight = rightStart - 6;
    EXPECT_GT (countPixelsNear (image, { textLeft, 60, textRight - textLeft, 14 }, titleColour, 24), 40);
    EXPECT_EQ (countPixelsNear (image, { 122, 60, textLeft - 122, 14 }, titleColour, 24), 0);
    EXPECT_EQ (countPixelsNear (image, { textRight, 60, 330 - textRight, 14 }, titleColour, 24), 0);

    // "TOLV" has no descenders: its glyphs end on the baseline.
    const juce::Rectangle<int> firstLetters { textLeft, 60, 40, 20 };
    // Row 72, just above the baseline, has ink; rows 74 to 77 have none.
    EXPECT_GT (countPixelsNear (image, firstLetters.withY (72).withHeight (1), titleColour, 24), 4);
    EXPECT_EQ (countPixelsNear (image, firstLetters.withY (74).withHeight (4), titleColour, 24), 0);
}

TEST (Content, TitleRulesNeverShrinkBelowSixPixels)
{
    const struct
    {
        // The cases fit textX = 122 + (208 - w) / 2, a left rule max (6, textX - 130) wide and a
        // right rule at textX + w + 8. For example, width 120 gives 166 with 36-px rules, and
        // width 260 gives 96 with the right rule at 364.
        float titleWidth, textX, leftWidth, rightX, rightWidth;
    } cases[] = {
        { 120.0f, 166.0f, 36.0f, 294.0f, 36.0f },
        { 192.0f, 130.0f, 6.0f, 330.0f, 6.0f },
        { 200.0f, 126.0f, 6.0f, 334.0f, 6.0f },
        { 260.0f, 96.0f, 6.0f, 364.0f, 6.0f },
    };

    for (const auto& c : cases)
    {
        const auto layout = TitleLayout::forWidth (c.titleWidth);

        EXPECT_FLOAT_EQ (layout.textX, c.textX) << "width " << c.titleWidth;
        EXPECT_EQ (layout.leftRule, juce::Rectangle<float> (122.0f, 68.0f, c.leftWidth, 1.0f))
            << "width " << c.titleWidth;
        EXPECT_EQ (layout.rightRule, juce::Rectangle<float> (c.rightX, 68.0f, c.rightWidth, 1.0f))
            << "width " << c.titleWidth;
    }
}

TEST (Content, MissingPicturesLeaveTheRestInPlace)
{
    Content withBadge;
    withBadge.figure.reset();

    Content withoutPictures;
    withoutPictures.badge.reset();
    withoutPictures.figure.reset();

    const auto reference = renderWhole (withBadge);
    const auto image = renderWhole (withoutPictures);

    // The badge box must differ while the top band, the left margin, everything right of x 106 and
    // everything below y 100 stay identical.
    EXPECT_GT (countDifferentPixels (reference, image, badgeBox), 2000);
    EXPECT_EQ (countDifferentPixels (reference, image, { 0, 0, 980, 12 }), 0);
    EXPECT_EQ (countDifferentPixels (reference, image, { 0, 12, 18, 88 }), 0);
    EXPECT_EQ (countDifferentPixels (reference, image, { 106, 0, 874, 680 }), 0);
    EXPECT_EQ (countDifferentPixels (reference, image, { 0, 100, 980, 580 }), 0);

    // The logo is still there: "Nyvra " in white, then "Soft" in accent to its right.
    const juce::Rectangle<int> logoBox { 122, 12, 260, 48 };
    // Rightmost white pixel and leftmost accent pixel: "Soft" follows "Nyvra " when all the white
    // lies left of all the accent.
    int lastWhite = -1, firstAccent = 10000;

    for (int y = logoBox.getY(); y < logoBox.getBottom(); ++y)
    {
        for (int x = logoBox.getX(); x < logoBox.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (colourNear (pixel, Palette::white, 8))
                lastWhite = juce::jmax (lastWhite, x);
            else if (colourNear (pixel, Palette::accent, 8))
                firstAccent = juce::jmin (firstAccent, x);
        }
    }

    EXPECT_GT (countPixelsNear (image, logoBox, Palette::white, 8), 100);
    EXPECT_GT (countPixelsNear (image, logoBox, Palette::accent, 8), 100);
    EXPECT_LT (lastWhite, firstAccent);

    // The tagline still shows in its box in the muted text colour.
    EXPECT_GT (countPixelsNear (image, { 122, 78, 360, 18 }, Palette::mutedText, 24), 40);
}
