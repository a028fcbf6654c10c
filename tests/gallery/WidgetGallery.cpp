// zu_widget_gallery <output.png>
//
// Renders every shared widget of the family's editors in each of its
// variants into one picture for people to look at: linear and rotary sliders
// in the flat and the standard look, from the centre and disabled, the
// reversed slider, buttons, tick boxes, text editors, tabs, the corner
// resizer, the title strip, the order badge and the level meters, and a
// whole editor on the shared frame. Needs no display.

#include "FixtureAudioProcessorEditor.h"
#include "zu/gui/EditorHeader.h"
#include "zu/gui/LevelMeter.h"
#include "zu/gui/Slider_reverse.h"
#include "zu/gui/ZuLookAndFeel.h"
#include "zu/testing/Rendering.h"

#include <iostream>

namespace
{

using namespace zu;

// The width a cell has by default, the strip kept free above each widget for its caption, and the
// border of the picture. layOut reserves the caption strip and paint draws into it, so both have
// to use the same height.
constexpr int cellWidth = 150;
constexpr int captionHeight = 28;
constexpr int margin = 10;

/** One labelled widget of the gallery. */
struct Cell
{
    // A cell owns its widget. Width and height are those of the widget alone; the caption strip
    // and the edge of the panel are added around it by layOut and paint.
    juce::String caption;
    std::unique_ptr<juce::Component> widget;
    int width = cellWidth;
    int height = 100;
};

/** Paints a look-and-feel operation directly, for states a mouse would give. */
class Painter : public juce::Component
{
public:
    // The function is called at each paint, not once, and is handed this component for its size.
    // Whatever it captures by reference or pointer must outlive the Painter; the gallery's own
    // functions capture the gallery, which owns the cells.
    explicit Painter(std::function<void(juce::Graphics&, juce::Component&)> paintFunction)
        : paintWith(std::move(paintFunction))
    {
    }
    void paint(juce::Graphics& g) override { paintWith(g, *this); }

private:
    std::function<void(juce::Graphics&, juce::Component&)> paintWith;
};

// The constructor does all the work: it fills the sections, then places their widgets and sizes
// the gallery, so a constructed Gallery can be rendered at once. The cells own the widgets, since
// a juce::Component does not own the children added to it. Widgets without a look-and-feel of
// their own inherit the one set on the gallery.
class Gallery : public juce::Component
{
public:
    Gallery()
    {
        // The component does not own the look-and-feel, so the destructor has to take it off again
        // before the member goes.
        setLookAndFeel(&lookAndFeel);
        addLinearSliders();
        addRotarySliders();
        addButtonsAndText();
        addFrameParts();
        // Comes last because it walks over all sections and derives the height of the picture from
        // them.
        layOut();
    }

    ~Gallery() override
    {
        // The widgets go while the gallery is still whole, and each takes itself out of its parent
        // as it is destroyed.
        sections.clear(); // the editor before its processor
        // A juce::LookAndFeel must no longer be in use by a component when it is destroyed, and
        // the member is destroyed after this body.
        setLookAndFeel(nullptr);
    }

    void paint(juce::Graphics& g) override
    {
        // Children are painted after their parent, so the panels drawn here lie beneath the
        // widgets.
        g.fillAll(editorBackground());
        for (const auto& section : sections)
        {
            g.setColour(accentBlue);
            g.setFont(lookAndFeel.headerFont.withHeight(22.0f));
            g.drawText(section.title, section.titleArea, juce::Justification::bottomLeft, false);
            for (const auto& cell : section.cells)
            {
                // The panel reaches 4 pixels past the widget at the sides and the bottom and
                // captionHeight above it. A widget at y = 70 and 45 high is first expanded to
                // 66..119; trimming the top by -24 then raises it to 42, which is 70 - 28. The
                // first captionHeight pixels of that area hold the caption.
                const auto area = cell.widget->getBounds().expanded(4).withTrimmedTop(-captionHeight + 4);
                fillPanel(g, area);
                g.setColour(nearWhite);
                g.setFont(12.0f);
                g.drawFittedText(cell.caption, area.withHeight(captionHeight).reduced(4, 2),
                                 juce::Justification::centredLeft, 2);
            }
        }
    }

private:
    struct Section
    {
        // The title area stays empty until layOut sets it.
        juce::String title;
        juce::Rectangle<int> titleArea;
        std::vector<Cell> cells;
    };

    // The reference points into the vector, and the next call may move the sections elsewhere.
    // Fill one section completely before starting the next, and do not use an earlier reference
    // after that.
    Section& section(const juce::String& title)
    {
        sections.push_back({title, {}, {}});
        return sections.back();
    }

    template <typename SliderType = juce::Slider>
    std::unique_ptr<juce::Component> slider(juce::Slider::SliderStyle style, double min, double max,
                                            double value, std::initializer_list<const char*> propertyNames,
                                            bool enabled = true, const juce::String& suffix = {})
    {
        // Built as SliderType but returned as a plain component, so a caller that needs slider
        // methods afterwards has to cast.
        auto s = std::make_unique<SliderType>(style, juce::Slider::TextBoxBelow);
        // The range has to come before the value, because setValue limits to the current range:
        // with the default range of 0 to 10, a value of 65 would be cut to 10.
        s->setRange(min, max, 0.1);
        s->setValue(value, juce::dontSendNotification);
        s->setTextValueSuffix(suffix);
        s->setTextBoxStyle(juce::Slider::TextBoxBelow, false, 70, 15);
        // The properties choose the variant the look-and-feel draws. Their names are
        // case-sensitive, so "FromCentre" and "fromCentre" are two different properties, and the
        // cells below show both.
        for (auto* p : propertyNames)
            s->getProperties().set(p, true);
        s->setEnabled(enabled);
        return s;
    }

    template <typename SliderType = juce::Slider>
    std::unique_ptr<juce::Component> twoValue(juce::Slider::SliderStyle style, double lo, double value,
                                              double hi)
    {
        auto s = std::make_unique<SliderType>(style, juce::Slider::NoTextBox);
        s->setRange(0.0, 100.0, 0.1);
        // The outer thumbs are set first because the middle value of a three-value slider is
        // limited to lie between them. A two-value slider has no middle thumb, so value is unused
        // for those styles and the callers pass 0.
        s->setMinAndMaxValues(lo, hi, juce::dontSendNotification);
        if (style == juce::Slider::ThreeValueHorizontal || style == juce::Slider::ThreeValueVertical)
            s->setValue(value, juce::dontSendNotification);
        // Set for all sliders made here; the flat cell below takes it off again.
        s->getProperties().set("StandardLinear", true);
        return s;
    }

    void addLinearSliders()
    {
        using S = juce::Slider;
        auto& h = section("Linear sliders, horizontal");
        h.cells.push_back({"flat", slider(S::LinearHorizontal, -10, 10, 4, {}), cellWidth, 45});
        h.cells.push_back(
            {"flat at its minimum", slider(S::LinearHorizontal, -10, 10, -10, {}), cellWidth, 45});
        h.cells.push_back(
            {"flat FromCentre, +6", slider(S::LinearHorizontal, -10, 10, 6, {"FromCentre"}), cellWidth, 45});
        h.cells.push_back(
            {"flat fromCentre, -6", slider(S::LinearHorizontal, -10, 10, -6, {"fromCentre"}), cellWidth, 45});
        // A value just off the centre, where the bar drawn from the centre is at its shortest.
        h.cells.push_back({"flat FromCentre, near 0",
                           slider(S::LinearHorizontal, -10, 10, 0.5, {"FromCentre"}), cellWidth, 45});
        h.cells.push_back(
            {"flat, disabled", slider(S::LinearHorizontal, -10, 10, 4, {}, false), cellWidth, 45});
        h.cells.push_back(
            {"StandardLinear", slider(S::LinearHorizontal, -10, 10, 4, {"StandardLinear"}), cellWidth, 45});
        h.cells.push_back({"StandardLinear, disabled",
                           slider(S::LinearHorizontal, -10, 10, 4, {"StandardLinear"}, false), cellWidth,
                           45});
        auto& h2 = section("Linear sliders: bars, two and three values, reversed");
        h2.cells.push_back({"LinearBar", slider(S::LinearBar, 0, 10, 6.5, {}), cellWidth, 30});
        h2.cells.push_back({"standard two-value", twoValue(S::TwoValueHorizontal, 20, 0, 70), cellWidth, 30});
        h2.cells.push_back(
            {"standard three-value", twoValue(S::ThreeValueHorizontal, 20, 45, 70), cellWidth, 30});
        // Built by a lambda called on the spot, so that the property twoValue set can be removed
        // before the slider moves into the cell.
        h2.cells.push_back({"flat two-value",
                            [&]
                            {
                                auto s = twoValue(S::TwoValueHorizontal, 20, 0, 70);
                                s->getProperties().remove("StandardLinear");
                                return s;
                            }(),
                            cellWidth, 30});
        // Slider_reverse is made through the same helper as the plain sliders, so these cells
        // differ from them only in the class and the values. The suffix is given as UTF-8 bytes,
        // which need fromUTF8 because the plain char constructor of juce::String expects ASCII.
        h2.cells.push_back({"Slider_reverse, -180..180 at -120",
                            slider<Slider_reverse>(S::LinearHorizontal, -180, 180, -120, {}, true,
                                                   juce::String::fromUTF8("\xc2\xb0")),
                            cellWidth, 45});
        h2.cells.push_back({"Slider_reverse FromCentre, -120",
                            slider<Slider_reverse>(S::LinearHorizontal, -180, 180, -120, {"FromCentre"}, true,
                                                   juce::String::fromUTF8("\xc2\xb0")),
                            cellWidth, 45});

        auto& v = section("Linear sliders, vertical");
        // At 90 pixels wide a cell advances the row by 106, so the nine vertical sliders take 954
        // pixels and stay in one row.
        const int vw = 90;
        v.cells.push_back({"flat", slider(S::LinearVertical, -90, 90, 30, {}), vw, 150});
        v.cells.push_back(
            {"flat FromCentre +30", slider(S::LinearVertical, -90, 90, 30, {"FromCentre"}), vw, 150});
        v.cells.push_back(
            {"flat FromCentre -50", slider(S::LinearVertical, -90, 90, -50, {"FromCentre"}), vw, 150});
        v.cells.push_back({"flat, disabled", slider(S::LinearVertical, -90, 90, 30, {}, false), vw, 150});
        v.cells.push_back(
            {"StandardLinear", slider(S::LinearVertical, -90, 90, 30, {"StandardLinear"}), vw, 150});
        v.cells.push_back({"StandardLinear off",
                           slider(S::LinearVertical, -90, 90, 30, {"StandardLinear"}, false), vw, 150});
        v.cells.push_back({"LinearBarVertical", slider(S::LinearBarVertical, 0, 10, 6.5, {}), vw, 150});
        v.cells.push_back({"std two-value", twoValue(S::TwoValueVertical, 20, 0, 70), vw, 150});
        v.cells.push_back({"std three-value", twoValue(S::ThreeValueVertical, 20, 45, 70), vw, 150});
    }

    void addRotarySliders()
    {
        using S = juce::Slider;
        const auto rotary = S::RotaryVerticalDrag;
        const int w = 110, hgt = 110;
        auto& r = section("Rotary sliders, flat");
        r.cells.push_back({"flat", slider(rotary, 0, 100, 65, {}), w, hgt});
        r.cells.push_back({"flat at minimum", slider(rotary, 0, 100, 0, {}), w, hgt});
        // Values of equal size on both sides of 0, in a range symmetric about it, show whether the
        // arc grows from the middle in both directions.
        r.cells.push_back({"fromCentre, right", slider(rotary, -12, 12, 7, {"fromCentre"}), w, hgt});
        r.cells.push_back({"fromCentre, left", slider(rotary, -12, 12, -7, {"fromCentre"}), w, hgt});
        r.cells.push_back({"FromCentre (ignored)", slider(rotary, -12, 12, 7, {"FromCentre"}), w, hgt});
        r.cells.push_back({"forWidth 0.3", slider(rotary, 0, 1, 0.3, {"forWidth"}), w, hgt});
        r.cells.push_back({"forWidth 1", slider(rotary, 0, 1, 1, {"forWidth"}), w, hgt});
        r.cells.push_back({"flat, disabled", slider(rotary, 0, 100, 65, {}, false), w, hgt});

        auto& st = section("Rotary sliders, standard and reversed");
        st.cells.push_back({"StandardRotary", slider(rotary, 0, 100, 65, {"StandardRotary"}), w, hgt});
        st.cells.push_back(
            {"Standard fromCentre", slider(rotary, -12, 12, -7, {"StandardRotary", "fromCentre"}), w, hgt});
        st.cells.push_back(
            {"Standard FromCentre", slider(rotary, -12, 12, 7, {"StandardRotary", "FromCentre"}), w, hgt});
        st.cells.push_back(
            {"Standard, disabled", slider(rotary, 0, 100, 65, {"StandardRotary"}, false), w, hgt});

        // The de-esser's azimuth dial: reversed, a full turn from 6 o'clock.
        for (const double azimuth : {0.0, 90.0, -45.0})
        {
            // The helper returns a juce::Component, hence the cast back to juce::Slider for the
            // rotary parameters. JUCE measures these angles clockwise from the top, so pi is the
            // bottom and 3 pi is the bottom again after a full turn. An azimuth of 0 is the middle
            // of -180..180 and lands on 2 pi, the top.
            auto az = slider<Slider_reverse>(S::RotaryHorizontalVerticalDrag, -180, 180, azimuth,
                                             {"fromCentre"}, true, juce::String::fromUTF8("\xc2\xb0"));
            static_cast<juce::Slider&>(*az).setRotaryParameters(juce::MathConstants<float>::pi,
                                                                3.0f * juce::MathConstants<float>::pi, false);
            st.cells.push_back({"azimuth " + juce::String(azimuth) + " (reversed)", std::move(az), w, hgt});
        }
    }

    void addButtonsAndText()
    {
        auto& b = section("Buttons, tick boxes, text editors, combo box");
        // Returns the button by its own type, not as a component, so that callers can still set
        // properties or connected edges before moving it into a cell.
        const auto textButton = [](const juce::String& text, bool toggled, bool enabled)
        {
            auto t = std::make_unique<juce::TextButton>(text);
            t->setClickingTogglesState(true);
            t->setToggleState(toggled, juce::dontSendNotification);
            t->setEnabled(enabled);
            return t;
        };
        b.cells.push_back({"TextButton", textButton("Rezero", false, true), 110, 26});
        b.cells.push_back({"toggled on", textButton("Rezero", true, true), 110, 26});
        b.cells.push_back({"disabled", textButton("Rezero", false, false), 110, 26});

        for (const bool highlighted : {true, false})
            b.cells.push_back({highlighted ? "highlighted (mouse over)" : "down (pressed)",
                               std::make_unique<Painter>(
                                   [this, highlighted](juce::Graphics& g, juce::Component& c)
                                   {
                                       // A temporary button made at each paint. It has no parent
                                       // to inherit from, so the look-and-feel is set by hand and
                                       // released again before the button is destroyed.
                                       juce::TextButton button("Rezero");
                                       button.setBounds(c.getLocalBounds());
                                       button.setLookAndFeel(&lookAndFeel);
                                       // Exactly one of the two flags is true: the first cell is
                                       // drawn as highlighted and not down, the second as down and
                                       // not highlighted.
                                       lookAndFeel.drawButtonBackground(
                                           g, button,
                                           lookAndFeel.findColour(juce::TextButton::buttonColourId),
                                           highlighted, !highlighted);
                                       lookAndFeel.drawButtonText(g, button, highlighted, !highlighted);
                                       button.setLookAndFeel(nullptr);
                                   }),
                               110, 26});

        // This button and the next have the same text and the same 70 pixels, so the only
        // difference to be seen is the effect of fullTextWidth.
        auto narrow = textButton("Load .SOFA", false, true);
        b.cells.push_back({"narrow, side indents", std::move(narrow), 70, 26});
        auto full = textButton("Load .SOFA", false, true);
        full->getProperties().set("fullTextWidth", true);
        b.cells.push_back({"narrow, fullTextWidth", std::move(full), 70, 26});

        // Connected buttons: a group of three.
        auto group = std::make_unique<juce::Component>();
        const char* names[] = {"IIR", "FIR", "Bin"};
        for (int i = 0; i < 3; ++i)
        {
            auto* t = new juce::TextButton(names[i]);
            // An edge is connected where a neighbour touches it: the first button on the right,
            // the middle one on both sides, the last on the left. At 50 pixels each they fill the
            // 150 of the cell without gaps.
            t->setConnectedEdges((i > 0 ? juce::Button::ConnectedOnLeft : 0) |
                                 (i < 2 ? juce::Button::ConnectedOnRight : 0));
            t->setToggleState(i == 1, juce::dontSendNotification);
            t->setBounds(i * 50, 0, 50, 26);
            group->addAndMakeVisible(t);
            // addAndMakeVisible does not take ownership, and the group is only a plain component,
            // so the gallery keeps the button alive itself.
            ownedChildren.add(t);
        }
        b.cells.push_back({"connected left/right", std::move(group), 150, 26});
        auto top = textButton("Top only", false, true);
        top->setConnectedEdges(juce::Button::ConnectedOnTop);
        b.cells.push_back({"connected on top only", std::move(top), 110, 26});

        auto& t = section("Tick boxes, text editors, combo box, corner resizer");
        const auto toggle = [](const juce::String& text, bool on, bool enabled)
        {
            auto tb = std::make_unique<juce::ToggleButton>(text);
            tb->setToggleState(on, juce::dontSendNotification);
            tb->setEnabled(enabled);
            return tb;
        };
        t.cells.push_back({"tick box off", toggle("Monitor", false, true), 110, 24});
        t.cells.push_back({"tick box on", toggle("Monitor", true, true), 110, 24});
        t.cells.push_back({"on, disabled", toggle("Monitor", true, false), 110, 24});

        const auto editorBox = [](bool enabled)
        {
            auto e = std::make_unique<juce::TextEditor>();
            e->setText("9001");
            e->setEnabled(enabled);
            return e;
        };
        t.cells.push_back({"TextEditor", editorBox(true), 110, 24});
        t.cells.push_back({"disabled: no outline", editorBox(false), 110, 24});

        auto combo = std::make_unique<juce::ComboBox>();
        combo->addItemList({"Stereo", "UHJ (IIR)", "UHJ (FIR)", "Binaural"}, 1);
        // Item IDs count from 1 here, because 0 means that nothing is selected; 4 is therefore the
        // last item, "Binaural".
        combo->setSelectedId(4, juce::dontSendNotification);
        t.cells.push_back({"ComboBox", std::move(combo), 130, 24});

        for (const bool over : {false, true})
            t.cells.push_back({over ? "corner resizer, mouse over" : "corner resizer (hidden)",
                               std::make_unique<Painter>(
                                   [this, over](juce::Graphics& g, juce::Component& c)
                                   {
                                       g.fillAll(baseGrey.darker(0.4f));
                                       // Moves the origin so that the 20 by 20 resizer sits in the
                                       // bottom right corner, as in a window: in a cell of 110 by
                                       // 40 it starts at (90, 20).
                                       g.setOrigin(c.getWidth() - 20, c.getHeight() - 20);
                                       lookAndFeel.drawCornerResizer(g, 20, 20, over, false);
                                   }),
                               110, 40});

        auto& tabsSection = section("Tabs");
        // The final true in addTab hands each page to the tabbed component, which deletes it; the
        // pages must not be added to ownedChildren as well.
        auto tabs = std::make_unique<juce::TabbedComponent>(juce::TabbedButtonBar::TabsAtTop);
        tabs->setTabBarDepth(30);
        for (int i = 1; i <= 8; ++i)
            tabs->addTab(juce::String(i), baseGrey, new juce::Component(), true);
        // Tab indices count from 0 while the labels start at 1, so index 2 brings the tab labelled
        // 3 to the front.
        tabs->setCurrentTabIndex(2);
        tabsSection.cells.push_back({"8 tabs at 400 px, third in front", std::move(tabs), 400, 90});

        auto disabledTabs = std::make_unique<juce::TabbedComponent>(juce::TabbedButtonBar::TabsAtTop);
        disabledTabs->setTabBarDepth(30);
        for (int i = 1; i <= 5; ++i)
            disabledTabs->addTab("Tap " + juce::String(i), baseGrey.brighter(0.2f), new juce::Component(),
                                 true);
        disabledTabs->setCurrentTabIndex(0);
        // Disables the whole component after its tabs exist, so the bar is drawn in its disabled
        // state with the first tab in front.
        disabledTabs->setEnabled(false);
        tabsSection.cells.push_back({"5 tabs, disabled", std::move(disabledTabs), 300, 90});
    }

    void addFrameParts()
    {
        auto& f = section("Title strip, order badge, level meters");
        f.cells.push_back({"title strip (ZuEqualizer 1.4.0)",
                           std::make_unique<Painter>(
                               [this](juce::Graphics& g, juce::Component& c)
                               {
                                   g.fillAll(editorBackground());
                                   auto area = c.getLocalBounds();
                                   drawEditorHeader(lookAndFeel, g, area, "ZuEqualizer", "1.4.0");
                               }),
                           420, 40});
        // One, two and no digits' worth of order are covered: 1 and 7, then 10, then the negative
        // value -1.
        for (const int order : {1, 7, 10, -1})
        {
            auto holder = std::make_unique<Painter>([](juce::Graphics& g, juce::Component&)
                                                    { g.fillAll(editorBackground()); });
            // The badge is a child of the holder, which paints only the background behind it. As
            // with the connected buttons, ownership goes to ownedChildren and not to the parent.
            auto* badge = new OrderDisplay();
            badge->order = order;
            badge->setBounds(10, 5, 30, 30);
            holder->addAndMakeVisible(badge);
            ownedChildren.add(badge);
            f.cells.push_back({"badge " + juce::String(order), std::move(holder), 60, 40});
        }

        auto& m = section("Level meters (band: -60 dB floor, gain: -20 dB floor, inverted)");
        // The floor and the direction are parameters because the two kinds of meter differ in
        // them. The levels below include the floor itself for both kinds, a value in between, and
        // for the band meter one above 0 dB.
        const auto meter = [](float floorDb, bool inverted, juce::Colour fill, float level)
        {
            auto lm = std::make_unique<LevelMeter>();
            lm->floorDb = floorDb;
            lm->inverted = inverted;
            lm->fillColour = fill;
            lm->scaleTextColour = lightGrey;
            lm->setLevel(level);
            return lm;
        };
        const auto green = juce::Colours::green.darker(0.4f);
        const auto red = juce::Colours::red.darker(0.4f);
        // 30 pixels wide, as in the de-esser's editor.
        m.cells.push_back({"band -60", meter(-60.0f, false, green, -60.0f), 30, 355});
        m.cells.push_back({"band -24", meter(-60.0f, false, green, -24.0f), 30, 355});
        m.cells.push_back({"band +3", meter(-60.0f, false, green, 3.0f), 30, 355});
        m.cells.push_back({"gain 0", meter(-20.0f, true, red, 0.0f), 30, 355});
        m.cells.push_back({"gain -6", meter(-20.0f, true, red, -6.0f), 30, 355});
        m.cells.push_back({"gain -20", meter(-20.0f, true, red, -20.0f), 30, 355});

        // A whole editor on the shared frame, with its own look-and-feel.
        processor = std::make_unique<fixture::FixtureAudioProcessor>();
        processor->detectedOrder = 3;
        auto editor =
            std::make_unique<fixture::FixtureAudioProcessorEditor>(*processor, LookAndFeelScope::editor);
        // main runs no message loop of its own, so the picture cannot wait for the timer. The
        // callback is called once by hand instead, after detectedOrder has been set, and the
        // stopped timer cannot change the editor later.
        editor->stopTimer();
        editor->timerCallback();
        // Read before the next statement, where std::move empties the pointer; asking for the size
        // there would go through a null pointer.
        const int w = editor->getWidth(), h = editor->getHeight();
        m.cells.push_back({"a whole editor (ZuFixture, order 3)", std::move(editor), w, h});
    }

    // Places the cells from left to right like words in a text and starts a new row when one no
    // longer fits. x and y are the corner of the panel, not of the widget, and rowHeight is the
    // tallest cell met so far in the row.
    void layOut()
    {
        constexpr int width = 1300;
        int y = margin;
        for (auto& s : sections)
        {
            s.titleArea = {margin, y, width - 2 * margin, 28};
            y += 28 + 4;
            int x = margin;
            int rowHeight = 0;
            for (auto& cell : s.cells)
            {
                // The 8 stands for the 4 pixels of panel on either side. Cells of the default
                // width advance x by 166, so the seventh starts at 1006 and ends at 1164, while
                // the eighth would start at 1172 and end at 1330, past the limit of 1290, and
                // wraps.
                if (x + cell.width + 8 > width - margin)
                {
                    x = margin;
                    y += rowHeight + 8;
                    rowHeight = 0;
                }
                // For the first cell y is 42 and x is 10, which puts the widget at (14, 70) and
                // leaves the 28 pixels above it to the caption.
                cell.widget->setBounds(x + 4, y + captionHeight, cell.width, cell.height);
                addAndMakeVisible(*cell.widget);
                // 16 is the 8 pixels the panel adds in width and a gap of 8 to the next panel.
                x += cell.width + 16;
                rowHeight = std::max(rowHeight, cell.height + captionHeight + 4);
            }
            // The last row has not been added by a wrap, so its height is added here, with the
            // space before the next title.
            y += rowHeight + 12;
        }
        // Only now is the total height known. The width is fixed, so new cells make the picture
        // taller but never wider.
        setSize(width, y);
        // The widgets were set up before they had a parent to inherit from.
        sendLookAndFeelChange();
    }

    // The order of these members matters, since they are destroyed from the last to the first: the
    // widgets and the editor in sections, then the processor the editor refers to, then the
    // children held separately, and the look-and-feel they were drawn with at the end.
    ZuLookAndFeel lookAndFeel;
    juce::OwnedArray<juce::Component> ownedChildren;
    std::unique_ptr<fixture::FixtureAudioProcessor> processor;
    std::vector<Section> sections;
};

} // namespace

// Returns 0 when the picture was written, 1 when it could not be and 2 when the arguments are
// wrong.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zu_widget_gallery <output.png>" << std::endl;
        return 2;
    }

    // JUCE must be initialised before the first component is made and stay so until the last is
    // gone. The inner block ends the life of the gallery and the image while this object still
    // exists.
    juce::ScopedJuceInitialiser_GUI juce;
    int result = 0;
    {
        Gallery gallery;
        const auto image = zu::testing::renderComponent(gallery);
        // A relative path is taken from the current working directory; getChildFile returns an
        // absolute path as it is.
        const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
        if (!zu::testing::savePng(image, out))
        {
            std::cerr << "cannot write " << out.getFullPathName() << std::endl;
            result = 1;
        }
        else
            std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << "x"
                      << image.getHeight() << ")" << std::endl;
    }
    return result;
}
