#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Writes the stand-alone program's settings file. Two copies of the program may be open at once,
// each with the file's values in memory; each write therefore puts only the values that this copy
// changed since it read or last wrote the file over what the file holds now, so that the later
// change wins rather than the copy that writes last. The file itself is replaced whole by JUCE's
// PropertiesFile (a temporary file renamed over it), never left half written.
class SettingsWriter
{
public:
    // The settings hold the file's values as read at the start; the options are the ones they
    // were opened with.
    SettingsWriter (juce::PropertiesFile& settings, const juce::PropertiesFile::Options& options);

    // Writes when any value changed. A failure leaves the program running, is told once for each
    // kind of failure on the standard error, and the next write tries again.
    void write();

private:
    bool writeOverFile (const juce::File& file);

    juce::PropertiesFile& settings;
    juce::PropertiesFile::Options options;
    juce::StringPairArray written;
    juce::StringArray reportedFailures;
};
