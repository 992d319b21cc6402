#pragma once

#include <juce_core/juce_core.h>

// JUCE's XML reader hangs, reads past the end of its text, reads other files or overflows its
// stack on some inputs. This tells whether a text, up to its first zero byte as JUCE reads it,
// is safe to hand to juce::XmlDocument: well-formed UTF-8, no processing instruction but a
// declaration at its start, no document type, comment or CDATA section, only references that
// JUCE reads whole, and elements nested no more than a few hundred deep. Everything JUCE writes
// passes. Text that passes may still fail to parse; that the reader reports.
bool xmlTextIsReadable (const char* data, size_t sizeInBytes) noexcept;
