#include "TolvaquenEditor.h"

TolvaquenEditor::Content::Content() = default;
TolvaquenEditor::Content::~Content() = default;

void TolvaquenEditor::Content::paint (juce::Graphics&) {}
void TolvaquenEditor::Content::paintOverChildren (juce::Graphics&) {}
