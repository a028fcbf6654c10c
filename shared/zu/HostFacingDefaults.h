#pragma once

/** The answers every processor of the family gives the host alike: no MIDI,
    no tail, one program named "Default", an editor. Expands inside the processor's
    class body (public section), next to its own getName and createEditor. */
#define ZU_HOST_FACING_DEFAULTS                                                                              \
    ZU_HOST_FACING_DEFAULTS_BUT_THE_TAIL                                                                     \
    double getTailLengthSeconds() const override                                                             \
    {                                                                                                        \
        return 0.0;                                                                                          \
    }

/** The same for a processor that reports a tail of its own. */
#define ZU_HOST_FACING_DEFAULTS_BUT_THE_TAIL                                                                 \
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
    void releaseResources() override {}                                                                      \
    bool hasEditor() const override                                                                          \
    {                                                                                                        \
        return true;                                                                                         \
    }
