/*
 * Checks how the hosted plug-in presents itself to a VST3 host, from four angles: the description
 * a scan of the bundle yields, the class info read straight from the module's factory, the buses
 * seen both through JUCE's AudioProcessor and through the raw IComponent, and which output layouts
 * are accepted and then play. The two helpers serve the IComponent checks: one unwraps the
 * component from a JUCE instance, the other turns VST3 fixed-size UTF-16 names into juce::String.
 */
#include "HostRendering.h"
#include "HostedTolvaquen.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

namespace
{
// Reads up to the first zero character, so the buffer must hold a terminated name.
juce::String fromString128 (const Steinberg::Vst::String128 text)
{
    // The cast only relabels the 16-bit characters as JUCE's UTF-16 character type.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

// The IComponent behind a hosted instance, as JUCE's hosting hands it to a host that asks.
Steinberg::Vst::IComponent* componentOf (const juce::AudioPluginInstance& instance)
{
    // getExtensions calls the visit method matching the instance's format, and only the VST3 one
    // sets component, so other formats yield nullptr.
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}

TEST (HostClassInfo, DescriptionAsAHostListsIt)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, HostedTolvaquen::bundle().getFullPathName());
    // Exactly one description is required, so the bundle must expose a single plug-in type.
    ASSERT_EQ (descriptions.size(), 1);

    const auto& description = *descriptions[0];
    EXPECT_EQ (description.name, "Tolvaquen");
    EXPECT_EQ (description.manufacturerName, "Nyvra Soft");
    EXPECT_EQ (description.version, "1.0.1");
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
}

// The factory itself, read the way a host reads it right after loading the module.
TEST (HostClassInfo, FactoryHoldsTheAudioModuleAndItsController)
{
    // A live instance keeps the module loaded and initialised while the factory is read.
    const auto instance = HostedTolvaquen::create();
    ASSERT_NE (instance, nullptr);

    juce::DynamicLibrary module;
    // The path names the bundle's x86_64 Linux binary, so on any other platform open fails and the
    // test stops here.
    ASSERT_TRUE (module.open (HostedTolvaquen::bundle().getChildFile ("Contents/x86_64-linux/Tolvaquen.so").getFullPathName()));

    using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*) ();
    // Casts the exported symbol to the VST3 entry point's signature before calling it.
    const auto getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Nyvra Soft");
    EXPECT_STREQ (factoryInfo.email, "");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // queryInterface hands out a reference, which is released at the end together with the
    // factory.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)), Steinberg::kResultOk);
    ASSERT_NE (factory2, nullptr);

    // Two classes are expected, the audio processor and its edit controller, in the order checked
    // below.
    ASSERT_EQ (factory2->countClasses(), 2);
    std::vector<std::string> categories;

    for (Steinberg::int32 i = 0; i < factory2->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), Steinberg::kResultOk);
        categories.emplace_back (info.category);
        // Streaming the category tags each failure with the class it came from.
        EXPECT_STREQ (info.name, "Tolvaquen") << info.category;
        EXPECT_STREQ (info.vendor, "Nyvra Soft") << info.category;
        EXPECT_STREQ (info.version, "1.0.1") << info.category;
        EXPECT_STREQ (info.subCategories, "Instrument|Synth") << info.category;
    }

    // Vector equality compares element by element, so the processor class must come before the
    // controller.
    EXPECT_EQ (categories, (std::vector<std::string> { kVstAudioEffectClass, kVstComponentControllerClass }));

    factory2->release();
    factory->release();
}

TEST (HostClassInfo, OneEventInputOfSixteenChannelsAndOneStereoOutput)
{
    const auto instance = HostedTolvaquen::create();
    ASSERT_NE (instance, nullptr);

    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    auto* component = componentOf (*instance);
    ASSERT_NE (component, nullptr);

    using namespace Steinberg::Vst;
    EXPECT_EQ (component->getBusCount (kAudio, kInput), 0);
    EXPECT_EQ (component->getBusCount (kEvent, kOutput), 0);

    // A single event input bus, whose channel count is checked as 16.
    ASSERT_EQ (component->getBusCount (kEvent, kInput), 1);
    BusInfo events {};
    ASSERT_EQ (component->getBusInfo (kEvent, kInput, 0, events), Steinberg::kResultOk);
    EXPECT_EQ (events.channelCount, 16);
    EXPECT_EQ (events.busType, kMain);

    ASSERT_EQ (component->getBusCount (kAudio, kOutput), 1);
    BusInfo output {};
    ASSERT_EQ (component->getBusInfo (kAudio, kOutput, 0, output), Steinberg::kResultOk);
    EXPECT_EQ (fromString128 (output.name), "Output");
    EXPECT_EQ (output.channelCount, 2);
    EXPECT_EQ (output.busType, kMain);
    // The default-active bit must be set on the stereo output.
    EXPECT_NE (output.flags & BusInfo::kDefaultActive, 0u);
}

// One output layout to try; accepted is the result setBusesLayout must return for it.
struct OutputLayoutCase
{
    const char* name;
    juce::AudioChannelSet set;
    bool accepted;
};

TEST (HostClassInfo, MonoAndStereoOutputsAreAcceptedAndPlayOthersAreRefused)
{
    const std::vector<OutputLayoutCase> cases {
        { "mono", juce::AudioChannelSet::mono(), true },
        { "stereo", juce::AudioChannelSet::stereo(), true },
        { "LCR", juce::AudioChannelSet::createLCR(), false },
        { "quadraphonic", juce::AudioChannelSet::quadraphonic(), false },
    };

    for (const auto& layoutCase : cases)
    {
        // A fresh instance per case keeps an earlier layout from carrying over.
        const auto instance = HostedTolvaquen::create (48000.0, 256);
        ASSERT_NE (instance, nullptr);

        // Resources are released first, so the layout changes while the instance is not prepared.
        instance->releaseResources();
        juce::AudioProcessor::BusesLayout layout;
        // Only an output bus is added, matching the instrument's lack of audio inputs.
        layout.outputBuses.add (layoutCase.set);
        EXPECT_EQ (instance->setBusesLayout (layout), layoutCase.accepted) << layoutCase.name;

        if (! layoutCase.accepted)
            continue;

        // The channel count must follow the accepted set: 1 for mono, 2 for stereo.
        EXPECT_EQ (instance->getTotalNumOutputChannels(), layoutCase.set.size()) << layoutCase.name;
        instance->prepareToPlay (48000.0, 256);

        // 24000 frames at 48000 Hz is half a second in blocks of 256, with the note starting at
        // sample 10 of the first block.
        const auto output = HostRendering::render (*instance, 24000, 256, [] (juce::int64 frame, int, juce::MidiBuffer& midi) {
            if (frame == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 10);
        });

        // Passes only while firstBadFrame stays negative.
        EXPECT_LT (output.firstBadFrame, 0) << layoutCase.name;
        // A peak above 0.01 shows the note actually sounded on this layout.
        EXPECT_GT (output.peak(), 0.01f) << layoutCase.name;
    }
}
} // namespace
