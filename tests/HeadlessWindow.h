#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

// A desktop window that no window system shows. JUCE's mouse sources find their components
// through a peer; this one lets a test move the desktop's mouse over its components and press
// it there (with handleMouseEvent), which a plain X server without a window manager refuses.
// The window sits at the screen's origin, so its coordinates are the screen's. It also keeps
// the areas its components ask to have repainted.
class HeadlessWindow final : public juce::Component
{
public:
    HeadlessWindow() = default;
    ~HeadlessWindow() override { removeFromDesktop(); }

    void show()
    {
        setVisible (true);
        addToDesktop (0);
    }

    // Moves the desktop's main mouse to a point of the window with these buttons held.
    void mouse (juce::Point<float> position, juce::ModifierKeys buttons = {})
    {
        if (auto* peer = getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    ++time);
    }

    // The areas asked to be repainted since the last call, in the window's coordinates.
    std::vector<juce::Rectangle<int>> takeRepaints() { return std::exchange (repaints, {}); }

protected:
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new Peer (*this, styleFlags); }

private:
    struct Peer final : public juce::ComponentPeer
    {
        Peer (HeadlessWindow& window, int flags) :
            juce::ComponentPeer (window, flags), owner (window) {}

        using juce::ComponentPeer::globalToLocal;
        using juce::ComponentPeer::localToGlobal;

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (juce::ComponentPeer*) override {}
        bool isFocused() const override { return false; }
        void grabFocus() override {}
        void repaint (const juce::Rectangle<int>& area) override { owner.repaints.push_back (area); }
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {}; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

        HeadlessWindow& owner;
        juce::Rectangle<int> bounds;
    };

    std::vector<juce::Rectangle<int>> repaints;
    juce::int64 time = juce::Time::currentTimeMillis();
};
