/*
 * Records juce::Graphics calls as a list of DrawingOps instead of pixels, describes each op in
 * words, and compares two recorded lists within a tolerance for test assertions. recordDrawing
 * wraps a DrawingRecorder in a juce::Graphics, runs the paint function and takes the ops with
 * getDrawing. A stack of states carries the transform, fill, opacity and font; each op copies the
 * current fill and opacity when it is added, and its geometry is mapped into device space. Glyphs
 * are buffered and turned into one text op when the next op is added, when clipRegionIntersects
 * announces a new layout, or when getDrawing is called. drawingsMatch compares ops pairwise and
 * reports the first difference, using both ops' descriptions.
 */
#include "DrawingRecorder.h"

#include "RecordingTypeface.h"

#include <cmath>

namespace
{
// Three decimals per value, in the form (x, y, width x height), e.g. "(1.000, 2.000, 10.000 x
// 5.000)".
juce::String describeRect (juce::Rectangle<float> r)
{
    return "(" + juce::String (r.getX(), 3) + ", " + juce::String (r.getY(), 3) + ", " + juce::String (r.getWidth(), 3)
           + " x " + juce::String (r.getHeight(), 3) + ")";
}

juce::String describeColour (juce::Colour colour)
{
    return "#" + colour.toDisplayString (true);
}

// A colour shows as its ARGB hex, a gradient as its kind, points, radius if radial and stops, and
// anything else as an image size.
juce::String describeFill (const juce::FillType& fill)
{
    juce::String text;

    if (fill.isColour())
        text << describeColour (fill.colour);
    else if (fill.isGradient())
    {
        const auto& gradient = *fill.gradient;
        text << (gradient.isRadial ? "radial " : "linear ") << gradient.point1.toString() << " -> " << gradient.point2.toString();

        if (gradient.isRadial)
            text << " (radius " << gradient.point1.getDistanceFrom (gradient.point2) << ")";

        for (int i = 0; i < gradient.getNumColours(); ++i)
            text << " [" << gradient.getColourPosition (i) << " " << describeColour (gradient.getColour (i)) << "]";
    }
    else
        text << "image " << fill.image.getWidth() << " x " << fill.image.getHeight();

    // Opacity is shown only for gradient and image fills, since a colour fill's alpha is already
    // in its hex.
    if (! fill.isColour() && fill.getOpacity() < 1.0f)
        text << " opacity " << fill.getOpacity();

    return text;
}

// The tolerance is inclusive: with 0.001, values 1.0 and 1.0005 match.
bool near (float a, float b, float tolerance)
{
    return std::abs (a - b) <= tolerance;
}

bool near (juce::Point<float> a, juce::Point<float> b, float tolerance)
{
    return near (a.x, b.x, tolerance) && near (a.y, b.y, tolerance);
}

// Rectangles match when both their top-left and bottom-right corners are within the tolerance.
bool near (juce::Rectangle<float> a, juce::Rectangle<float> b, float tolerance)
{
    return near (a.getPosition(), b.getPosition(), tolerance) && near (a.getBottomRight(), b.getBottomRight(), tolerance);
}

// Returns an empty string when the fills match, or else a short name for the first difference.
// Colours and stop colours must match exactly; points use the caller's tolerance; opacities and
// stop positions use 1e-6.
juce::String fillDifference (const juce::FillType& a, const juce::FillType& b, float tolerance)
{
    if (a.isColour() != b.isColour() || a.isGradient() != b.isGradient() || a.isTiledImage() != b.isTiledImage())
        return "another kind of fill";

    if (a.isColour())
        return a.colour.getARGB() == b.colour.getARGB() ? juce::String() : "colour";

    if (a.isGradient())
    {
        const auto& ga = *a.gradient;
        const auto& gb = *b.gradient;

        if (! near (a.getOpacity(), b.getOpacity(), 1.0e-6f))
            return "gradient opacity";

        if (ga.isRadial != gb.isRadial)
            return "gradient shape";

        // A radial gradient is its centre and radius; the direction of its second point is free.
        const auto pointsDiffer = ga.isRadial ? ! near (ga.point1, gb.point1, tolerance)
                                                    || ! near (ga.point1.getDistanceFrom (ga.point2), gb.point1.getDistanceFrom (gb.point2), tolerance)
                                              : ! near (ga.point1, gb.point1, tolerance) || ! near (ga.point2, gb.point2, tolerance);

        if (pointsDiffer)
            return "gradient points";

        if (ga.getNumColours() != gb.getNumColours())
            return "gradient stop count";

        for (int i = 0; i < ga.getNumColours(); ++i)
            if (! near ((float) ga.getColourPosition (i), (float) gb.getColourPosition (i), 1.0e-6f)
                || ga.getColour (i).getARGB() != gb.getColour (i).getARGB())
                return "gradient stop " + juce::String (i);

        return {};
    }

    // Neither colour nor gradient, so both are image fills and are compared by their images.
    return a.image == b.image ? juce::String() : "image";
}

// Steps both paths' iterators together and returns an empty string when they agree, or else a
// description of the first element that differs.
juce::String pathDifference (const juce::Path& a, const juce::Path& b, float tolerance)
{
    if (a.isUsingNonZeroWinding() != b.isUsingNonZeroWinding())
        return "winding rule";

    juce::Path::Iterator ia (a), ib (b);
    int element = 0;

    for (;; ++element)
    {
        const auto moreA = ia.next();
        const auto moreB = ib.next();

        // One path ended first; the message says whether the drawn one has more or fewer elements,
        // counting from this index.
        if (moreA != moreB)
            return "element count (" + juce::String (moreA ? "more" : "fewer") + " than expected from element "
                   + juce::String (element) + ")";

        if (! moreA)
            return {};

        if (ia.elementType != ib.elementType)
            return "element " + juce::String (element) + " type";

        const auto pointsDiffer = ! near (ia.x1, ib.x1, tolerance) || ! near (ia.y1, ib.y1, tolerance)
                                  || ! near (ia.x2, ib.x2, tolerance) || ! near (ia.y2, ib.y2, tolerance)
                                  || ! near (ia.x3, ib.x3, tolerance) || ! near (ia.y3, ib.y3, tolerance);

        // The coordinates of a closePath element are not compared.
        if (pointsDiffer && ia.elementType != juce::Path::Iterator::closePath)
            return "element " + juce::String (element) + " at (" + juce::String (ia.x1, 3) + ", " + juce::String (ia.y1, 3)
                   + "), expected (" + juce::String (ib.x1, 3) + ", " + juce::String (ib.y1, 3) + ")";
    }
}

const char* kindName (DrawingOp::Kind kind)
{
    switch (kind)
    {
        case DrawingOp::Kind::rect: return "rect";
        case DrawingOp::Kind::path: return "path";
        case DrawingOp::Kind::text: return "text";
        case DrawingOp::Kind::image: return "image";
        case DrawingOp::Kind::line: return "line";
        case DrawingOp::Kind::clip: return "clip";
        case DrawingOp::Kind::layer: return "layer";
        case DrawingOp::Kind::layerEnd: return "layer end";
    }

    // Reached only for a value outside the enumerators.
    return "?";
}
} // namespace

// A one-line description used in failure messages: kind, geometry, fill, and opacity when below 1.
juce::String DrawingOp::describe() const
{
    juce::String description (kindName (kind));

    switch (kind)
    {
        case Kind::path:
        {
            // A path that matches, within 1e-3, an ellipse added to its own bounds is shown as an
            // ellipse rather than as an element count.
            juce::Path ellipse;
            ellipse.addEllipse (path.getBounds());

            if (pathDifference (path, ellipse, 1.0e-3f).isEmpty())
            {
                description = "ellipse " + describeRect (path.getBounds());
                break;
            }

            int elements = 0;

            for (juce::Path::Iterator i (path); i.next();)
                ++elements;

            description << " of " << elements << " elements in " << describeRect (path.getBounds());
            break;
        }

        case Kind::text:
            description << " \"" << text << "\" " << font.getTypefaceName() << " " << font.getTypefaceStyle() << " "
                 << font.getHeight() << " in " << textArea.toString() << ", laid out in " << describeRect (rect);
            break;

        case Kind::clip:
            // The text is "excluded" for an excluded rectangle; a path clip shows its path's
            // bounds, and any other clip its rectangle.
            description << " " << (text.isEmpty() ? juce::String() : text + " ") << (path.isEmpty() ? describeRect (rect) : "to a path in " + describeRect (path.getBounds()));
            break;

        // A layer end is described by its kind alone, without a fill.
        case Kind::layerEnd:
            return description;

        case Kind::rect:
        case Kind::image:
        case Kind::line:
        case Kind::layer:
            description << " " << describeRect (rect);
            break;
    }

    description << ", " << describeFill (fill);

    if (opacity < 1.0f)
        description << " at opacity " << opacity;

    return description;
}

// Checks in a fixed order (kind, fill, opacity, rectangle, path, text, font, text area) and
// returns the name of the first mismatch, or an empty string. Text is compared for every kind, so
// an excluded clip differs from a plain one.
juce::String differenceBetween (const DrawingOp& actual, const DrawingOp& expected, float tolerance)
{
    if (actual.kind != expected.kind)
        return "kind";

    if (auto fill = fillDifference (actual.fill, expected.fill, tolerance); fill.isNotEmpty())
        return "fill: " + fill;

    if (! near (actual.opacity, expected.opacity, 1.0e-6f))
        return "opacity";

    if (! near (actual.rect, expected.rect, tolerance))
        return "rectangle";

    // Only path and clip ops carry a path.
    if (actual.kind == DrawingOp::Kind::path || actual.kind == DrawingOp::Kind::clip)
        if (auto path = pathDifference (actual.path, expected.path, tolerance); path.isNotEmpty())
            return "path: " + path;

    if (actual.text != expected.text)
        return "text";

    if (actual.kind == DrawingOp::Kind::text)
    {
        // Typeface name and style must be equal; height and horizontal scale allow 1e-4, and
        // kerning 1e-6.
        if (actual.font.getTypefaceName() != expected.font.getTypefaceName()
            || actual.font.getTypefaceStyle() != expected.font.getTypefaceStyle()
            || ! near (actual.font.getHeight(), expected.font.getHeight(), 1.0e-4f)
            || ! near (actual.font.getExtraKerningFactor(), expected.font.getExtraKerningFactor(), 1.0e-6f)
            || ! near (actual.font.getHorizontalScale(), expected.font.getHorizontalScale(), 1.0e-4f))
            return "font";

        // The text area is an integer rectangle and must be equal.
        if (actual.textArea != expected.textArea)
            return "text rectangle";
    }

    return {};
}

::testing::AssertionResult drawingsMatch (const Drawing& actual, const Drawing& expected, float tolerance)
{
    // Ops are compared up to the shorter length first, so a differing op is reported before any
    // difference in count.
    const auto common = std::min (actual.size(), expected.size());

    for (size_t i = 0; i < common; ++i)
    {
        if (const auto difference = differenceBetween (actual[i], expected[i], tolerance); difference.isNotEmpty())
            return ::testing::AssertionFailure() << "op " << i << " differs in its " << difference << "\n  drawn:    "
                                                 << actual[i].describe() << "\n  expected: " << expected[i].describe();
    }

    if (actual.size() != expected.size())
    {
        // common equals the shorter size, so longer[common] is the first op that the other drawing
        // lacks.
        const auto& longer = actual.size() > expected.size() ? actual : expected;
        return ::testing::AssertionFailure() << actual.size() << " ops drawn, " << expected.size() << " expected; op "
                                             << common << (&longer == &actual ? " drawn: " : " expected: ")
                                             << longer[common].describe();
    }

    return ::testing::AssertionSuccess();
}

//==============================================================================
DrawingRecorder::DrawingRecorder (juce::Rectangle<int> boundsToReport) :
    bounds (boundsToReport)
{
}

// Flushes any glyphs still buffered, so a text drawn last is included; call it only after painting
// has finished.
const Drawing& DrawingRecorder::getDrawing()
{
    finishText();
    return ops;
}

DrawingOp& DrawingRecorder::add (DrawingOp::Kind kind)
{
    // Pending text is finished first, so that it comes before this op in the list.
    finishText();
    auto& op = ops.emplace_back();
    op.kind = kind;
    op.fill = state().fill;
    op.opacity = state().opacity;
    return op;
}

void DrawingRecorder::setOrigin (juce::Point<int> origin)
{
    // The translation comes before the existing transform, so the origin is in current
    // coordinates: origin (10, 20) under a scale of 2 moves later drawing by (20, 40) in device
    // space.
    state().transform = juce::AffineTransform::translation (origin.toFloat()).followedBy (state().transform);
}

void DrawingRecorder::addTransform (const juce::AffineTransform& transform)
{
    state().transform = transform.followedBy (state().transform);
}

bool DrawingRecorder::clipToRectangle (const juce::Rectangle<int>& r)
{
    // Clips are recorded rather than applied, and always report a non-empty region, so painting
    // goes on.
    add (DrawingOp::Kind::clip).rect = r.toFloat().transformedBy (state().transform);
    return true;
}

bool DrawingRecorder::clipToRectangleList (const juce::RectangleList<int>& list)
{
    // Each rectangle of the list becomes a clip op of its own.
    for (const auto& r : list)
        clipToRectangle (r);

    return true;
}

void DrawingRecorder::excludeClipRectangle (const juce::Rectangle<int>& r)
{
    auto& op = add (DrawingOp::Kind::clip);
    op.rect = r.toFloat().transformedBy (state().transform);
    op.text = "excluded";
}

void DrawingRecorder::clipToPath (const juce::Path& path, const juce::AffineTransform& transform)
{
    auto& op = add (DrawingOp::Kind::clip);
    op.path = path;
    op.path.applyTransform (transform.followedBy (state().transform));
}

void DrawingRecorder::clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& transform)
{
    // An image-alpha clip is recorded as the image's bounds mapped into device space.
    add (DrawingOp::Kind::clip).rect = image.getBounds().toFloat().transformedBy (transform.followedBy (state().transform));
}

bool DrawingRecorder::clipRegionIntersects (const juce::Rectangle<int>& area)
{
    // juce::Graphics asks this just before it lays out a text; the glyphs that follow belong to it.
    finishText();
    textOpen = true;
    // The announced area is kept as the smallest integer rectangle in device space and becomes the
    // text area of the next text.
    pendingTextArea = area.toFloat().transformedBy (state().transform).getSmallestIntegerContainer();
    return true;
}

juce::Rectangle<int> DrawingRecorder::getClipBounds() const
{
    // Maps the bounds given at construction back into current coordinates, ignoring recorded
    // clips: bounds (0, 0, 100 x 50) under a translation of (10, 0) report (-10, 0, 100 x 50).
    return bounds.toFloat().transformedBy (states.back().transform.inverted()).getSmallestIntegerContainer();
}

void DrawingRecorder::saveState()
{
    // Pushes a copy of the top state, so later changes can be undone by restoreState.
    states.push_back (states.back());
}

void DrawingRecorder::restoreState()
{
    // The bottom state is kept, so an unmatched restore leaves the stack with one state.
    if (states.size() > 1)
        states.pop_back();
}

void DrawingRecorder::beginTransparencyLayer (float opacity)
{
    // The layer op records the layer's opacity in place of the state's; the save comes after the
    // add, so the op carries the outer fill.
    add (DrawingOp::Kind::layer).opacity = opacity;
    saveState();
}

void DrawingRecorder::endTransparencyLayer()
{
    // The restore comes first, so the layer end carries the outer state's fill and opacity.
    restoreState();
    add (DrawingOp::Kind::layerEnd);
}

void DrawingRecorder::setFill (const juce::FillType& fill)
{
    state().fill = fill;
}

void DrawingRecorder::setOpacity (float opacity)
{
    state().opacity = opacity;
}

// The flag for replacing existing contents is ignored; both overloads record the same op.
void DrawingRecorder::fillRect (const juce::Rectangle<int>& r, bool)
{
    fillRect (r.toFloat());
}

void DrawingRecorder::fillRect (const juce::Rectangle<float>& r)
{
    add (DrawingOp::Kind::rect).rect = r.transformedBy (state().transform);
}

void DrawingRecorder::fillRectList (const juce::RectangleList<float>& list)
{
    for (const auto& r : list)
        fillRect (r);
}

void DrawingRecorder::fillPath (const juce::Path& path, const juce::AffineTransform& transform)
{
    auto& op = add (DrawingOp::Kind::path);
    op.path = path;
    op.path.applyTransform (transform.followedBy (state().transform));
}

void DrawingRecorder::drawImage (const juce::Image& image, const juce::AffineTransform& transform)
{
    auto& op = add (DrawingOp::Kind::image);
    op.rect = image.getBounds().toFloat().transformedBy (transform.followedBy (state().transform));
    // The fill becomes the image itself, so fillDifference compares the drawn images.
    op.fill = juce::FillType (image, transform);
}

void DrawingRecorder::drawLine (const juce::Line<float>& line)
{
    // A line is recorded as the rectangle spanned by its two ends, so a line drawn in the opposite
    // direction records the same op.
    add (DrawingOp::Kind::line).rect = juce::Rectangle<float> (line.getStart(), line.getEnd()).transformedBy (state().transform);
}

void DrawingRecorder::setFont (const juce::Font& font)
{
    state().font = font;
}

const juce::Font& DrawingRecorder::getFont()
{
    return state().font;
}

void DrawingRecorder::drawGlyph (int glyphNumber, const juce::AffineTransform& transform)
{
    // The text area stays empty for such a glyph.
    if (! textOpen)
    {
        // A glyph that no text function announced: note it as a text of its own.
        textOpen = true;
        pendingTextArea = {};
    }

    // Within one layout a change of font or colour (the runs of an attributed string) starts a
    // text of its own, so that each run is compared with its own font and colour.
    if (! glyphs.empty() && (state().font != textFont || state().fill != textFill || state().opacity != textOpacity))
    {
        // finishText clears textOpen, so it is set again; the text area is kept, so each run has
        // the same layout area.
        finishText();
        textOpen = true;
    }

    // The first glyph of a text fixes the font, fill, opacity and transform for the whole text.
    if (glyphs.empty())
    {
        textFont = state().font;
        textFill = state().fill;
        textOpacity = state().opacity;
        textTransform = state().transform;
    }

    // The glyph number is stored as a character, together with the glyph's translation in text
    // coordinates.
    glyphs.push_back ({ (juce::juce_wchar) glyphNumber, { transform.getTranslationX(), transform.getTranslationY() } });
}

// Turns the buffered glyphs into one text op; with none open it does nothing.
void DrawingRecorder::finishText()
{
    if (! textOpen)
        return;

    textOpen = false;

    // A layout that was announced but drew no glyphs adds no op.
    if (glyphs.empty())
        return;

    DrawingOp op;
    op.kind = DrawingOp::Kind::text;
    op.fill = textFill;
    op.opacity = textOpacity;
    op.font = textFont;
    op.textArea = pendingTextArea;

    // Every character advances by the same width, so a wider gap between glyphs is spaces.
    const auto height = textFont.getHeight();
    // The width of one character in text coordinates, from the typeface's advance plus the font's
    // kerning, scaled by height and horizontal scale.
    const auto step = (RecordingTypeface::advance + textFont.getExtraKerningFactor()) * height * textFont.getHorizontalScale();
    auto characters = 0;

    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        if (i > 0)
        {
            // With a step of 6, glyphs at x 0, 6 and 18 give gaps of 1 and 2, so "ab" then one
            // space then "c": the text "ab c", 4 characters. A gap that rounds to 1 or less adds
            // no space.
            const auto gap = juce::roundToInt ((glyphs[i].second.x - glyphs[i - 1].second.x) / step);

            for (int space = 1; space < gap; ++space, ++characters)
                op.text << ' ';
        }

        op.text << juce::String::charToString (glyphs[i].first);
        ++characters;
    }

    const auto origin = glyphs.front().second;
    // The box starts at the first glyph, with its top one ascent above the baseline; it spans
    // every character counted and one font height, and is then mapped by the text's transform.
    op.rect = juce::Rectangle<float> (origin.x, origin.y - RecordingTypeface::ascent * height, step * (float) characters, height)
                  .transformedBy (textTransform);

    glyphs.clear();
    ops.push_back (op);
}

//==============================================================================
Drawing recordDrawing (juce::Rectangle<int> bounds, const std::function<void (juce::Graphics&)>& paint)
{
    DrawingRecorder recorder (bounds);

    {
        // The Graphics object is destroyed in this inner scope before the drawing is taken.
        juce::Graphics g (recorder);
        paint (g);
    }

    // getDrawing adds any text still buffered at the end of painting.
    return recorder.getDrawing();
}

Drawing recordPaint (juce::Component& component)
{
    // Only the component's own paint is recorded, within its local bounds; its children are not
    // painted.
    return recordDrawing (component.getLocalBounds(), [&component] (juce::Graphics& g) { component.paint (g); });
}
