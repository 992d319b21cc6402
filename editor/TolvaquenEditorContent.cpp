/*
 * Paints the editor's fixed design surface. The constructor parses two embedded SVG pictures once.
 * paint then draws, beneath the child controls, a radial background, a thin gradient strip along
 * the top, the badge, a two-colour logo, the title between two rules and a tagline. After the
 * children, paintOverChildren adds a cyan radial glow around the energy ball, sized by the glow
 * field, and lays the figure picture over everything at 11 % opacity.
 */
#include "TolvaquenEditor.h"

#include "Palette.h"
#include "TitleLayout.h"

#include "TolvaquenAssets.h"

namespace
{
// A picture that is missing or does not parse stays empty and is simply not drawn.
std::unique_ptr<juce::Drawable> parsePicture (const char* data, int size)
{
    // Reads exactly size bytes as UTF-8, so the data needs no terminating zero.
    if (auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (data, size)))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}

// The energy ball of the figure picture, in the surface's coordinates.
const juce::Point<float> ballCentre { 690.0f, 290.0f };
} // namespace

TolvaquenEditor::Content::Content()
{
    badge = parsePicture (TolvaquenAssets::nyvrabadge_svg, TolvaquenAssets::nyvrabadge_svgSize);
    figure = parsePicture (TolvaquenAssets::fighter_svg, TolvaquenAssets::fighter_svgSize);
}

TolvaquenEditor::Content::~Content() = default;

void TolvaquenEditor::Content::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // A radial gradient (last argument true) centred at the top middle, reaching the darker colour
    // at 0.8 of the height, with an extra stop at 0.55.
    juce::ColourGradient background (Palette::navy, w / 2.0f, 0.0f, Palette::deepNavy, w / 2.0f, 0.8f * h, true);
    background.addColour (0.55, juce::Colour (0xff0a2147));
    g.setGradientFill (background);
    g.fillRect (getLocalBounds());

    juce::ColourGradient strip (Palette::gold, 0.0f, 0.0f, Palette::accent, w, 0.0f, false);
    strip.addColour (0.5, juce::Colour (0xffff7a2a));
    g.setGradientFill (strip);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, 3.0f));

    if (badge != nullptr)
        badge->drawWithin (g, { 18.0f, 12.0f, 88.0f, 88.0f }, juce::RectanglePlacement::centred, 1.0f);

    const juce::Font logoFont (juce::FontOptions ("Segoe UI", "Bold", 38.0f).withKerningFactor (-0.01f));
    juce::AttributedString logo;
    logo.append ("Nyvra ", logoFont, Palette::white);
    logo.append ("Soft", logoFont, Palette::accent);
    logo.setLineSpacing (0.0f);
    logo.setWordWrap (juce::AttributedString::none);
    logo.setJustification (juce::Justification::left);
    logo.draw (g, { 122.0f, 12.0f, 260.0f, 48.0f });

    const juce::String title ("TOLVAQUEN");
    const auto titleFont = uiFont (13.5f, juce::Font::bold).withExtraKerningFactor (0.3f);
    // The rules and the text position both come from the measured title width, so a change of font
    // or kerning moves them together.
    const auto titleLayout = TitleLayout::forWidth (stringWidth (titleFont, title));

    g.setColour (juce::Colour (0xff2f7fc4));
    g.fillRect (titleLayout.leftRule);
    g.fillRect (titleLayout.rightRule);

    g.setColour (juce::Colour (0xff8fd0ff));
    g.setFont (titleFont);
    g.drawSingleLineText (title, juce::roundToInt (titleLayout.textX), 73);

    const juce::String tagline (juce::CharPointer_UTF8 ("Energie f\xc3\xbcr deine Drops \xe2\x80\x93 Rauschen, das abhebt"));
    g.setColour (Palette::mutedText);
    g.setFont (uiFont (12.0f, juce::Font::italic));
    // Clipped to a 360 x 18 box; the last argument shortens an overlong tagline with an ellipsis.
    g.drawText (tagline,
                juce::Rectangle<float> (122.0f, 78.0f, 360.0f, 18.0f),
                juce::Justification::centredLeft,
                true);
}

void TolvaquenEditor::Content::paintOverChildren (juce::Graphics& g)
{
    // Written as a range test so that NaN, like -1 and anything from 2 up, draws no glow.
    if (glow >= 0.0f && glow < 2.0f)
    {
        // Radius and alpha both grow linearly with glow. At 0 they are 70 and 0.1, at 1 they are
        // 180 and 0.38, and just under 2 they are nearly 290 and 0.66, so the limit of 1 is never
        // reached inside the range.
        const auto radius = 110.0f * glow + 70.0f;
        const auto alpha = juce::jlimit (0.0f, 1.0f, 0.28f * glow + 0.1f);

        g.setGradientFill (juce::ColourGradient (Palette::lightCyan.withAlpha (alpha),
                                                 ballCentre,
                                                 Palette::lightCyan.withAlpha (0.0f),
                                                 ballCentre.translated (radius, 0.0f),
                                                 true));
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (ballCentre));
    }

    if (figure != nullptr)
        figure->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 0.11f);
}
