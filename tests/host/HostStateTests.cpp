#include "HostedTolvaquen.h"

#include <gtest/gtest.h>

namespace
{
struct ParameterChange
{
    const char* name;
    const char* id;
    float normalised;
    double plain;
};

// Names as the plug-in shows them, with the plain values that the normalised ones stand for.
const std::vector<ParameterChange> parameterChanges {
    { "Rauschen", "noise", 4.0f / 6.0f, 4.0 },
    { "Länge", "length", 0.5f, 10.0 },
    { "Kurvenart", "curveMode", 1.0f, 1.0 },
    { "Hall", "hall", 0.75f, 0.75 },
    { "Lautstärke", "gain", 0.9f, 3.0 },
    { "Cutoff", "cutoff", 1.0f, 20000.0 },
};

const juce::String editedCurve { "0 0 0.5|0.3 0.8 -0.25|1 1 0" };
const juce::String editedCurveAsWritten { "0.00000 0.00000 0.5000|0.30000 0.80000 -0.2500|1.00000 1.00000 0.0000" };

double plainValueInDocument (const juce::XmlElement& document, const char* parameterId)
{
    if (const auto* element = document.getChildByAttribute ("id", parameterId))
        return element->getDoubleAttribute ("value", -1.0e9);

    return -1.0e9;
}

TEST (HostState, ParametersAndDrawnCurveTravelToASecondInstance)
{
    const auto first = HostedTolvaquen::create();
    ASSERT_NE (first, nullptr);

    for (const auto& change : parameterChanges)
    {
        auto* parameter = HostedTolvaquen::findParameter (*first, juce::String::fromUTF8 (change.name));
        ASSERT_NE (parameter, nullptr) << change.name;
        parameter->setValueNotifyingHost (change.normalised);
    }

    HostedTolvaquen::processBlock (*first);

    // The curve travels only inside the state: hand the first instance a state whose curve
    // was edited, then take its state again.
    juce::MemoryBlock state;
    first->getStateInformation (state);
    auto document = HostedTolvaquen::pluginDocument (state);
    ASSERT_NE (document, nullptr);
    ASSERT_TRUE (document->hasAttribute ("drawnCurve"));
    document->setAttribute ("drawnCurve", editedCurve);
    const auto edited = HostedTolvaquen::withPluginDocument (state, *document);
    first->setStateInformation (edited.getData(), (int) edited.getSize());

    juce::MemoryBlock travelling;
    first->getStateInformation (travelling);

    const auto second = HostedTolvaquen::create();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (travelling.getData(), (int) travelling.getSize());

    const auto firstParameters = first->getParameters();
    const auto secondParameters = second->getParameters();
    ASSERT_EQ (firstParameters.size(), secondParameters.size());

    for (int i = 0; i < firstParameters.size(); ++i)
        EXPECT_FLOAT_EQ (secondParameters[i]->getValue(), firstParameters[i]->getValue()) << firstParameters[i]->getName (1024);

    for (const auto& change : parameterChanges)
    {
        const auto* parameter = HostedTolvaquen::findParameter (*second, juce::String::fromUTF8 (change.name));
        ASSERT_NE (parameter, nullptr) << change.name;
        EXPECT_NEAR (parameter->getValue(), change.normalised, 1.0e-6) << change.name;
    }

    // What the second instance itself holds, read back from its own state.
    juce::MemoryBlock secondState;
    second->getStateInformation (secondState);
    const auto secondDocument = HostedTolvaquen::pluginDocument (secondState);
    ASSERT_NE (secondDocument, nullptr);

    EXPECT_EQ (secondDocument->getStringAttribute ("drawnCurve"), editedCurveAsWritten);

    for (const auto& change : parameterChanges)
        EXPECT_NEAR (plainValueInDocument (*secondDocument, change.id), change.plain, 1.0e-4) << change.id;

    const auto firstDocument = HostedTolvaquen::pluginDocument (travelling);
    ASSERT_NE (firstDocument, nullptr);
    EXPECT_TRUE (secondDocument->isEquivalentTo (firstDocument.get(), false));
}

} // namespace
