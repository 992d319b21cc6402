#pragma once

#include <juce_graphics/juce_graphics.h>

// Places the product title centred between x 122 and x 330 with a 1-px rule on each side.
// A rule stops 8 px short of the text but never shrinks below 6 px, so a long title
// still shows both.
struct TitleLayout
{
    float textX = 0.0f;
    juce::Rectangle<float> leftRule;
    juce::Rectangle<float> rightRule;

    static TitleLayout forWidth (float titleWidth)
    {
        constexpr float left = 122.0f, right = 330.0f, gap = 8.0f, minRule = 6.0f, ruleY = 68.0f;

        TitleLayout layout;
        layout.textX = left + (right - left - titleWidth) / 2.0f;

        const auto textEnd = layout.textX + titleWidth;
        layout.leftRule = { left, ruleY, juce::jmax (layout.textX - left - gap, minRule), 1.0f };
        layout.rightRule = { textEnd + gap, ruleY, juce::jmax (right - textEnd - gap, minRule), 1.0f };
        return layout;
    }
};
