// The equaliser's editor opened in a real window (under Xvfb) as a host
// would, driven by mouse and keys through the window's peer; the pictures it
// paints probed against the graph's axes (ln f from 20 Hz to 20 kHz,
// +-24 dB) and against the processor's own parameters.

#include "equaliser/editor/ZuzoDeAudioProcessorEditor.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Cookbook.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/Rendering.h"
#include "zu/testing/Signals.h"
#include "zu/testing/UserInput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace zu::equaliser;
using namespace zu::testing;

// Bands count from 0 in the parameter IDs and from 1 on the tabs, so band 4 is the tab labelled 5.
const juce::String band4Frequency = bandParameterID(4, frequencySuffix); // 1000 Hz by default
const juce::String band4Gain = bandParameterID(4, gainSuffix);
const juce::String band4Q = bandParameterID(4, qSuffix);

// The drawn curve: the response colour at full coverage or nearly.
bool isCurve(juce::Colour c)
{
    // The pixel's alpha is replaced by 255 before comparing, so that partial coverage does not
    // count as a difference by itself; the colour still has to be near the accent blue.
    return isNear(c.withAlpha((juce::uint8)255), zu::accentBlue, 40);
}
// The spectra are told apart by their leading channel, red for the output and green for the input.
// The limits exclude each other: a pixel with red 90 and green 50, where the two mix, counts as
// neither.
bool isOutputSpectrum(juce::Colour c)
{
    return c.getRed() > 80 && c.getGreen() < 40 && c.getBlue() < 40;
}
bool isInputSpectrum(juce::Colour c)
{
    return c.getGreen() > 40 && c.getRed() < 20 && c.getBlue() < 20;
}

// Every coordinate of a path, finite or not.
bool allCoordinatesFinite(const juce::Path& path)
{
    // A move or line fills only some of the six fields; the others hold what an earlier element
    // left, which has been checked already. An empty path passes, so tests that need something
    // drawn also check isEmpty().
    for (juce::Path::Iterator it(path); it.next();)
        for (float v : {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3})
            if (!std::isfinite(v))
                return false;
    return true;
}

// Gives each test a processor of its own. The editor and its window exist only after open(), so a
// test can look at the processor first or choose the sample rate. Most tests then change a
// parameter or send input, call tick() where the picture must catch up, and compare pixels, handle
// positions or parameter values with the axes worked out below.
class EqualiserEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp() keeps the test body from running, but TearDown() still runs; its
        // resets do nothing on the null pointers.
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }

    void TearDown() override
    {
        // The window was built around the editor and the editor refers to the processor, so they
        // go in that order, with the processor last as a member.
        window.reset();
        editor.reset();
    }

    void open(double sampleRate = 48000.0)
    {
        // A rate of 0 leaves the processor unprepared, so a test can see the editor as it is
        // before the host has set a rate.
        if (sampleRate > 0.0)
            prepare(sampleRate);
        editor = std::make_unique<ZuzoDeAudioProcessorEditor>(processor);
        window = std::make_unique<DesktopWindow>(*editor);
        // Gives the graph its first curve and spectra, so tests find it filled without waiting for
        // the timer.
        tick();
    }

    // As a host prepares: the rate and block size first, then prepareToPlay.
    void prepare(double sampleRate)
    {
        processor.setRateAndBufferSizeDetails(sampleRate, 1024);
        processor.prepareToPlay(sampleRate, 1024);
    }

    // One beat of the editor's 33 ms timer, and what it leaves queued.
    void tick()
    {
        // Calling the callback directly puts the beat at a known point in the test instead of
        // whenever 33 ms have passed.
        editor->timerCallback();
        dispatchPendingMessages();
    }

    // Sets a parameter in its own units and lets the editor catch up. Tests of what happens before
    // a tick call setPlainValue() themselves.
    void set(const juce::String& id, float value)
    {
        setPlainValue(processor.parameters, id, value);
        tick();
    }
    float value(const juce::String& id) { return plainValue(processor.parameters, id); }

    EqGraph& graph() { return editor->graph; }
    float width() { return (float)graph().getWidth(); }
    float height() { return (float)graph().getHeight(); }

    // The axes worked out here, apart from the editor's: ln f from 20 Hz to
    // 20 kHz across the width, +24 dB at the top, -24 dB at the bottom.
    float columnOf(double frequency)
    {
        // On the graph's 430 pixels 1000 Hz falls at ln 50 / ln 1000 = 0.5663 of the width, about
        // column 243.5.
        return (float)(std::log(frequency / 20.0) / std::log(1000.0)) * width();
    }
    // At a height of 220, +12 dB gives 220 x (0.5 - 0.25) = row 55, 0 dB row 110 and -24 dB row
    // 220. gainAt() is the inverse: row 55 gives 24 x (1 - 0.5) = 12 dB.
    float rowOf(double gainDb) { return height() * (float)(0.5 - gainDb / 48.0); }
    double frequencyAt(float column) { return 20.0 * std::pow(1000.0, column / width()); }
    double gainAt(float row) { return 24.0 * (1.0 - 2.0 * row / height()); }

    // In the graph's coordinates. Component bounds are whole pixels, so the result can be off the
    // exact position by a fraction of a pixel, hence the tolerances of half a pixel or more where
    // it is compared with the axes.
    juce::Point<float> handleCentre(int band)
    {
        return graph().handle(band).getBounds().toFloat().getCentre();
    }

    // Where to press a handle: its centre, or for one on the graph's edge
    // the middle of its part on the graph (where the mouse reaches it).
    juce::Point<float> grip(int band)
    {
        return graph()
            .handle(band)
            .getBounds()
            .getIntersection(graph().getLocalBounds())
            .toFloat()
            .getCentre();
    }

    void showPage(int band)
    {
        // Clicks the real tab button, since the controls of a page can take the mouse only while
        // that page is showing. The assertion ends just this helper when it fails; the calling
        // test goes on.
        auto* tab = editor->tabs.getTabbedButtonBar().getTabButton(band);
        UserInput(*tab).click(tab->getLocalBounds().toFloat().getCentre());
        ASSERT_EQ(editor->tabs.getCurrentTabIndex(), band);
    }

    // The whole window, kept for people to look at.
    juce::Image renderEditor(const juce::String& name)
    {
        auto image = window->render();
        savePng(image, renderFile(name));
        return image;
    }

    // The graph's own drawing (grid, spectra, curve) without the handles on top.
    juce::Image renderCurves()
    {
        // The image starts out fully transparent, and calling paint() directly draws the graph
        // alone: child components, which the handles are, get painted only by a full render of the
        // window.
        juce::Image image(juce::Image::ARGB, graph().getWidth(), graph().getHeight(), true);
        juce::Graphics g(image);
        graph().paint(g);
        return image;
    }

    // Leaves out 2 pixels on each side, so that whatever is drawn along the graph's edge is not
    // taken for curve or spectrum. For a 430 x 220 graph this is 426 x 216 from (2, 2).
    juce::Rectangle<int> inside() { return graph().getLocalBounds().reduced(2); }

    // Members are built in this order and destroyed in reverse: the host environment is in force
    // before the processor is constructed and until after it is gone.
    zu::FixedHostEnvironment host = vst3Host();
    zu::ScopedHostEnvironment scoped{host};
    ZuzoDeAudioProcessor processor;
    std::unique_ptr<ZuzoDeAudioProcessorEditor> editor;
    std::unique_ptr<DesktopWindow> window;
};

// --- Opening ---------------------------------------------------------------

TEST_F(EqualiserEditor, OpensAsItsOwnEditorWithGraphPagesAndOutputRow)
{
    juce::MemoryBlock before;
    processor.getStateInformation(before);

    {
        // createEditor() hands over ownership. The block destroys this editor before open() makes
        // another on the same processor, so the two never run the analysis side by side.
        std::unique_ptr<juce::AudioProcessorEditor> created(processor.createEditor());
        EXPECT_NE(dynamic_cast<ZuzoDeAudioProcessorEditor*>(created.get()), nullptr);
    }

    open();
    EXPECT_EQ(editor->getWidth(), 450);
    EXPECT_EQ(editor->getHeight(), 500);
    // These follow from resized(): 450 less 10 on each side is 430. The area ends at 460, so the
    // gain row starts at 435; a gap of 5 and the 200 for the tabs, trimmed by 5 at the top, put
    // them at 235 with a height of 195, which leaves the graph 10 to 230.
    EXPECT_EQ(graph().getBounds(), juce::Rectangle<int>(10, 10, 430, 220));
    EXPECT_EQ(editor->tabs.getBounds(), juce::Rectangle<int>(10, 235, 430, 195));
    EXPECT_EQ(editor->outputGainLabel.getBounds(), juce::Rectangle<int>(10, 435, 50, 25));
    EXPECT_EQ(editor->outputGainSlider.getBounds(), juce::Rectangle<int>(60, 435, 380, 25));
    EXPECT_EQ(editor->orderDisplay.getBounds(), juce::Rectangle<int>(10, 465, 30, 30));
    EXPECT_EQ(editor->outputGainLabel.getText(), "Gain");
    // This slider is a plain juce::Slider, so zero reads "0.0 dB"; the band sliders are Slider_1dp
    // and show "0 dB" for it.
    EXPECT_EQ(editor->outputGainSlider.getTextFromValue(0.0), "0.0 dB");

    ASSERT_EQ(editor->tabs.getNumTabs(), 8);
    for (int band = 0; band < 8; ++band)
        EXPECT_EQ(editor->tabs.getTabNames()[band], juce::String(band + 1));
    EXPECT_EQ(editor->tabs.getCurrentTabIndex(), 0);
    EXPECT_EQ(graph().numHandles(), 8);
    EXPECT_TRUE(processor.analyserEnabled.load());
    // Written straight into the processor, the order reaches the badge only with the next tick.
    processor.detectedOrder = 3;
    tick();
    EXPECT_EQ(editor->orderDisplay.order, 3);

    renderEditor("equaliser-editor.png");

    // Closing stops the analysers' feeding; neither opening nor closing
    // changes what the host would save.
    window.reset();
    editor.reset();
    EXPECT_FALSE(processor.analyserEnabled.load());
    juce::MemoryBlock after;
    processor.getStateInformation(after);
    EXPECT_EQ(before, after);
}

TEST_F(EqualiserEditor, TimerTickAllocatesNoMoreThanTheFrameworksRepaint)
{
    open();
    set(band4Gain, 6.0f);
    // One sample more than a transform's length, so that a single processBlock() call can complete
    // a frame; the assertion further down confirms that one is waiting.
    juce::AudioBuffer<float> block(processor.getTotalNumInputChannels(), SpectrumAnalyser::fftSize + 1);
    fillNoise(block, 0.25f, 3);
    juce::MidiBuffer midi;
    processor.processBlock(block, midi);
    // This round is not counted. Allocations that only the first block, frame or changed curve
    // needs are made here, before the measurement.
    tick();

    // What marking the graph for repainting costs in the framework.
    std::size_t repaintAllocations = 0;
    {
        // The inner scope ends this guard before the next one starts, so the two counts stay
        // apart.
        AllocationGuard guard;
        graph().repaint();
        repaintAllocations = guard.allocations();
    }
    // Clears the pending repaint, so that the measured callback marks a graph with nothing queued,
    // as the reference call did.
    dispatchPendingMessages();

    // The curve, the spectra (a frame waits) and the handles.
    processor.processBlock(block, midi);
    ASSERT_TRUE(processor.outputAnalyser.isFrameReady());
    AllocationGuard guard;
    editor->timerCallback();
    EXPECT_LE(guard.allocations(), repaintAllocations);
}

// --- Response curve and spectra ---------------------------------------------

TEST_F(EqualiserEditor, FlatCurveLiesOnTheZeroDbLine)
{
    open();
    const auto image = renderCurves();
    savePng(image, renderFile("equaliser-graph-flat.png"));

    const float zeroDb = rowOf(0.0);
    int columnsWithCurve = 0;
    for (int x = inside().getX(); x < inside().getRight(); ++x)
    {
        // Searches a strip one pixel wide. Empty columns are skipped here and limited by the count
        // after the loop, so a curve with gaps cannot pass. For a height of 220 the band allowed
        // around 0 dB is rows 108 to 112.
        const auto rows = boundsOfPixels(image, {x, 0, 1, image.getHeight()}, isCurve);
        if (rows.isEmpty())
            continue;
        ++columnsWithCurve;
        EXPECT_GE((float)rows.getY(), zeroDb - 2.0f) << "column " << x;
        EXPECT_LE((float)rows.getBottom(), zeroDb + 2.0f) << "column " << x;
    }
    EXPECT_GE(columnsWithCurve, inside().getWidth() - 2);
}

TEST_F(EqualiserEditor, PeakOfTwelveDbAtOneKilohertzIsInTheOneKilohertzColumnTwelveDbUp)
{
    open();
    set(band4Gain, 12.0f);
    renderEditor("equaliser-editor-peak-12dB-1kHz.png");
    const auto image = renderCurves();

    const auto curve = boundsOfPixels(image, inside(), isCurve);
    ASSERT_FALSE(curve.isEmpty());
    // The top of a rounded peak covers several columns, so the apex is taken as the middle of the
    // curve's pixels in its highest row.
    const auto topRow = juce::Rectangle<int>(inside().getX(), curve.getY(), inside().getWidth(), 1);
    const auto apex = boundsOfPixels(image, topRow, isCurve).toFloat().getCentreX();
    EXPECT_NEAR(apex, columnOf(1000.0), 1.5f);
    // The stroke is 2 pixels wide, centred on the curve.
    EXPECT_NEAR((float)curve.getY() + 1.0f, rowOf(12.0), 1.5f);

    // Away from the apex the curve follows the cookbook peak of the band.
    for (double f : {250.0, 500.0, 2000.0, 4000.0})
    {
        // The expected level comes from a separately computed 12 dB peak at 1 kHz; its linear
        // magnitude becomes decibels through 20 log10.
        const double gainDb =
            20.0 * std::log10(biquadMagnitude(cookbookBiquad(CookbookType::peak, 48000.0, 1000.0, 1.0, 12.0),
                                              f, 48000.0));
        const int x = juce::roundToInt(columnOf(f));
        const auto rows = boundsOfPixels(image, {x, 0, 1, image.getHeight()}, isCurve).toFloat();
        EXPECT_NEAR(rows.getCentreY(), rowOf(gainDb), 2.0f) << f << " Hz";
    }
}

TEST_F(EqualiserEditor, OneKilohertzSineThroughTheProcessorPeaksInTheOneKilohertzColumn)
{
    const double rate = 48000.0;
    open(rate);

    // The output 12 dB down, so that it does not hide the input under it.
    set(outputGainID, -12.0f);
    // Long enough for the spectra's 0.2 s smoothing to settle from the floor.
    const int blockSize = SpectrumAnalyser::fftSize;
    juce::AudioBuffer<float> block(processor.getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    for (int n = 0; n < 100; ++n)
    {
        // processBlock() works in place, so the buffer holds the last output and has to be cleared
        // and refilled each time. Only channel 0 carries the sine.
        block.clear();
        for (int i = 0; i < blockSize; ++i)
            block.setSample(0, i,
                            0.5f * (float)std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 *
                                                   (double)(n * blockSize + i) / rate));
        processor.processBlock(block, midi);
        // A tick after each block takes that frame into the smoothed spectra before the next one
        // arrives.
        tick();
    }
    renderEditor("equaliser-editor-spectrum-1kHz-sine.png");
    const auto image = renderCurves();

    // One row per spectrum: how to recognise its pixels and the level to expect. 20 log10(0.5) is
    // about -6 dB at the input, and the output gain takes another 12 off, which makes -18 dB.
    struct Case
    {
        const char* name;
        bool (*test)(juce::Colour);
        float levelDb; // a 0.5 sine reads about -6 dB
    };
    for (const auto& c : {Case{"input", isInputSpectrum, -6.0f}, Case{"output", isOutputSpectrum, -18.0f}})
    {
        SCOPED_TRACE(c.name);
        const auto test = c.test;
        const auto spectrum = boundsOfPixels(image, inside(), test);
        ASSERT_FALSE(spectrum.isEmpty());
        const auto topRow = juce::Rectangle<int>(inside().getX(), spectrum.getY(), inside().getWidth(), 1);
        EXPECT_NEAR(boundsOfPixels(image, topRow, test).toFloat().getCentreX(), columnOf(1000.0), 2.0f);
        // The level axis starts with 0 dB at the top: at a height of 220, -6 dB is row 16.5 and
        // -18 dB row 49.5. The 4 pixels allowed are about 1.5 dB.
        EXPECT_NEAR((float)spectrum.getY(), -height() * c.levelDb / 80.0f, 4.0f);
    }
}

TEST_F(EqualiserEditor, BypassedBandLeavesTheCurveAtTheNextTick)
{
    open();
    set(band4Gain, 12.0f);
    // Makes sure the peak is there to begin with, rising above row 82.5 (6 dB at a height of 220);
    // without this the check after the bypass would also pass on a curve that was flat all along.
    ASSERT_LT((float)boundsOfPixels(renderCurves(), inside(), isCurve).getY(), rowOf(6.0));

    showPage(4);
    auto& page = *editor->pages[4];
    UserInput(page.bypassButton).click(page.bypassButton.getLocalBounds().toFloat().getCentre());
    EXPECT_EQ(value(bandParameterID(4, bypassSuffix)), 1.0f);
    EXPECT_EQ(processor.parameters.getParameter(bandParameterID(4, bypassSuffix))->getCurrentValueAsText(),
              "Bypass");

    tick();
    // Rows grow downwards, so "at least" means that no part of the curve lies more than 2 pixels
    // above the 0 dB line.
    EXPECT_GE((float)boundsOfPixels(renderCurves(), inside(), isCurve).getY(), rowOf(0.0) - 2.0f);
}

// --- Handles ---------------------------------------------------------------

TEST_F(EqualiserEditor, HandlesSitOnTheirBandsFrequencyAndGain)
{
    open();
    struct Case
    {
        float frequency, gainDb, column, row; // column and row as shares of W and H
    };
    // ln(1000 / 20) / ln(1000) = 0.5663
    const Case cases[] = {{1000.0f, 0.0f, 0.5663f, 0.5f},
                          {1000.0f, 24.0f, 0.5663f, 0.0f},
                          {1000.0f, -24.0f, 0.5663f, 1.0f},
                          {20.0f, 0.0f, 0.0f, 0.5f},
                          {20000.0f, 12.0f, 1.0f, 0.25f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.frequency) + " Hz, " + juce::String(c.gainDb) + " dB");
        set(band4Frequency, c.frequency);
        set(band4Gain, c.gainDb);
        const auto& handle = graph().handle(4);
        // position is the handle's top-left corner in fractions of a pixel, so adding the radius
        // gives its exact centre. That allows the tight 0.05, while the component's rounded bounds
        // are held to 0.5.
        const auto centre = handle.position + juce::Point<float>(DragHandle::radius, DragHandle::radius);
        EXPECT_NEAR(centre.x, c.column * width(), 0.05f);
        EXPECT_NEAR(centre.y, c.row * height(), 0.05f);
        EXPECT_NEAR(handleCentre(4).x, c.column * width(), 0.5f);
        EXPECT_NEAR(handleCentre(4).y, c.row * height(), 0.5f);
    }
}

TEST_F(EqualiserEditor, MovingAPageSliderMovesTheHandleWithinOneTick)
{
    open();
    showPage(4);
    auto& slider = editor->pages[4]->gainSlider;
    // The text box takes the left 75 pixels, so the track is what lies to its right.
    const auto track = slider.getLocalBounds().withTrimmedLeft(75).toFloat();
    UserInput(slider).click({track.getX() + track.getWidth() * 0.8f, track.getCentreY()});
    // The gain a click gives depends on how the slider maps its track, so the test reads it back
    // and asks only that it is clearly raised before comparing the handle with it.
    const float gain = value(band4Gain);
    ASSERT_GT(gain, 6.0f);

    tick();
    EXPECT_NEAR(handleCentre(4).y, rowOf(gain), 0.5f);
    EXPECT_NEAR(handleCentre(4).x, columnOf(1000.0), 0.5f);
}

TEST_F(EqualiserEditor, HandlesMoveAsTheirParametersChangeWithoutWaitingForATick)
{
    open();
    // Uses setPlainValue() instead of set(), which would tick and so hide a handle that moves only
    // with the timer.
    setPlainValue(processor.parameters, band4Gain, 12.0f);
    EXPECT_NEAR(handleCentre(4).y, rowOf(12.0), 0.5f);

    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    setPlainValue(processor.parameters, band4Gain, -6.0f);
    setPlainValue(processor.parameters, band4Frequency, 2000.0f);
    EXPECT_NEAR(handleCentre(4).y, rowOf(-6.0), 0.5f);
    EXPECT_NEAR(handleCentre(4).x, columnOf(2000.0), 0.5f);

    // Restoring a state must move the handle just as directly: back from -6 dB and 2 kHz to the
    // saved 12 dB and 1 kHz.
    processor.setStateInformation(saved.getData(), (int)saved.getSize());
    EXPECT_NEAR(handleCentre(4).y, rowOf(12.0), 0.5f);
    EXPECT_NEAR(handleCentre(4).x, columnOf(1000.0), 0.5f);
}

TEST_F(EqualiserEditor, PressingAHandleShowsItsPageAndPaintsItWhiteTheOthersBlue)
{
    open();
    // Band 5 comes first because page 0 is already current when the editor opens; in this order
    // both clicks have to change the page.
    for (int band : {5, 0})
    {
        SCOPED_TRACE(band);
        UserInput(graph()).click(handleCentre(band));
        tick();
        EXPECT_EQ(editor->tabs.getCurrentTabIndex(), band);

        const auto image = renderEditor("equaliser-editor-band-" + juce::String(band + 1) + "-selected.png");
        for (int other = 0; other < 8; ++other)
        {
            // Handle centres are in the graph's coordinates and the picture is of the whole
            // editor, so the graph's own position is added.
            const auto at = (handleCentre(other) + graph().getPosition().toFloat()).toInt();
            EXPECT_TRUE(
                isNear(pixelAt(image, at.x, at.y), other == band ? juce::Colours::white : zu::accentBlue))
                << "handle " << other << ": " << pixelAt(image, at.x, at.y).toDisplayString(true);
        }
    }
}

TEST_F(EqualiserEditor, DraggingAHandleRightAndUpRaisesFrequencyAndGain)
{
    open();
    // Grabbed at its centre, the handle's centre follows the mouse.
    const auto from = handleCentre(4);
    // Up is a smaller y. Over a 430 x 220 graph, 40 pixels to the right multiply the frequency by
    // 1000^(40/430), about 1.9, and 30 up add 30 x 48 / 220, about 6.5 dB.
    const juce::Point<float> to = from + juce::Point<float>{40.0f, -30.0f};
    const float q = value(band4Q);
    UserInput(graph()).drag(from, to);

    EXPECT_GT(value(band4Frequency), 1000.0f);
    EXPECT_GT(value(band4Gain), 0.0f);
    EXPECT_NEAR(value(band4Frequency), frequencyAt(to.x), 0.5);
    EXPECT_NEAR(value(band4Gain), gainAt(to.y), 0.01);
    EXPECT_EQ(value(band4Q), q);
    EXPECT_EQ(editor->tabs.getCurrentTabIndex(), 4);

    tick();
    EXPECT_NEAR(handleCentre(4).x, to.x, 1.0f);
    EXPECT_NEAR(handleCentre(4).y, to.y, 1.0f);
    renderEditor("equaliser-editor-band-5-dragged.png");
}

TEST_F(EqualiserEditor, DraggingPastTheEdgesStopsAtTheAxesEnds)
{
    open();
    struct Case
    {
        juce::Point<float> to;
        float frequency, gainDb;
    };
    // Both targets lie far outside the graph, one beyond the top right and one beyond the bottom
    // left, so both axes are clamped at both ends.
    const Case cases[] = {{{2000.0f, -500.0f}, 20000.0f, 24.0f}, {{-2000.0f, 900.0f}, 20.0f, -24.0f}};
    for (const auto& c : cases)
    {
        // The second drag starts where the first left the handle, in the top right corner, where
        // only part of it can be reached; hence grip() and not the centre.
        UserInput(graph()).drag(grip(4), c.to);
        EXPECT_NEAR(value(band4Frequency), c.frequency, 0.01f);
        EXPECT_NEAR(value(band4Gain), c.gainDb, 0.005f);
        tick();
    }
}

TEST_F(EqualiserEditor, CtrlDragChangesOnlyQ)
{
    open();
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    struct Case
    {
        float up; // share of the graph's height
        float q;
    };
    // The graph's height is 24 units of Q: 1 + 0.1 x 24 = 3.4.
    const Case cases[] = {{0.1f, 3.4f}, {-2.0f, 0.1f}, {2.0f, 24.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.up);
        set(band4Q, 1.0f);
        const float frequency = value(band4Frequency), gain = value(band4Gain);
        const auto from = handleCentre(4);
        // Subtracting moves the mouse up for a positive share, which raises Q.
        UserInput(graph()).drag(from, from - juce::Point<float>(0.0f, c.up * height()), ctrl);
        EXPECT_NEAR(value(band4Q), c.q, 0.005f);
        EXPECT_EQ(value(band4Frequency), frequency);
        EXPECT_EQ(value(band4Gain), gain);
        tick();
        // Q has no place on the graph's axes, so the handle must be back exactly where it was,
        // whatever way the mouse went.
        EXPECT_EQ(handleCentre(4), from);
    }
}

TEST_F(EqualiserEditor, DoubleClickZeroesTheGainAndLeavesFrequencyAndQ)
{
    open();
    set(band4Frequency, 1500.0f);
    set(band4Q, 2.0f);
    set(band4Gain, 6.0f);
    // Reads the values back after setting them, since a parameter may store 1500 with a small
    // rounding error; the comparisons after the double click are exact.
    const float frequency = value(band4Frequency), q = value(band4Q);
    ASSERT_NEAR(frequency, 1500.0f, 0.001f);
    UserInput(graph()).doubleClick(handleCentre(4));

    EXPECT_EQ(value(band4Gain), 0.0f);
    EXPECT_EQ(value(band4Frequency), frequency);
    EXPECT_EQ(value(band4Q), q);
}

// --- Band pages ------------------------------------------------------------

TEST_F(EqualiserEditor, ChoosingNotchOnBandThreeSetsItsType)
{
    open();
    showPage(2);

    auto& box = editor->pages[2]->typeBox;
    ASSERT_TRUE(box.isShowing());
    EXPECT_EQ(box.getNumItems(), 7);
    EXPECT_EQ(box.getText(), "Peak/cut");
    UserInput(box).click(box.getLocalBounds().toFloat().getCentre());

    // The box's menu opens in a window of its own, whose children are its
    // items in order. It takes no click in its first quarter second (the
    // opening click's release), as a user's would not be that quick.
    juce::Component* menu = nullptr;
    // Goes through the desktop's top-level components and takes a showing one that is not the
    // editor; with nothing else open, that is the menu.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent(i); c != editor.get() && c->isShowing())
            menu = c;
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getNumChildComponents(), 7);
    // Index 6 is the seventh item, "Notch" in EqTabPage::typeNames.
    auto& notch = *menu->getChildComponent(6);
    const auto onNotch = notch.getLocalBounds().toFloat().getCentre();
    juce::Thread::sleep(300);
    UserInput pointer(notch);
    pointer.move(onNotch);
    pointer.click(onNotch);
    // The menu reports the choice through the message queue, so the box and the parameter change
    // only once that has run.
    dispatchPendingMessages();

    // The parameter holds the item's index from 0, one less than the ID the box gives it.
    EXPECT_EQ(value(bandParameterID(2, typeSuffix)), 6.0f);
    EXPECT_EQ(box.getText(), "Notch");
    tick();
    renderEditor("equaliser-editor-band-3-notch.png");
}

TEST_F(EqualiserEditor, BandSlidersShowOneDecimalThatReadsBackToTheValue)
{
    open();
    showPage(4);
    auto& page = *editor->pages[4];
    struct Case
    {
        juce::Slider& slider;
        const juce::String id;
        float value;
        const char* text;
    };
    // The pairs around zero test the threshold in Slider_1dp: 0.04 and -0.04 are below 0.05 and
    // read "0 dB" with no sign, while 0.1 keeps its decimal.
    const Case cases[] = {{page.gainSlider, band4Gain, 3.26f, "3.3 dB"},
                          {page.gainSlider, band4Gain, -12.0f, "-12.0 dB"},
                          {page.gainSlider, band4Gain, 0.04f, "0 dB"},
                          {page.gainSlider, band4Gain, -0.04f, "0 dB"},
                          {page.gainSlider, band4Gain, 0.1f, "0.1 dB"},
                          {page.frequencySlider, band4Frequency, 1000.0f, "1000.0 Hz"},
                          {page.frequencySlider, band4Frequency, 20.0f, "20.0 Hz"},
                          {page.qSlider, band4Q, 0.1f, "0.1"},
                          {page.qSlider, band4Q, 0.5f, "0.5"},
                          {page.qSlider, band4Q, 24.0f, "24.0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        set(c.id, c.value);
        juce::String shown;
        // A slider's text box is a Label among its children, so this reads what is really on
        // screen and not what getTextFromValue() would return.
        for (auto* child : c.slider.getChildren())
            if (auto* box = dynamic_cast<juce::Label*>(child))
                shown = box->getText();
        EXPECT_EQ(shown, c.text);
        // What the box says is the value to its last digit.
        EXPECT_LE(std::abs(shown.getDoubleValue() - c.value), 0.05 + 1e-6);
    }

    // A frequency typed into its box, with or without the unit.
    for (auto typed : {"250", "4000 Hz"})
    {
        SCOPED_TRACE(typed);
        // Clicks in the 75 pixels at the left, where the text box is, so that the typed keys go to
        // its text editor.
        const auto box = page.frequencySlider.getLocalBounds().removeFromLeft(75).toFloat().getCentre();
        UserInput(page.frequencySlider).click(box);
        UserInput(page.frequencySlider).type(typed);
        // getFloatValue() reads the leading number and ignores the unit, so "4000 Hz" is expected
        // to give 4000.
        EXPECT_NEAR(value(band4Frequency), juce::String(typed).getFloatValue(), 0.001f);
    }
}

// --- Mended faults ---------------------------------------------------------

TEST(EqualiserResponseCurve, HasNoPointAtOrAboveNyquist)
{
    // Uses no fixture because it needs no window, and so it also runs without a display. The
    // environment is set before the processor is made, as in the fixture.
    const auto host = vst3Host();
    zu::ScopedHostEnvironment scoped(host);
    ZuzoDeAudioProcessor processor;
    for (double rate : {22050.0, 32000.0, 39000.0, 44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        processor.prepareToPlay(rate, 512);
        processor.computeResponseCurve();

        const auto& f = processor.responseFrequencies;
        // The magnitudes hold just the points to be drawn, while the frequency table may be
        // longer; the magnitudes' count is what marks the curve's end.
        const auto points = processor.responseMagnitudes.size();
        ASSERT_GT(points, 0u);
        ASSERT_LE(points, f.size());
        EXPECT_LT(f[points - 1], rate / 2.0) << "last point drawn";
        // If points are left out, the first of them must be at or above Nyquist, so the curve does
        // not stop too early. If none is, the table's reach to 20 kHz calls for a rate of at least
        // 40 kHz.
        if (points < f.size())
            EXPECT_GE(f[points], rate / 2.0) << "first point left out";
        else
            EXPECT_GE(rate, 40000.0);
        // With the parameters at their defaults the response is flat, a linear magnitude of 1,
        // right up to the last point.
        for (size_t i = 0; i < points; ++i)
            EXPECT_NEAR(processor.responseMagnitudes[i], 1.0, 1e-4) << f[i] << " Hz";
    }
}

TEST_F(EqualiserEditor, At32kHzTheCurveEndsBelowSixteenKilohertz)
{
    open(32000.0);
    set(bandParameterID(7, gainSuffix), 6.0f);
    renderEditor("equaliser-editor-32kHz.png");
    const auto image = renderCurves();

    const auto curve = boundsOfPixels(image, inside(), isCurve);
    ASSERT_FALSE(curve.isEmpty());
    // On 430 pixels 16 kHz is about column 416 and 15.5 kHz about 414, so the curve has to end
    // within a few pixels: not past Nyquist, yet not well short of it either.
    EXPECT_LE((float)curve.getRight(), columnOf(16000.0) + 1.5f);
    EXPECT_GE((float)curve.getRight(), columnOf(15500.0));
}

TEST_F(EqualiserEditor, SpectraOfAnUnpreparedProcessorHaveOnlyFiniteCoordinates)
{
    open(0.0);
    ASSERT_EQ(processor.getSampleRate(), 0.0);
    // At a rate of 0 the frequency of a spectrum bin has no meaningful logarithm, so the spectra
    // may be empty but must not hold infinities or NaNs. The response has to be drawn even so.
    EXPECT_TRUE(allCoordinatesFinite(graph().getInputSpectrumPath()));
    EXPECT_TRUE(allCoordinatesFinite(graph().getOutputSpectrumPath()));
    EXPECT_TRUE(allCoordinatesFinite(graph().getResponsePath()));
    EXPECT_FALSE(graph().getResponsePath().isEmpty());
    renderEditor("equaliser-editor-unprepared.png");

    // Once prepared, the spectra are drawn, as finitely.
    prepare(44100.0);
    tick();
    // Checked first because an empty path would pass the check for finite coordinates.
    EXPECT_FALSE(graph().getOutputSpectrumPath().isEmpty());
    EXPECT_TRUE(allCoordinatesFinite(graph().getOutputSpectrumPath()));
}

TEST_F(EqualiserEditor, HandlesAndPagesFollowAStateTheHostRestores)
{
    // A state saved elsewhere: band 4 at 2 kHz, -6 dB, Q 2; band 0 at 80 Hz.
    juce::MemoryBlock saved;
    {
        ZuzoDeAudioProcessor other;
        setPlainValue(other.parameters, band4Frequency, 2000.0f);
        setPlainValue(other.parameters, band4Gain, -6.0f);
        setPlainValue(other.parameters, band4Q, 2.0f);
        setPlainValue(other.parameters, bandParameterID(0, frequencySuffix), 80.0f);
        other.getStateInformation(saved);
    }
    // The same without band 0's frequency: that parameter keeps its value.
    juce::MemoryBlock lacking;
    {
        // Unpacks the host's block into XML, removes the one parameter's element and packs it
        // again, which leaves a valid state with that entry lacking.
        auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int)saved.getSize());
        ASSERT_NE(xml, nullptr);
        auto* child = xml->getChildByAttribute("id", bandParameterID(0, frequencySuffix));
        ASSERT_NE(child, nullptr);
        xml->removeChildElement(child, true);
        juce::AudioProcessor::copyXmlToBinary(*xml, lacking);
    }

    for (bool whole : {true, false})
    {
        SCOPED_TRACE(whole ? "whole state" : "state without band 1's frequency");
        open();
        set(bandParameterID(0, frequencySuffix), 60.0f);
        juce::MemoryBlock flushed; // the store's tree brought up to date, as hosts save often
        processor.getStateInformation(flushed);

        const auto& block = whole ? saved : lacking;
        processor.setStateInformation(block.getData(), (int)block.getSize());
        // A parameter the state lacks takes its default, as the store has it.
        const float band0Frequency = whole ? 80.0f : 50.0f;
        ASSERT_NEAR(value(bandParameterID(0, frequencySuffix)), band0Frequency, 0.001f);
        ASSERT_NEAR(value(band4Frequency), 2000.0f, 0.001f);
        tick();

        EXPECT_NEAR(handleCentre(4).x, columnOf(2000.0), 1.0f);
        EXPECT_NEAR(handleCentre(4).y, rowOf(-6.0), 1.0f);
        EXPECT_NEAR(handleCentre(0).x, columnOf(band0Frequency), 1.0f);
        EXPECT_NEAR(handleCentre(0).y, rowOf(0.0), 1.0f);
        auto& page = *editor->pages[4];
        EXPECT_NEAR(page.frequencySlider.getValue(), 2000.0, 0.001);
        EXPECT_NEAR(page.gainSlider.getValue(), -6.0, 0.001);
        EXPECT_NEAR(page.qSlider.getValue(), 2.0, 0.001);
        renderEditor(juce::String("equaliser-editor-restored-") + (whole ? "whole" : "lacking") + ".png");

        // The handles move the restored parameters, not the old tree's.
        const auto from = handleCentre(4);
        // 20 pixels up are 20 x 48 / 220, about 4.4 dB, so the gain goes from -6 to about -1.6 and
        // well past the -5 asked for.
        UserInput(graph()).drag(from, from + juce::Point<float>(0.0f, -20.0f));
        EXPECT_GT(value(band4Gain), -6.0f + 1.0f);
        // The handle's rounded bounds can shift the grab by half a pixel, which at 2 kHz is about
        // 16 Hz; the 20 allowed cover that.
        EXPECT_NEAR(value(band4Frequency), 2000.0f, 20.0f);

        // Both rounds share one processor, so the editor is closed here for open() to build a new
        // one, and the dragged gain is put back to 0.
        window.reset();
        editor.reset();
        setPlainValue(processor.parameters, band4Gain, 0.0f);
    }
}

} // namespace
