#include "DrawingRecorder.h"
#include "RecordingTypeface.h"

#include "editor/TolvaquenEditor.h"

#include <cmath>
#include <limits>

namespace
{
using Content = TolvaquenEditor::Content;

const juce::Rectangle<int> surface { 0, 0, 980, 680 };

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::Font segoe (const char* style, float height, float kerning)
{
    return juce::Font (juce::FontOptions ("Segoe UI", style, height).withKerningFactor (kerning));
}

// The layer under the controls, from the design of the 980 x 680 surface. The badge is the
// embedded picture itself, placed as the design places it.
Drawing expectedBackground (const juce::Drawable* badge)
{
    return recordDrawing (surface, [badge] (juce::Graphics& g) {
        juce::ColourGradient background (juce::Colour (0xff12386e), 490.0f, 0.0f, juce::Colour (0xff061430), 490.0f, 544.0f, true);
        background.addColour (0.55, juce::Colour (0xff0a2147));
        g.setGradientFill (background);
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 980.0f, 680.0f));

        juce::ColourGradient strip (juce::Colour (0xffffcf3f), 0.0f, 0.0f, juce::Colour (0xff2aa7ff), 980.0f, 0.0f, false);
        strip.addColour (0.5, juce::Colour (0xffff7a2a));
        g.setGradientFill (strip);
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 980.0f, 3.0f));

        // The badge's 120 x 120 view box shrunk into the 88 x 88 box at (18, 12).
        if (badge != nullptr)
            badge->draw (g, 1.0f, juce::AffineTransform::scale (88.0f / 120.0f).translated (18.0f, 12.0f));

        const auto logoFont = segoe ("Bold", 38.0f, -0.01f);
        juce::AttributedString logo;
        logo.append ("Nyvra ", logoFont, juce::Colour (0xffffffff));
        logo.append ("Soft", logoFont, juce::Colour (0xff2aa7ff));
        logo.setLineSpacing (0.0f);
        logo.setWordWrap (juce::AttributedString::none);
        logo.setJustification (juce::Justification::left);
        logo.draw (g, { 122.0f, 12.0f, 260.0f, 48.0f });

        // With RecordingTypeface every letter of "TOLVAQUEN" advances (0.25 + 0.3) x 13.5 =
        // 7.425 px: the title is 66.825 wide and starts at 122 + (208 - 66.825) / 2 = 192.5875,
        // drawn from x 193. Each rule runs 192.5875 - 122 - 8 = 62.5875 px.
        g.setColour (juce::Colour (0xff2f7fc4));
        g.fillRect (juce::Rectangle<float> (122.0f, 68.0f, 62.5875f, 1.0f));
        g.fillRect (juce::Rectangle<float> (267.4125f, 68.0f, 62.5875f, 1.0f));

        g.setColour (juce::Colour (0xff8fd0ff));
        g.setFont (segoe ("Bold", 13.5f, 0.3f));
        g.drawSingleLineText ("TOLVAQUEN", 193, 73);

        g.setColour (juce::Colour (0xffa9bbd6));
        g.setFont (segoe ("Italic", 12.0f, 0.0f));
        g.drawText (utf8 ("Energie f\xc3\xbcr deine Drops \xe2\x80\x93 Rauschen, das abhebt"),
                    juce::Rectangle<float> (122.0f, 78.0f, 360.0f, 18.0f),
                    juce::Justification::centredLeft,
                    true);
    });
}

// The layer over the controls: the glow of the given radius and centre alpha byte (none when the
// radius is 0), then the figure, whose view box is the surface's own, at opacity 0.11.
Drawing expectedOverlay (const juce::Drawable* figure, float radius, juce::uint8 alpha)
{
    return recordDrawing (surface, [=] (juce::Graphics& g) {
        if (radius > 0.0f)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0x8fe0ffu | ((juce::uint32) alpha << 24)),
                                                     690.0f,
                                                     290.0f,
                                                     juce::Colour (0x008fe0ff),
                                                     690.0f + radius,
                                                     290.0f,
                                                     true));
            g.fillEllipse (690.0f - radius, 290.0f - radius, 2.0f * radius, 2.0f * radius);
        }

        if (figure != nullptr)
            figure->draw (g, 0.11f, {});
    });
}

Drawing recordOverlay (Content& content)
{
    return recordDrawing (content.getLocalBounds(), [&content] (juce::Graphics& g) { content.paintOverChildren (g); });
}

struct GlowCase
{
    float glow;
    float radius;      // 110 glow + 70; 0: no glow
    juce::uint8 alpha; // 0.28 glow + 0.1 of 255, rounded to the nearest byte
};
} // namespace

TEST (ContentDrawing, BackgroundBadgeLogoTitleAndTaglineAsDesigned)
{
    RecordingTypeface typeface;
    Content content;
    content.setSize (980, 680);
    ASSERT_NE (content.badge, nullptr);

    EXPECT_TRUE (drawingsMatch (recordPaint (content), expectedBackground (content.badge.get())));
}

TEST (ContentDrawing, WithoutTheBadgeEverythingElseStays)
{
    RecordingTypeface typeface;
    Content content;
    content.setSize (980, 680);
    content.badge.reset();

    EXPECT_TRUE (drawingsMatch (recordPaint (content), expectedBackground (nullptr)));
}

TEST (ContentDrawing, LogoIsTwoRunsInTheirOwnColours)
{
    RecordingTypeface typeface;
    Content content;
    content.setSize (980, 680);
    content.badge.reset();

    std::vector<DrawingOp> texts;

    for (const auto& op : recordPaint (content))
        if (op.kind == DrawingOp::Kind::text)
            texts.push_back (op);

    ASSERT_EQ (texts.size(), 4u);
    EXPECT_TRUE (texts[0].text.startsWith ("Nyvra")) << texts[0].describe();
    EXPECT_EQ (texts[0].fill.colour.getARGB(), 0xffffffffu);
    EXPECT_EQ (texts[1].text, "Soft");
    EXPECT_EQ (texts[1].fill.colour.getARGB(), 0xff2aa7ffu);

    // "Nyvra " is six letters of 38 x (0.25 - 0.01) px, so "Soft" starts 54.72 px after 122.
    EXPECT_NEAR (texts[0].rect.getX(), 122.0f, 1.0e-3f);
    EXPECT_NEAR (texts[1].rect.getX(), 176.72f, 1.0e-3f);
    EXPECT_NEAR (texts[1].rect.getY(), 12.0f, 1.0e-3f);

    // The title is drawn from the rounded x 193 (192.5875 floored would be 192).
    EXPECT_EQ (texts[2].text, "TOLVAQUEN");
    EXPECT_NEAR (texts[2].rect.getX(), 193.0f, 1.0e-3f);
    EXPECT_NEAR (texts[2].rect.getBottom() - 13.5f * (1.0f - RecordingTypeface::ascent), 73.0f, 1.0e-3f);
}

TEST (ContentDrawing, GlowFollowsTheLevelAndTheFigureLiesOverAll)
{
    const GlowCase cases[] = {
        { 0.0f, 70.0f, 26 },      // 25.5 rounds up: truncation would give 25
        { 1.0f, 180.0f, 97 },     // 96.9 rounds up
        { 0.5f, 125.0f, 61 },     // 61.2 rounds down
        { 1.999f, 289.89f, 168 }, // just below 2 still glows
        { 2.0f, 0.0f, 0 },        // 2 is a releasing voice: no glow
        { -1.0f, 0.0f, 0 },       // no voice
        { -0.001f, 0.0f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0 },
        { std::numeric_limits<float>::infinity(), 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        Content content;
        content.setSize (980, 680);
        ASSERT_NE (content.figure, nullptr);
        content.glow = c.glow;

        EXPECT_TRUE (drawingsMatch (recordOverlay (content), expectedOverlay (content.figure.get(), c.radius, c.alpha)))
            << "glow " << c.glow;

        content.figure.reset();
        EXPECT_TRUE (drawingsMatch (recordOverlay (content), expectedOverlay (nullptr, c.radius, c.alpha)))
            << "glow " << c.glow << " without the figure";
    }
}

TEST (ContentDrawing, FigureIsAFaintLayerOverTheWholeSurface)
{
    Content content;
    content.setSize (980, 680);

    const auto drawing = recordOverlay (content);
    ASSERT_FALSE (drawing.empty());

    // The figure's view box maps one to one: its first op opens a layer at opacity 0.11, and its
    // energy ball lies around (690, 290).
    EXPECT_EQ (drawing.front().kind, DrawingOp::Kind::layer);
    EXPECT_NEAR (drawing.front().opacity, 0.11f, 1.0e-6f);
    EXPECT_EQ (drawing.back().kind, DrawingOp::Kind::layerEnd);

    const juce::Rectangle<float> ball (572.0f, 172.0f, 236.0f, 236.0f);
    auto ballFound = false;

    for (const auto& op : drawing)
        if (op.kind == DrawingOp::Kind::path)
            ballFound = ballFound
                        || (op.path.getBounds().getCentre().getDistanceFrom (ball.getCentre()) < 0.5f
                            && std::abs (op.path.getBounds().getWidth() - ball.getWidth()) < 0.5f
                            && std::abs (op.path.getBounds().getHeight() - ball.getHeight()) < 0.5f);

    EXPECT_TRUE (ballFound);
}
