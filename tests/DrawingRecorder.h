#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// One call that reached the graphics context, in the coordinates of the Graphics that painted.
// juce::Graphics turns ellipses, rounded rectangles and strokes into filled paths before the
// context sees them, so those arrive as paths; a test compares them with paths that JUCE builds
// the same way from the expected geometry.
struct DrawingOp
{
    enum class Kind
    {
        rect,      // a filled rectangle
        path,      // a filled path: shapes, outlines and strokes
        text,      // one text drawn, or one run of it in its own font and colour: its characters, font
                   // and where it was laid out
        image,     // an image drawn through a transform; rect is where it lands
        line,      // a hairline
        clip,      // the clip narrowed (text "excluded": a rectangle cut out): rect for rectangles, path for paths
        layer,     // a transparency layer begins, with its opacity
        layerEnd,  // and ends
    };

    Kind kind = Kind::rect;
    juce::Rectangle<float> rect;
    juce::Path path;
    juce::FillType fill;   // a colour carries its alpha, a gradient its stops' alphas
    float opacity = 1.0f;  // the context's opacity on top, from Graphics::setOpacity

    // Texts: the characters with their spaces (JUCE draws no glyph for a space, but the fixed
    // advance of RecordingTypeface gives them back), the font asked for, the whole pixels of the
    // rectangle asked for (JUCE asks the context whether they are visible before laying out),
    // and the box the laid-out line occupies, from which the justification shows.
    juce::String text;
    juce::Font font;
    juce::Rectangle<int> textArea;

    juce::String describe() const;
};

using Drawing = std::vector<DrawingOp>;

// A graphics context that draws nothing and notes every call, in order.
class DrawingRecorder final : public juce::LowLevelGraphicsContext
{
public:
    explicit DrawingRecorder (juce::Rectangle<int> bounds);

    // The calls so far; a text still being laid out is completed first.
    const Drawing& getDrawing();

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int>) override;
    void addTransform (const juce::AffineTransform&) override;
    float getPhysicalPixelScaleFactor() override { return 1.0f; }

    bool clipToRectangle (const juce::Rectangle<int>&) override;
    bool clipToRectangleList (const juce::RectangleList<int>&) override;
    void excludeClipRectangle (const juce::Rectangle<int>&) override;
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override;
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override;
    bool clipRegionIntersects (const juce::Rectangle<int>&) override;
    juce::Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override { return false; }

    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer (float opacity) override;
    void endTransparencyLayer() override;

    void setFill (const juce::FillType&) override;
    void setOpacity (float) override;
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}

    void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
    void fillRect (const juce::Rectangle<float>&) override;
    void fillRectList (const juce::RectangleList<float>&) override;
    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawImage (const juce::Image&, const juce::AffineTransform&) override;
    void drawLine (const juce::Line<float>&) override;

    void setFont (const juce::Font&) override;
    const juce::Font& getFont() override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::FillType fill { juce::Colours::black };
        float opacity = 1.0f;
        juce::Font font;
    };

    State& state() { return states.back(); }
    DrawingOp& add (DrawingOp::Kind kind);
    void finishText();

    juce::Rectangle<int> bounds;
    std::vector<State> states { 1 };
    Drawing ops;

    // The text being laid out: glyph positions on its baseline, in order.
    bool textOpen = false;
    juce::Rectangle<int> pendingTextArea;
    juce::Font textFont;
    juce::FillType textFill;
    float textOpacity = 1.0f;
    juce::AffineTransform textTransform;
    std::vector<std::pair<juce::juce_wchar, juce::Point<float>>> glyphs;
};

// Records one paint of a component, without its children.
Drawing recordPaint (juce::Component& component);

// Records what a painting function draws into a Graphics of the given size.
Drawing recordDrawing (juce::Rectangle<int> bounds, const std::function<void (juce::Graphics&)>& paint);

// Equal op by op: same kinds, fills, texts and fonts; positions within tolerance pixels.
::testing::AssertionResult drawingsMatch (const Drawing& actual, const Drawing& expected, float tolerance = 1.0e-3f);

// One op against another, as drawingsMatch compares them; empty when they agree.
juce::String differenceBetween (const DrawingOp& actual, const DrawingOp& expected, float tolerance);
