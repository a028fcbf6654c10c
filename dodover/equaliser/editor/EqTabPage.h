#pragma once

#include "equaliser/editor/Slider_1dp.h"
#include "zu/gui/ZuLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zu::equaliser
{

/** One band's page of the equaliser's tabs: gain, frequency and Q sliders
    with their captions, the bypass toggle and the band-type box, bound to
    the band's parameters ("EQ<n>_dBgain", "_freq", "_Q", "_bypass",
    "_type"; the box's items in type order). The page draws with a
    look-and-feel of its own. Message thread only. */
class EqTabPage final : public juce::Component
{
public:
    EqTabPage(juce::AudioProcessorValueTreeState& parameters, int band);
    ~EqTabPage() override;

    void resized() override;

    static const juce::StringArray typeNames;

private:
    ZuLookAndFeel lookAndFeel;

public:
    Slider_1dp gainSlider, frequencySlider, qSlider;
    juce::ToggleButton bypassButton{"Bypass"};
    juce::ComboBox typeBox;
    juce::Label gainLabel, frequencyLabel, qLabel;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::unique_ptr<SliderAttachment> gainAttachment, frequencyAttachment, qAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> typeAttachment;

    static constexpr int labelWidth = 90;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EqTabPage)
};

} // namespace zu::equaliser
