#include "SettingsWriter.h"

#include "SettingsFileCheck.h"

namespace
{
// PropertiesFile only says that a save failed. Why is found out by opening a new file where it
// writes its temporary one, which tells a read-only folder from a full disk even for root.
juce::String failureReason (const juce::File& file)
{
    if (file.isDirectory())
        return "a folder is in its place";

    if (! file.getParentDirectory().isDirectory())
        return "its folder cannot be made";

    const juce::TemporaryFile probe (file);
    const juce::FileOutputStream stream (probe.getFile());

    if (stream.failedToOpen())
        return stream.getStatus().getErrorMessage();

    return "writing it failed (is the disk full?)";
}
} // namespace

SettingsWriter::SettingsWriter (juce::PropertiesFile& settingsFile, const juce::PropertiesFile::Options& fileOptions) :
    settings (settingsFile),
    options (fileOptions),
    written (settingsFile.getAllProperties())
{
}

void SettingsWriter::write()
{
    if (! settings.needsToBeSaved())
        return;

    const auto file = settings.getFile();

    // What another copy wrote is read as the program reads its settings at the start: a file
    // damaged meanwhile is kept aside, never parsed. One that cannot be set aside is written over.
    const auto saved = setAsideDamagedSettings (file) ? writeOverFile (file) : settings.save();

    if (saved)
    {
        written = settings.getAllProperties();
        settings.setNeedsToBeSaved (false);
        return;
    }

    const auto reason = failureReason (file);

    if (reportedFailures.contains (reason))
        return;

    reportedFailures.add (reason);
    juce::Logger::writeToLog ("Tolvaquen: cannot save the settings in " + file.getFullPathName() + ": " + reason);
}

bool SettingsWriter::writeOverFile (const juce::File& file)
{
    const auto& values = settings.getAllProperties();

    // A file that is gone, or was just set aside, gets every value.
    const auto merging = file.existsAsFile();
    juce::PropertiesFile onDisk (file, options);

    for (const auto& key : values.getAllKeys())
        if (! merging || ! written.containsKey (key) || written[key] != values[key])
            onDisk.setValue (key, values[key]);

    if (merging)
        for (const auto& key : written.getAllKeys())
            if (! values.containsKey (key))
                onDisk.removeValue (key);

    const auto saved = onDisk.save();

    // Its destructor would otherwise try once more.
    onDisk.setNeedsToBeSaved (false);
    return saved;
}
