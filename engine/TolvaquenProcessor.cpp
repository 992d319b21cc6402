/*
 * Runs the riser instrument: eight riser voices on a synthesiser that share one RiserShared
 * record, followed by a reverb and a smoothed gain fed through tanh. At the start of each block,
 * processBlock reads the host tempo and the parameters into that record, so every voice plays with
 * the same settings and riser length. The drawn curve passes from the editor to the audio thread
 * under a spin lock that the audio thread only ever tries, never waits on. After rendering, the
 * newest sounding voice is published through atomics for display. State restores pass several
 * checks before the parameter state replaces its tree.
 */
#include "TolvaquenProcessor.h"

#include "LengthTable.h"
#include "ParameterIds.h"
#include "RiserSound.h"
#include "RiserSynthVoice.h"
#include "StateBlockChecks.h"

#include <cmath>

// The curve is kept as a property of the parameter state's tree, so getStateInformation saves it
// along with the parameters.
const juce::Identifier TolvaquenProcessor::drawnCurveProperty { "drawnCurve" };

TolvaquenProcessor::TolvaquenProcessor() :
    juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    parameterState (*this, nullptr, "TOLVAQUEN", createLayout())
{
    // Every voice is given the same riserShared, which syncFromParameters refills each block; the
    // synthesiser takes ownership of the released pointers.
    for (int i = 0; i < 8; ++i)
        synth.addVoice (std::make_unique<RiserSynthVoice> (riserShared).release());

    synth.addSound (std::make_unique<RiserSound>().release());
    synth.setNoteStealingEnabled (true);
    // Gives pendingCurve and the state tree a normalised default curve before any restore or
    // editor change.
    setDrawnCurve (DrawnCurve {});
}

TolvaquenProcessor::~TolvaquenProcessor() = default;

const juce::String TolvaquenProcessor::getName() const { return "Tolvaquen"; }

void TolvaquenProcessor::prepareToPlay (double sampleRate, int)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);

    reverb.setSampleRate (sampleRate);
    reverb.reset();
    // Makes syncFromParameters write the reverb parameters again after the reset, unless hall
    // itself reads -1.
    lastHall = -1.0f;

    gainSmoother.reset (sampleRate, 0.02);
    // The gain ramps over 20 ms, and it starts at the current gain instead of ramping up from its
    // default.
    gainSmoother.setCurrentAndTargetValue (readGainFactor());

    keyboardState.reset();
    syncFromParameters();
}

void TolvaquenProcessor::releaseResources() {}

void TolvaquenProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    // The voices add into the buffer, so it has to start silent.
    buffer.clear();
    updateHostTempo();
    // Runs before the MIDI is handled, so notes started in this block already see this block's
    // settings, curve and riser length.
    syncFromParameters();

    // Merges events from the on-screen keyboard into midiMessages before the synthesiser reads
    // them.
    keyboardState.processNextMidiBuffer (midiMessages, 0, numSamples, true);
    synth.renderNextBlock (buffer, midiMessages, 0, numSamples);

    const auto numChannels = buffer.getNumChannels();

    if (numChannels >= 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    else if (numChannels == 1)
        reverb.processMono (buffer.getWritePointer (0), numSamples);

    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        // Each sample takes one smoothed gain value shared by all channels, and tanh keeps the
        // output inside (-1, 1); with g = 2 a sample of 1 becomes about 0.964.
        const auto g = gainSmoother.getNextValue();

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = std::tanh (g * channels[c][i]);
    }

    publishDisplayState();
    // The processor produces no MIDI, so the input events are not passed on.
    midiMessages.clear();
}

double TolvaquenProcessor::getTailLengthSeconds() const { return 6.0; }
bool TolvaquenProcessor::acceptsMidi() const { return true; }
bool TolvaquenProcessor::producesMidi() const { return false; }

bool TolvaquenProcessor::hasEditor() const { return true; }

int TolvaquenProcessor::getNumPrograms() { return 1; }
int TolvaquenProcessor::getCurrentProgram() { return 0; }
void TolvaquenProcessor::setCurrentProgram (int) {}
const juce::String TolvaquenProcessor::getProgramName (int) { return {}; }
void TolvaquenProcessor::changeProgramName (int, const juce::String&) {}

bool TolvaquenProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A mono bus works because the voice renders mono when there is no second channel.
    const auto set = layouts.getMainOutputChannelSet();
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

void TolvaquenProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameterState.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TolvaquenProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The text is checked before getXmlFromBinary parses it, because a damaged block could
    // otherwise hang the reader or make it read out of bounds.
    if (! blockTextIsReadable (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // A block whose root tag differs from the parameter state's type is ignored, and the current
    // state stays as it is.
    if (xml == nullptr || ! xml->hasTagName (parameterState.state.getType()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    // A tree with a repeated property is rejected as a whole, because it would play one value and
    // save another.
    if (hasRepeatedProperty (tree))
        return;

    juce::StringArray parameterIds;

    for (const auto* parameter : getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            parameterIds.add (withId->paramID);

    makeParameterValuesReadable (tree, parameterIds);
    parameterState.replaceState (tree);

    // The parameter state keeps each value's text as it came until its parameter moves. A value
    // that the parameter cannot hold as written (between its steps, beyond its range, a number
    // with text after it) would be saved again as written while another plays, or not, depending
    // on what the parameter held before; each is written back as the parameter holds it.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameterState.getParameterAsValue (ranged->paramID) = ranged->convertFrom0to1 (ranged->getValue());

    // setDrawnCurve normalises the restored curve and writes it back into the tree in its saved
    // text form.
    setDrawnCurve (curveFromString (parameterState.state.getProperty (drawnCurveProperty).toString()));
}

double TolvaquenProcessor::getRiserLengthSeconds() const
{
    // The tempo is clamped to between 20 and 400 bpm, and the length parameter is rounded to a row
    // of lengthTable.
    const auto bpm = juce::jlimit (20.0, 400.0, (double) displayBpm.load());
    const auto index = juce::jlimit (0, (int) lengthTable.size() - 1, juce::roundToInt (rawValue (ParameterIds::length)));
    const auto& row = lengthTable[(size_t) index];

    // Bar rows scale with the time signature: two bars of 3/4 give 3 * 4 / 4 * 2 = 6 quarters,
    // which at 120 bpm last 6 * 60 / 120 = 3 seconds; beat rows are counted in quarters directly.
    const auto quarters = row.bars > 0.0
                              ? std::max (1, timeSigNumerator.load()) * 4.0 / std::max (1, timeSigDenominator.load()) * row.bars
                              : row.beats;

    return quarters * 60.0 / bpm;
}

DrawnCurve TolvaquenProcessor::getDrawnCurve() const
{
    // Read by the editor; the lock only guards the copy.
    const juce::SpinLock::ScopedLockType lock (curveLock);
    return pendingCurve;
}

void TolvaquenProcessor::setDrawnCurve (const DrawnCurve& curve)
{
    auto normalised = curve;
    normaliseCurve (normalised);

    {
        const juce::SpinLock::ScopedLockType lock (curveLock);
        pendingCurve = normalised;
    }

    // Counts changes, so a reader can tell that the curve is new without comparing the curves
    // themselves.
    ++curveVersion;
    parameterState.state.setProperty (drawnCurveProperty, curveToString (normalised), nullptr);
}

void TolvaquenProcessor::updateHostTempo()
{
    auto tempo = (double) rawValue (ParameterIds::tempo);
    auto numerator = 4;
    auto denominator = 4;
    auto fromHost = false;

    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            // A missing tempo, or one of 1 bpm or less, from the host leaves the tempo parameter
            // in use, and hostTempoActive stays false.
            if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 1.0)
            {
                tempo = *bpm;
                fromHost = true;
            }

            if (const auto signature = position->getTimeSignature();
                signature.hasValue() && signature->numerator >= 1 && signature->denominator >= 1)
            {
                numerator = signature->numerator;
                denominator = signature->denominator;
            }
        }
    }

    // Stores for the editor and for getRiserLengthSeconds; a time signature the host does not give
    // reads as 4/4.
    displayBpm.exchange ((float) tempo);
    hostTempoActive.exchange (fromHost);
    timeSigNumerator.exchange (numerator);
    timeSigDenominator.exchange (denominator);
}

void TolvaquenProcessor::syncFromParameters()
{
    // One attempt, never a wait: while the editor holds the lock the voices keep last block's curve.
    if (curveLock.tryEnter())
    {
        audioCurve = pendingCurve;
        curveLock.exit();
    }

    riserShared.settings = readRiserSettings();
    // readRiserSettings leaves the curve unset, so the copy taken above is put into the record
    // here.
    riserShared.settings.drawnCurve = audioCurve;
    riserShared.riserLengthSeconds = (float) getRiserLengthSeconds();

    const auto hall = rawValue (ParameterIds::hall);

    // The reverb parameters are set only when hall changes.
    if (! juce::approximatelyEqual (hall, lastHall))
    {
        lastHall = hall;

        juce::Reverb::Parameters parameters;
        parameters.roomSize = 0.86f;
        parameters.damping = 0.35f;
        parameters.wetLevel = 0.55f * hall;
        parameters.dryLevel = 1.0f - 0.4f * hall;
        parameters.width = 1.0f;
        parameters.freezeMode = 0.0f;
        reverb.setParameters (parameters);
    }

    gainSmoother.setTargetValue (readGainFactor());
}

void TolvaquenProcessor::publishDisplayState()
{
    const RiserSynthVoice* shown = nullptr;

    // The shown voice is the non-idle voice with the highest note stamp, which is the one started
    // most recently.
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        const auto* voice = dynamic_cast<const RiserSynthVoice*> (synth.getVoice (i));

        if (voice == nullptr || voice->getEngine().state == VoiceState::idle)
            continue;

        if (shown == nullptr || voice->getNoteStamp() > shown->getNoteStamp())
            shown = voice;
    }

    if (shown == nullptr)
    {
        // -1 tells the display that no voice is sounding; the other display values keep their last
        // state.
        displayProgress.exchange (-1.0f);
        return;
    }

    const auto& engine = shown->getEngine();

    displayNote.exchange ((float) engine.playedNote);
    displayTarget.exchange ((float) engine.getTargetNote());
    displayUpAndBack.exchange (engine.upAndBack);
    displayReturning.exchange (engine.returning);
    // Release is shown as 2 plus the progress: a progress of 0.5 shows 2.5, and a negative
    // progress shows 2.
    displayProgress.exchange (engine.state == VoiceState::release ? 2.0f + std::max (0.0f, engine.progress)
                                                                  : engine.progress);
}

float TolvaquenProcessor::readGainFactor() const
{
    // The gain parameter is in decibels: 0 dB gives a factor of 1, and -6 dB gives about 0.5.
    return juce::Decibels::decibelsToGain (rawValue (ParameterIds::gain));
}

float TolvaquenProcessor::rawValue (const char* parameterId) const
{
    return parameterState.getRawParameterValue (parameterId)->load();
}

// Entry point through which JUCE's plugin wrapper creates the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TolvaquenProcessor();
}
