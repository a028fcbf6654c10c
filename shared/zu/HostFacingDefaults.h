#pragma once

/** The answers every processor of the family gives the host alike: no MIDI,
    no tail, one program named "Default", an editor, nothing to release.
    Expands inside the processor's class body (public section), next to its
    own getName and createEditor. */
#define ZU_HOST_FACING_DEFAULTS                                                                              \
    ZU_HOST_FACING_ANSWERS                                                                                   \
    double getTailLengthSeconds() const override                                                             \
    {                                                                                                        \
        return 0.0;                                                                                          \
    }                                                                                                        \
    void releaseResources() override {}

/** The part of it that holds for every processor, one with a tail or
    resources to release of its own included. */
#define ZU_HOST_FACING_ANSWERS                                                                               \
    bool acceptsMidi() const override                                                                        \
    {                                                                                                        \
        return false;                                                                                        \
    }                                                                                                        \
    bool producesMidi() const override                                                                       \
    {                                                                                                        \
        return false;                                                                                        \
    }                                                                                                        \
    int getNumPrograms() override                                                                            \
    {                                                                                                        \
        return 1;                                                                                            \
    }                                                                                                        \
    int getCurrentProgram() override                                                                         \
    {                                                                                                        \
        return 0;                                                                                            \
    }                                                                                                        \
    void setCurrentProgram(int) override {}                                                                  \
    const juce::String getProgramName(int) override                                                          \
    {                                                                                                        \
        return "Default";                                                                                    \
    }                                                                                                        \
    void changeProgramName(int, const juce::String&) override {}                                             \
    bool hasEditor() const override                                                                          \
    {                                                                                                        \
        return true;                                                                                         \
    }
