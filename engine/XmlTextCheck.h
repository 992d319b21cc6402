#pragma once

#include <juce_core/juce_core.h>

// JUCE's XML reader hangs or reads past the end of its text on some inputs. This tells whether
// a text, up to its first zero byte as JUCE reads it, is safe to hand to juce::XmlDocument: it
// is well-formed UTF-8, holds no processing instruction after its start and does not end inside
// a character reference. Text that passes may still fail to parse; that the reader reports.
bool xmlTextIsReadable (const char* text, size_t sizeInBytes) noexcept;
