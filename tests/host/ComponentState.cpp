/*
 * Reads and rewrites the "IComponent" element of JUCE's host-side VST 3 state, which
 * getXmlFromBinary and copyXmlToBinary convert to and from XML. componentState base-64 decodes
 * that element's text. withComponentState replaces the element with the new bytes encoded and
 * writes the document back to binary.
 */
#include "ComponentState.h"

namespace HostedTolvaquen
{
namespace
{
const juce::String componentSection { "IComponent" };
} // namespace

juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* section = xml->getChildByName (componentSection))
            component.fromBase64Encoding (section->getAllSubText());

    return component;
}

juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (xml == nullptr)
        return {};

    // Removing the old element first leaves a single IComponent child, so getChildByName finds the
    // new one.
    if (auto* old = xml->getChildByName (componentSection))
        xml->removeChildElement (old, true);

    xml->createNewChildElement (componentSection)->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}
} // namespace HostedTolvaquen
