#pragma once

#include "ProcessorProbe.h"

#include "engine/TolvaquenProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A play head whose position a test sets; no position at all until it does.
class TestPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void setTempo (double bpm, int numerator = 4, int denominator = 4)
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        position = info;
    }

    juce::Optional<PositionInfo> position;
};

// Drives a TolvaquenProcessor as a host does: prepare, parameters by ID, MIDI at sample
// offsets, and blocks rendered into one growing buffer. Its voices play the same noise in every
// run: each voice would otherwise seed its noise from its own address.
class ProcessorHarness
{
public:
    explicit ProcessorHarness (double sampleRate = 48000.0, int samplesPerBlock = 480, int numChannels = 2)
    {
        TolvaquenProcessorProbe::fixSeedCounters (processor, RiserSynthVoiceProbe::defaultSeedCounter);
        processor.setPlayHead (&playHead);
        prepare (sampleRate, samplesPerBlock, numChannels);
    }

    ~ProcessorHarness() { processor.setPlayHead (nullptr); }

    void prepare (double sampleRate, int newBlockSize, int numChannels = 2)
    {
        rate = sampleRate;
        blockSize = newBlockSize;
        channels = numChannels;

        auto layout = processor.getBusesLayout();
        layout.getChannelSet (false, 0) = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        block.setSize (numChannels, blockSize);
        midi.ensureSize (4096);
    }

    // Plain value in the parameter's own unit; a choice takes its index.
    void setParameter (const char* parameterId, float plainValue)
    {
        auto* parameter = processor.parameterState.getParameter (parameterId);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // MIDI for the next block, at a sample offset inside it.
    void noteOn (int note, float velocity = 1.0f, int offset = 0) { midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), offset); }
    void noteOff (int note, int offset = 0) { midi.addEvent (juce::MidiMessage::noteOff (1, note), offset); }
    void pitchWheel (int value, int offset = 0) { midi.addEvent (juce::MidiMessage::pitchWheel (1, value), offset); }

    // One block of numSamples (the prepared block size by default); the MIDI is consumed.
    const juce::AudioBuffer<float>& processBlock (int numSamples = -1)
    {
        block.setSize (channels, numSamples < 0 ? blockSize : numSamples, false, false, true);
        processor.processBlock (block, midi);
        midi.clear();
        return block;
    }

    // Whole blocks until at least the given time has passed; the last block may be shorter.
    juce::AudioBuffer<float> render (double seconds)
    {
        const auto total = (int) std::ceil (seconds * rate);
        juce::AudioBuffer<float> out (channels, total);

        for (int done = 0; done < total;)
        {
            const auto n = std::min (blockSize, total - done);
            const auto& rendered = processBlock (n);

            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, done, rendered, c, 0, n);

            done += n;
        }

        return out;
    }

    int samples (double seconds) const { return (int) std::lround (seconds * rate); }

    TolvaquenProcessor processor;
    TestPlayHead playHead;
    juce::MidiBuffer midi;
    double rate = 0.0;
    int blockSize = 0;
    int channels = 2;

private:
    juce::AudioBuffer<float> block;
};
