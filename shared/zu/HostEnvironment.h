#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zu
{

/** What the bus-layout rules need to know about where the module runs: the
    plug-in wrapper, whether the host is Reaper, and its version text.

    The running module answers through the framework (see runningHost()).
    Tests install their own answers with ScopedHostEnvironment, so every
    wrapper and host case can be checked on one machine. Read on the message
    thread and on whatever thread the host asks for layouts. */
class HostEnvironment
{
public:
    virtual ~HostEnvironment() = default;

    virtual juce::AudioProcessor::WrapperType wrapperType() const = 0;
    virtual bool isReaper() const = 0;

    /** The host executable's file version ("7.0.1.0"), or empty when the
        executable carries none (always on Linux). */
    virtual juce::String hostVersionText() const = 0;
};

/** The answers of the module this code runs in. */
const HostEnvironment& runningHost();

/** The environment the processors consult: the running host, unless a test
    has installed another. */
const HostEnvironment& currentHost();

/** Installs another environment for its lifetime (tests only; message thread). */
class ScopedHostEnvironment
{
public:
    explicit ScopedHostEnvironment(const HostEnvironment& replacement);
    ~ScopedHostEnvironment();

    ScopedHostEnvironment(const ScopedHostEnvironment&) = delete;
    ScopedHostEnvironment& operator=(const ScopedHostEnvironment&) = delete;

private:
    const HostEnvironment* previous;
};

/** A plain record of answers, for tests and tools. */
struct FixedHostEnvironment : HostEnvironment
{
    juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3;
    bool reaper = false;
    juce::String version;

    juce::AudioProcessor::WrapperType wrapperType() const override { return wrapper; }
    bool isReaper() const override { return reaper; }
    juce::String hostVersionText() const override { return version; }
};

/** The major version in a version text: its leading run of decimal digits, 0
    when there is none. */
int hostMajorVersion(const juce::String& versionText);

} // namespace zu
