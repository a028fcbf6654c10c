// Every numeric box of every editor, typed into as a user types: a click on
// the box, the keys, return, through the window's peer. A text that names no
// finite number leaves the value where it was, the message loop settles (the
// framework's slider never settles on NaN and kept posting updates for good),
// and the box then takes a real value.

#include "FamilyModules.h"

#include "zu/HostEnvironment.h"
#include "zu/testing/HostOpenedEditor.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Rendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{

using namespace zu::testing;

const char* const nonNumberTexts[] = {"nan", "inf", "-inf", "1e999", ""};

template <typename Kind>
void collect(juce::Component& root, std::vector<Kind*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (auto* kind = dynamic_cast<Kind*>(child))
            found.push_back(kind);
        collect(*child, found);
    }
}

template <typename Kind>
std::vector<Kind*> allIn(juce::Component& root)
{
    std::vector<Kind*> found;
    collect(root, found);
    return found;
}

juce::Label* textBoxOf(juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->isShowing())
            return label;
    return nullptr;
}

struct ValueChanges final : juce::Slider::Listener
{
    explicit ValueChanges(juce::Slider& s) : slider(s) { slider.addListener(this); }
    ~ValueChanges() override { slider.removeListener(this); }
    void sliderValueChanged(juce::Slider*) override { ++count; }

    juce::Slider& slider;
    int count = 0;
};

bool allParametersFinite(juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        if (!std::isfinite(parameter->getValue()))
            return false;
    return true;
}

class NonFiniteEditorBoxes : public ::testing::TestWithParam<FamilyModule>
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        processor = GetParam().make();
        // Every tap and band on: a bypassed one's boxes take no input.
        for (auto* parameter : processor->getParameters())
            if (dynamic_cast<juce::RangedAudioParameter&>(*parameter).paramID.endsWith("_bypass"))
                parameter->setValueNotifyingHost(0.0f);
        editor = &host.open(*processor);
    }

    void TearDown() override
    {
        host.close();
        processor.reset();
    }

    /** A user's edit of the box: a click on it, the old text deleted, the
        new text typed, return. False when the click opened no editor. */
    bool typeInto(juce::Label& box, const juce::String& text)
    {
        host.input->click(centreIn(*editor, box));
        if (!box.isBeingEdited())
            return false;
        host.input->key(juce::KeyPress(juce::KeyPress::backspaceKey));
        host.input->type(text);
        return true;
    }

    /** Lets the message loop run a while, as between a user's key presses;
        what the last round handled (little once everything has settled). */
    int runMessageLoop()
    {
        int handled = 0;
        for (int round = 0; round < 5; ++round)
        {
            handled = dispatchPendingMessages();
            juce::Thread::sleep(5);
        }
        return handled;
    }

    void checkBox(juce::Slider& slider, juce::Label& box)
    {
        const double before = slider.getValue();
        ValueChanges changes(slider);
        for (const auto* text : nonNumberTexts)
        {
            SCOPED_TRACE(juce::String("typed \"") + text + "\"");
            ASSERT_TRUE(typeInto(box, text)) << "the box did not open for typing";
            EXPECT_LT(runMessageLoop(), 1000) << "the message loop does not settle";
            EXPECT_EQ(slider.getValue(), before);
            EXPECT_EQ(changes.count, 0);
            EXPECT_TRUE(allParametersFinite(*processor));
        }

        // The box still takes a value: one well away from where it is, in
        // the box's own words.
        const double position = slider.valueToProportionOfLength(before) < 0.5 ? 0.7 : 0.3;
        const auto next = slider.getTextFromValue(slider.proportionOfLengthToValue(position));
        SCOPED_TRACE("then typed \"" + next + "\"");
        ASSERT_TRUE(typeInto(box, next));
        runMessageLoop();
        EXPECT_NE(slider.getValue(), before);
        EXPECT_EQ(slider.getTextFromValue(slider.getValue()), next);
        EXPECT_TRUE(allParametersFinite(*processor));
    }

    zu::FixedHostEnvironment environment = vst3Host();
    zu::ScopedHostEnvironment scopedHost{environment};
    std::unique_ptr<juce::AudioProcessor> processor;
    HostOpenedEditor<juce::AudioProcessorEditor> host;
    juce::AudioProcessorEditor* editor = nullptr;
};

TEST_P(NonFiniteEditorBoxes, RefuseTextsThatAreNoFiniteNumberAndTakeTheNextValue)
{
    // The boxes on every page of the editor's tabs, each page shown in turn.
    std::vector<int> pages{0};
    const auto tabs = allIn<juce::TabbedComponent>(*editor);
    ASSERT_LE(tabs.size(), 1u);
    if (!tabs.empty())
        for (int page = 1; page < tabs.front()->getNumTabs(); ++page)
            pages.push_back(page);

    std::set<juce::Slider*> checked;
    for (const int page : pages)
    {
        if (!tabs.empty())
        {
            tabs.front()->setCurrentTabIndex(page);
            dispatchPendingMessages();
        }
        for (auto* slider : allIn<juce::Slider>(*editor))
        {
            auto* box = textBoxOf(*slider);
            if (box == nullptr || !slider->isShowing() || !slider->isEnabled() ||
                !slider->isTextBoxEditable() || checked.count(slider) != 0)
                continue;
            checked.insert(slider);
            SCOPED_TRACE("page " + juce::String(page) + ", the box showing " + box->getText());
            checkBox(*slider, *box);
        }
    }
    EXPECT_GT(checked.size(), 0u) << "no numeric box found";
    RecordProperty("boxes", (int)checked.size());
}

INSTANTIATE_TEST_SUITE_P(Family, NonFiniteEditorBoxes, ::testing::ValuesIn(familyModules()), moduleTestName);

} // namespace
