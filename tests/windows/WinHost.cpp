// A small Windows console host that loads the built VST 3 bundle the way a host does and checks
// what a host sees: the class information, the parameters, a played note and a state round trip.
// Usage: TolvaquenWinHost <path of Tolvaquen.vst3>; exits with 0 when every check passed.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
// Both the instances and the note test run at this rate, so block counts in checkPlayedNote turn
// into seconds through it.
constexpr double sampleRate = 48000.0;
// Every processBlock call gets exactly this many samples, matching what prepareToPlay and
// createInstanceFromDescription were told.
constexpr int blockSize = 512;

// Tallies failed expectations across all checks; runChecks returns the tally, and main turns it
// into the exit code.
class Checks
{
public:
    // Prints one ok or FAIL line and counts a failure. It returns the condition so callers can
    // stop early, for example when an instance could not be created.
    bool expect (bool condition, const juce::String& what)
    {
        std::cout << (condition ? "ok    " : "FAIL  ") << what << std::endl;

        if (! condition)
            ++failures;

        return condition;
    }

    // Indented detail lines for information only; they never count as failures.
    static void note (const juce::String& what)
    {
        std::cout << "      " << what << std::endl;
    }

    int getFailures() const { return failures; }

private:
    int failures = 0;
};

// The 22 parameter names in the order a host must see them. Two of them hold non-ASCII letters and
// are built with fromUTF8, so the source encoding cannot change them.
const juce::StringArray& expectedParameterNames()
{
    // Function-local static, built once on first use and shared by the parameter, move and
    // round-trip code.
    static const juce::StringArray names {
        "Rauschen", "Spiel", "Filter", juce::String::fromUTF8 ("Länge"), "Tempo ohne DAW", "Ziel",
        "Richtung", "Oktaven", "Zielton", "Ton", "Rauheit", "Cutoff", "Resonanz", "Mitlauf", "Kurve",
        "Kurvenart", "Anschwellen", "Wirbel", "Breite", "Ausklang", "Hall",
        juce::String::fromUTF8 ("Lautstärke")
    };
    return names;
}

// On Windows JUCE's VST 3 hosting loads the DLL inside the bundle, not the bundle folder.
juce::File findPluginDll (const juce::File& bundle)
{
    // A path that is already a file is taken as the DLL itself. A bundle folder is searched one
    // level deep in its 64-bit Windows folder, and the first match is used.
    if (bundle.existsAsFile())
        return bundle;

    const auto inside = bundle.getChildFile ("Contents").getChildFile ("x86_64-win");

    for (const auto& file : inside.findChildFiles (juce::File::findFiles, false, "*.vst3"))
        return file;

    // An empty File fails existsAsFile, so runChecks reports the missing DLL and stops.
    return {};
}

// Appends ": reason" only when the loader gave one, so successful messages get no dangling colon.
juce::String withReason (const juce::String& error)
{
    return error.isEmpty() ? juce::String() : ": " + error;
}

// Name capped at 64 characters, then the display text and the normalised 0..1 value to 4 decimals,
// e.g. "Hall = 30 % (0.3000)".
juce::String describe (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getName (64) + " = " + parameter.getCurrentValueAsText()
           + " (" + juce::String (parameter.getValue(), 4) + ")";
}

void checkDescription (Checks& checks, const juce::PluginDescription& description)
{
    checks.expect (description.name == "Tolvaquen", "name: " + description.name);
    checks.expect (description.manufacturerName == "Nyvra Soft", "vendor: " + description.manufacturerName);
    checks.expect (description.version == "1.0.1", "version: " + description.version);
    checks.expect (description.category == "Instrument|Synth", "category: " + description.category);
    checks.expect (description.isInstrument, "reported as an instrument");
}

void checkParameters (Checks& checks, juce::AudioPluginInstance& plugin)
{
    const auto& parameters = plugin.getParameters();
    const auto& expected = expectedParameterNames();
    auto* bypass = plugin.getBypassParameter();
    int midiControllerParameters = 0;

    for (auto* parameter : parameters)
    {
        // Parameters added by the wrapper for MIDI controllers are only counted, not listed one by
        // one.
        if (parameter->getName (64).startsWith ("MIDI CC "))
            ++midiControllerParameters;
        else
            Checks::note (juce::String (parameter->getParameterIndex()) + ": " + describe (*parameter));
    }

    if (midiControllerParameters > 0)
        Checks::note (juce::String (midiControllerParameters) + " MIDI controller parameters of the wrapper");

    for (int i = 0; i < expected.size(); ++i)
    {
        // A missing position reads as "(none)", so a short list fails once for each absent name
        // instead of indexing out of range.
        const auto name = i < parameters.size() ? parameters[i]->getName (64) : juce::String ("(none)");
        checks.expect (name == expected[i],
                       "parameter " + juce::String (i + 1) + " is \"" + expected[i] + "\" (got \"" + name + "\")");
    }

    // The bypass parameter must come right after the 22, at index 22. A missing bypass fails this
    // check too.
    checks.expect (bypass != nullptr && parameters.indexOf (bypass) == expected.size(),
                   "the bypass parameter follows the 22: "
                       + (bypass != nullptr ? bypass->getName (64) : juce::String ("(none)")));

    int others = 0;

    // Anything from index 22 on that is neither the bypass nor a wrapper MIDI controller counts as
    // an unexpected extra.
    for (int i = expected.size(); i < parameters.size(); ++i)
        if (parameters[i] != bypass && ! parameters[i]->getName (64).startsWith ("MIDI CC "))
            ++others;

    checks.expect (others == 0, juce::String (others) + " parameters besides those");
}

void checkPlayedNote (Checks& checks, juce::AudioPluginInstance& plugin)
{
    const auto channels = plugin.getTotalNumOutputChannels();
    checks.expect (channels == 2, "stereo output (" + juce::String (channels) + " channels)");
    checks.expect (plugin.getTotalNumInputChannels() == 0, "no audio input");

    // At least one channel, so processBlock gets a usable buffer even if the plug-in reports no
    // outputs.
    juce::AudioBuffer<float> buffer (juce::jmax (1, channels), blockSize);
    juce::MidiBuffer midi;

    // Held for two seconds (the default riser length at the default tempo), then a tail.
    const auto noteOffBlock = juce::roundToInt (2.0 * sampleRate / blockSize);
    // With 48000 Hz and 512 samples, note-off falls on block round(187.5) = 188, the run ends
    // after round(234.375) = 234 blocks, and a report covers round(23.4375) = 23 blocks.
    const auto totalBlocks = juce::roundToInt (2.5 * sampleRate / blockSize);
    const auto blocksPerReport = juce::roundToInt (0.25 * sampleRate / blockSize);

    float peak = 0.0f;
    bool allFinite = true;
    double sumOfSquares = 0.0;
    std::vector<double> levels;

    for (int block = 0; block < totalBlocks; ++block)
    {
        buffer.clear();
        midi.clear();

        // Only the first block gets a note-on, and only block 188 gets a note-off; every other
        // block runs with empty MIDI.
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        else if (block == noteOffBlock)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);

        plugin.processBlock (buffer, midi);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel);

            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = samples[i];
                allFinite = allFinite && std::isfinite (sample);
                peak = juce::jmax (peak, std::abs (sample));
                sumOfSquares += (double) sample * sample;
            }
        }

        // Reports close after blocks 23, 46, … 230. That gives 10 levels, and the last 4 blocks
        // are measured for peak but not reported.
        if ((block + 1) % blocksPerReport == 0)
        {
            // Mean over all channels: 23 × 512 × 2 = 23552 samples for stereo.
            const auto samples = (double) blocksPerReport * blockSize * buffer.getNumChannels();
            // Silence maps to the -120 dB floor instead of minus infinity, so the printed list
            // stays numeric.
            levels.push_back (juce::Decibels::gainToDecibels (std::sqrt (sumOfSquares / samples), -120.0));
            sumOfSquares = 0.0;
        }
    }

    juce::StringArray levelTexts;

    for (auto level : levels)
        levelTexts.add (juce::String (level, 1));

    Checks::note ("RMS in dB per quarter second (note held for 2 s): " + levelTexts.joinIntoString (" "));

    checks.expect (allFinite, "the output is finite");
    checks.expect (peak <= 1.0f, "the output stays within -1..1 (peak " + juce::String (peak, 4) + ")");
    // A peak of 1e-3 is -60 dBFS; a true zero gets its own message to tell "too quiet" from
    // "nothing at all".
    checks.expect (peak > 1.0e-3f, peak > 0.0f ? "the output is audible (peak " + juce::String (peak, 6) + ")"
                                               : juce::String ("the output is silent: the note made no sound"));

    // A riser grows: the last quarter second of the rise is louder than the first.
    const auto start = levels.front();
    // 188 / 23 - 1 = 7, so levels[7] covers blocks 161..183, the last full report before note-off.
    // levels.front() covers blocks 0..22.
    const auto top = levels[(size_t) (noteOffBlock / blocksPerReport - 1)];
    checks.expect (top > start + 3.0, "the level grows over the rise (from " + juce::String (start, 1) + " dB to "
                                          + juce::String (top, 1) + " dB)");
}

// Moves every one of the 22 parameters to the end of its range away from its default, so that a
// restore which fell back to the defaults cannot pass.
std::vector<float> moveParametersAwayFromDefaults (juce::AudioPluginInstance& plugin)
{
    std::vector<float> targets;
    const auto& parameters = plugin.getParameters();

    for (int i = 0; i < expectedParameterNames().size() && i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        // A default above the middle goes to 0 and anything else goes to 1. A default of exactly
        // 0.5 goes to 1, and one of 0.7 goes to 0.
        const auto target = parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f;
        // Each change is wrapped in a gesture, as a host automation edit would be.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (target);
        parameter->endChangeGesture();
        targets.push_back (target);
    }

    return targets;
}

// Runs empty blocks so parameter changes can reach the processing code before state is read or
// compared.
void processSilence (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> buffer (juce::jmax (1, plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }
}

void checkStateRoundTrip (Checks& checks,
                          juce::AudioPluginInstance& original,
                          juce::VST3PluginFormat& format,
                          const juce::PluginDescription& description)
{
    const auto targets = moveParametersAwayFromDefaults (original);
    processSilence (original, 4);
    // Gives queued message-thread work up to 100 ms to run before the state is taken.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    juce::MemoryBlock state;
    original.getStateInformation (state);
    checks.expect (state.getSize() > 0, "state saved (" + juce::String ((int) state.getSize()) + " bytes)");

    juce::String error;
    // A fresh instance of the same class, so only the saved block can carry the moved values.
    auto restored = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (! checks.expect (restored != nullptr, "second instance created" + withReason (error)))
        return;

    restored->enableAllBuses();
    restored->prepareToPlay (sampleRate, blockSize);
    // The state is restored after prepareToPlay, the same order a host uses when loading a
    // project.
    restored->setStateInformation (state.getData(), (int) state.getSize());
    processSilence (*restored, 4);

    const auto& before = original.getParameters();
    const auto& after = restored->getParameters();

    if (! checks.expect (before.size() == after.size(), "both instances have the same parameters"))
        return;

    int differences = 0;

    for (size_t i = 0; i < targets.size(); ++i)
    {
        const auto expected = targets[i];
        const auto value = after[(int) i]->getValue();

        // A mismatch is counted if either the original did not take its target or the restored
        // copy lost it, with a tolerance of 1e-4 on the 0..1 scale.
        if (std::abs (value - expected) > 1.0e-4f || std::abs (before[(int) i]->getValue() - expected) > 1.0e-4f)
        {
            ++differences;
            Checks::note ("differs: " + describe (*before[(int) i]) + " saved, " + describe (*after[(int) i]) + " restored");
        }
    }

    // Parameters past the 22, such as the bypass and MIDI controllers, have no target and must
    // simply match the original.
    for (int i = (int) targets.size(); i < before.size(); ++i)
        if (std::abs (before[i]->getValue() - after[i]->getValue()) > 1.0e-4f)
            ++differences;

    checks.expect (differences == 0, "the restored instance has the saved parameter values ("
                                         + juce::String (differences) + " differ)");

    restored->releaseResources();
}

int runChecks (const juce::File& bundle)
{
    Checks checks;
    const auto dll = findPluginDll (bundle);

    if (! checks.expect (dll.existsAsFile(), "plug-in DLL: " + dll.getFullPathName()))
        return checks.getFailures();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, dll.getFullPathName());

    // Exactly one class must be found; zero or several stop the run.
    if (! checks.expect (types.size() == 1, juce::String (types.size()) + " plug-in class found"))
        return checks.getFailures();

    // Copied, so the description outlives the types array's ownership and can be reused for the
    // second instance.
    const auto description = *types[0];
    checkDescription (checks, description);

    juce::String error;
    auto plugin = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (! checks.expect (plugin != nullptr, "instance created" + withReason (error)))
        return checks.getFailures();

    // Buses are enabled before prepareToPlay so the channel counts checked later reflect the full
    // layout.
    plugin->enableAllBuses();
    plugin->prepareToPlay (sampleRate, blockSize);

    checkParameters (checks, *plugin);
    checkPlayedNote (checks, *plugin);
    // This runs last because it moves the parameters that the earlier checks read at their
    // defaults.
    checkStateRoundTrip (checks, *plugin, format, description);

    plugin->releaseResources();
    return checks.getFailures();
}
} // namespace

int main (int argc, char* argv[])
{
    // Exit code 2 is kept for wrong usage, apart from 1 for failed checks.
    if (argc != 2)
    {
        std::cerr << "usage: TolvaquenWinHost <Tolvaquen.vst3>" << std::endl;
        return 2;
    }

    // The plug-in is created and driven on this thread, which becomes the message thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // A relative bundle path is resolved against the current directory. The argument is decoded as
    // UTF-8 so non-ASCII paths survive.
    const auto failures = runChecks (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    std::cout << (failures == 0 ? "all checks passed" : juce::String (failures) + " checks failed") << std::endl;
    return failures == 0 ? 0 : 1;
}
