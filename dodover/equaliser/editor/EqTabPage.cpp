/*
 * Builds one band's page of controls and ties each one to the parameter whose ID bandParameterID
 * gives for that band. The constructor styles the controls, fills the type box and only then makes
 * the attachments, which from there on carry values both ways between control and parameter.
 * resized() lays out three caption-and-slider rows and a last row for the toggle and the type box.
 * The destructor detaches the look-and-feel that the constructor set.
 */
#include "equaliser/editor/EqTabPage.h"

#include "equaliser/EqualiserParameters.h"

namespace zu::equaliser
{
namespace
{

// Returns null for an ID the tree does not hold, since an attachment needs an existing parameter;
// the control is then shown but bound to nothing.
template <typename Attachment, typename Control>
std::unique_ptr<Attachment> attach(juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                                   Control& control)
{
    if (parameters.getParameter(id) == nullptr)
        return nullptr;
    return std::make_unique<Attachment>(parameters, id, control);
}

} // namespace

const juce::StringArray EqTabPage::typeNames{"Low shelf",  "High pass", "Peak/cut", "Low pass",
                                             "High shelf", "Band pass", "Notch"};

EqTabPage::EqTabPage(juce::AudioProcessorValueTreeState& parameters, int band)
{
    setLookAndFeel(&lookAndFeel);

    for (auto* slider : {&gainSlider, &frequencySlider, &qSlider})
    {
        slider->setTextBoxStyle(juce::Slider::TextBoxLeft, false, 75, 20);
        addAndMakeVisible(*slider);
    }
    gainSlider.setTextValueSuffix(" dB");
    gainSlider.getProperties().set("FromCentre", true);
    frequencySlider.setTextValueSuffix(" Hz");

    addAndMakeVisible(bypassButton);

    // IDs start at 1 because a ComboBox keeps 0 for "nothing selected". The items go in before the
    // attachment is made, which selects one of them at once.
    typeBox.addItemList(typeNames, 1);
    typeBox.setLookAndFeel(&lookAndFeel);
    addAndMakeVisible(typeBox);

    const std::pair<juce::Label*, const char*> captions[] = {
        {&gainLabel, "Gain"}, {&frequencyLabel, "Frequency"}, {&qLabel, "Q"}};
    for (auto [label, caption] : captions)
    {
        label->setText(caption, juce::dontSendNotification);
        label->setFont(lookAndFeel.smallBoldFont);
        label->setJustificationType(juce::Justification::centred);
        addAndMakeVisible(*label);
    }

    using Tree = juce::AudioProcessorValueTreeState;
    gainAttachment =
        attach<Tree::SliderAttachment>(parameters, bandParameterID(band, gainSuffix), gainSlider);
    frequencyAttachment =
        attach<Tree::SliderAttachment>(parameters, bandParameterID(band, frequencySuffix), frequencySlider);
    qAttachment = attach<Tree::SliderAttachment>(parameters, bandParameterID(band, qSuffix), qSlider);
    bypassAttachment =
        attach<Tree::ButtonAttachment>(parameters, bandParameterID(band, bypassSuffix), bypassButton);
    typeAttachment = attach<Tree::ComboBoxAttachment>(parameters, bandParameterID(band, typeSuffix), typeBox);
}

EqTabPage::~EqTabPage()
{
    // The Component base outlives the lookAndFeel member, so its pointer has to be cleared while
    // the member still exists.
    typeBox.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

void EqTabPage::resized()
{
    // A quarter of the full height, taken before the margin goes: at 165 pixels each slider row
    // gets 41 and the last row the remaining 155 - 123 = 32.
    const int rowHeight = juce::roundToInt(getHeight() * 0.25);
    auto area = getLocalBounds();
    area.removeFromBottom(10);
    area.reduce(10, 0);

    const std::pair<juce::Label*, juce::Slider*> rows[] = {
        {&gainLabel, &gainSlider}, {&frequencyLabel, &frequencySlider}, {&qLabel, &qSlider}};
    for (auto [label, slider] : rows)
    {
        auto row = area.removeFromTop(rowHeight);
        label->setBounds(row.removeFromLeft(labelWidth));
        slider->setBounds(row);
    }

    auto lastRow = area.removeFromTop(rowHeight);
    typeBox.setBounds(lastRow.removeFromRight(120));
    bypassButton.setBounds(lastRow);
}

} // namespace zu::equaliser
