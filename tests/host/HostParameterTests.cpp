/*
 * Checks the plug-in's parameters as a host enumerates them. The first test covers names in host
 * order, their texts at the default value, the automation flags, the bypass parameter and the
 * absence of programs. The second covers the texts shown at the ends of the ranges. Parameters are
 * looked up by their shown names, and the expected strings are converted from UTF-8 so that the
 * German characters compare equal to the host's strings.
 */
#include "HostedTolvaquen.h"

#include <gtest/gtest.h>

namespace
{
// One expected row: the parameter's shown name and its text at the default value, both held as
// UTF-8.
struct ShownParameter
{
    const char* name;
    const char* defaultText;
};

// In the order in which a host lists them.
const std::vector<ShownParameter> shownParameters {
    { "Rauschen", "Weiß" },
    { "Spiel", "Einmalig" },
    { "Filter", "Tiefpass" },
    { "Länge", "1 Takt" },
    { "Tempo ohne DAW", "120.0 BPM" },
    { "Ziel", "Oktaven" },
    { "Richtung", "Hoch" },
    { "Oktaven", "2 Okt" },
    { "Zielton", "C6" },
    { "Ton", "55 %" },
    { "Rauheit", "30 %" },
    { "Cutoff", "900 Hz" },
    { "Resonanz", "25 %" },
    { "Mitlauf", "100 %" },
    { "Kurve", "Spät 30 %" },
    { "Kurvenart", "Regler" },
    { "Anschwellen", "70 %" },
    { "Wirbel", "20 %" },
    { "Breite", "60 %" },
    { "Ausklang", "400 ms" },
    { "Hall", "30 %" },
    { "Lautstärke", "0.0 dB" },
};

// Recognises the hidden controller parameters by their name prefix alone, so any parameter whose
// name began with this prefix would be skipped too.
bool isMidiControllerStandIn (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getName (1024).startsWith ("MIDI CC ");
}

TEST (HostParameters, TheTwentyTwoInOrderWithTheirDefaultTextsThenBypass)
{
    const auto instance = HostedTolvaquen::create();
    ASSERT_NE (instance, nullptr);

    // Bypass must exist, start off at 0 and be automatable. It is then left out of the own list by
    // pointer comparison.
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getValue(), 0.0f);
    EXPECT_TRUE (bypass->isAutomatable());

    std::vector<juce::AudioProcessorParameter*> own;

    // getParameters gives the host's order, so the own list keeps that order while dropping bypass
    // and the controller parameters.
    for (auto* parameter : instance->getParameters())
    {
        if (parameter == bypass)
            continue;

        // JUCE's wrapper stands in for MIDI controllers with hidden parameters that no host automates.
        if (isMidiControllerStandIn (*parameter))
        {
            EXPECT_FALSE (parameter->isAutomatable()) << parameter->getName (1024);
            continue;
        }

        own.push_back (parameter);
    }

    // Asserted rather than expected, so that a count mismatch stops the test before the indexed
    // loop reads past either list.
    ASSERT_EQ (own.size(), shownParameters.size());

    for (size_t i = 0; i < own.size(); ++i)
    {
        const auto& expected = shownParameters[i];
        EXPECT_EQ (own[i]->getName (1024), juce::String::fromUTF8 (expected.name)) << i;
        // Straight after creation the current value is the default, so this compares the default
        // texts.
        EXPECT_EQ (own[i]->getCurrentValueAsText(), juce::String::fromUTF8 (expected.defaultText)) << expected.name;
        EXPECT_TRUE (own[i]->isAutomatable()) << expected.name;
    }

    // A program parameter would turn into the host's list of programs.
    EXPECT_EQ (instance->getNumPrograms(), 0);
}

struct ValueText
{
    const char* name;
    float normalised;
    const char* text;
};

// Texts at the ends of the ranges, asked for as a host asks for them: through the controller,
// which carries them as UTF-16.
TEST (HostParameters, TextsAtTheEndsOfTheRanges)
{
    // Normalised 0 and 1 are the ends of each range. Kurve at 0.5 is the middle of its range,
    // which is shown as "Gerade".
    const std::vector<ValueText> cases {
        { "Rauschen", 1.0f, "Samt" },
        { "Länge", 0.0f, "1/32" },
        { "Länge", 1.0f, "16 Takte" },
        { "Tempo ohne DAW", 0.0f, "40.0 BPM" },
        { "Tempo ohne DAW", 1.0f, "240.0 BPM" },
        { "Richtung", 1.0f, "Hoch & zurück" },
        { "Oktaven", 1.0f, "6 Okt" },
        { "Zielton", 0.0f, "C1" },
        { "Zielton", 1.0f, "C8" },
        { "Cutoff", 0.0f, "20 Hz" },
        { "Cutoff", 1.0f, "20.0 kHz" },
        { "Mitlauf", 1.0f, "200 %" },
        { "Kurve", 0.0f, "Früh 100 %" },
        { "Kurve", 0.5f, "Gerade" },
        { "Kurvenart", 1.0f, "Gezeichnet" },
        { "Ausklang", 0.0f, "10 ms" },
        { "Ausklang", 1.0f, "6.00 s" },
        { "Lautstärke", 0.0f, "-24.0 dB" },
        { "Lautstärke", 1.0f, "6.0 dB" },
    };

    const auto instance = HostedTolvaquen::create();
    ASSERT_NE (instance, nullptr);

    for (const auto& valueText : cases)
    {
        auto* parameter = HostedTolvaquen::findParameter (*instance, juce::String::fromUTF8 (valueText.name));
        ASSERT_NE (parameter, nullptr) << valueText.name;
        // getText formats the given normalised value without setting it, so the cases do not
        // affect one another even when they name the same parameter.
        EXPECT_EQ (parameter->getText (valueText.normalised, 1024), juce::String::fromUTF8 (valueText.text)) << valueText.name;
    }
}
} // namespace
