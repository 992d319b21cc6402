#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The stand-alone program's settings file goes through JUCE's PropertiesFile, whose XML reader
// hangs or reads past its text on some damaged files, and which silently starts empty on a file
// it cannot parse, overwriting it at the next save. These checks run before it reads the file.

// The bytes are a settings file as JUCE's PropertiesFile writes it: readable XML text with a
// PROPERTIES root, every value a text that JUCE may read as XML again, and a saved plug-in
// state that JUCE's base-64 decoder takes exactly as it was written.
bool settingsTextIsIntact (const juce::MemoryBlock& bytes);

// A settings file that is there but not intact is renamed to a free name beside it ending in
// ".damaged", so that JUCE starts from defaults and the user keeps what the file held. Returns
// false only when such a file is still in the way because it could not be renamed.
bool setAsideDamagedSettings (const juce::File& file);
