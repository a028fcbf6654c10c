// The files of each class of fault that tools/make_test_sofa_files.py
// writes, with what the conversion must make of them (tests/sofa/cases.tsv),
// converted under the allocation guard within their time and memory bounds.

#include "monitor/SofaConversion.h"
#include "monitor/SupportedRates.h"
#include "monitor/tests/MonitorTestSupport.h"
#include "monitor/tests/SofaTestSupport.h"
#include "zu/SanitisedBuild.h"
#include "zu/testing/AllocationGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <random>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;
using Clock = std::chrono::steady_clock;

// A size of /proc/self/status ("VmHWM:", "VmRSS:"), in bytes (Linux).
std::uint64_t statusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoull(line.substr(field.size())) * 1024;
    return 0;
}

// The largest resident size since the last reset, and the reset.
std::uint64_t residentPeakBytes()
{
    return statusBytes("VmHWM:");
}

std::uint64_t residentBytes()
{
    return statusBytes("VmRSS:");
}

void resetResidentPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Case
{
    std::string file, outcome, text;
    double seconds = 1.0;
    double readerMebibytes = 64.0;
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    std::ifstream table(
        juce::File(ZU_TEST_SOFA_FOLDER).getChildFile("cases.tsv").getFullPathName().toStdString());
    std::string line;
    while (std::getline(table, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        Case c;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;)
        {
            const auto tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (fields.size() != 5)
            continue;
        c.file = fields[0];
        c.outcome = fields[1];
        c.text = fields[2];
        c.seconds = std::stod(fields[3]);
        c.readerMebibytes = std::stod(fields[4]);
        all.push_back(c);
    }
    return all;
}

SofaConversionOutcome convert(const juce::String& path, const juce::File& base)
{
    SofaHrtfRenderer renderer(44100.0);
    return convertSofaToAmbisonicHrirs(renderer, HrtfStorage(base), path, {});
}

constexpr double slower = zu::sanitisedBuild ? 4.0 : 1.0;

// The worst of what a run of cases cost.
struct Figures
{
    double slowestRefusal = 0.0, largestReader = 0.0, largestGrowth = 0.0;
    int converted = 0, refused = 0;

    void print(const char* what) const
    {
        std::cout << what << ": " << converted << " converted, " << refused << " refused; slowest refusal "
                  << slowestRefusal * 1000.0 << " ms; largest reader " << largestReader
                  << " MiB; largest growth of this process on a refused file " << largestGrowth / 1048576.0
                  << " MiB\n";
    }
};

// Converts the file at `path` under the allocation guard into a fresh
// folder and holds the outcome to its case: converted into a complete set,
// or refused with a reason within a second, with no more memory than a
// small multiple of the file's and no staging folder left.
SofaConversionOutcome expectAsItsCaseSays(const Case& c, const juce::String& path, Figures& figures)
{
    SCOPED_TRACE(c.file);
    ScopedTempFolder temp;
    const auto fileBytes = (double)juce::File(path).getSize();
    resetResidentPeak();
    const auto before = residentBytes();
    const auto started = Clock::now();
    SofaConversionOutcome outcome;
    std::size_t allocations = 0;
    {
        const zu::testing::AllocationGuard guard;
        outcome = convert(path, temp.folder);
        allocations = guard.allocations();
    }
    const std::chrono::duration<double> took = Clock::now() - started;
    const auto growth = (double)residentPeakBytes() - (double)before;
    juce::ignoreUnused(allocations);

    EXPECT_LT(outcome.readSeconds, c.seconds * slower);
    // A sanitised reader's memory is the sanitiser's (shadow, quarantine).
    if (!zu::sanitisedBuild)
    {
        EXPECT_LT((double)outcome.readerPeakBytes / 1048576.0, c.readerMebibytes);
    }
    figures.largestReader = std::max(figures.largestReader, (double)outcome.readerPeakBytes / 1048576.0);
    const auto text =
        outcome.reason + " " + outcome.notes.joinIntoString(" ") + (outcome.scale != 1.0f ? " scaled" : "");
    if (c.outcome == "converts")
    {
        EXPECT_TRUE(outcome.succeeded()) << outcome.reason;
    }
    if (c.outcome == "refused")
    {
        EXPECT_EQ(outcome.result, SofaConversionResult::sofaRejected) << outcome.reason;
    }
    if (outcome.succeeded())
    {
        ++figures.converted;
        EXPECT_TRUE(HrtfStorage(temp.folder).isCompleteSet(outcome.setName));
    }
    else
    {
        ++figures.refused;
        EXPECT_EQ(outcome.result, SofaConversionResult::sofaRejected);
        EXPECT_FALSE(outcome.reason.isEmpty());
        EXPECT_LT(took.count(), 1.0 * slower) << "seconds to a refusal";
        figures.slowestRefusal = std::max(figures.slowestRefusal, took.count());
        // The module's own memory: a small multiple of the file's.
        EXPECT_LT(growth, 8.0 * 1048576.0 + 4.0 * fileBytes);
        figures.largestGrowth = std::max(figures.largestGrowth, growth);
        EXPECT_TRUE(entriesOf(HrtfStorage(temp.folder).stagingFolder()).isEmpty());
    }
    EXPECT_TRUE(text.contains(juce::String(c.text))) << text;
    return outcome;
}

TEST(SofaFileClasses, EachFileIsConvertedOrRefusedAsItsCaseSaysPromptlyAndWithinItsMemory)
{
    const auto all = cases();
    ASSERT_GT(all.size(), 50u);
    Figures figures;
    for (const auto& c : all)
        expectAsItsCaseSays(c, testSofa(c.file.c_str()), figures);
    figures.print("File classes");
}

juce::MemoryBlock kemarBytes()
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE(juce::File(kemarSofa()).loadFileAsData(bytes));
    return bytes;
}

// Debian's KEMAR file cut short: within its signature and superblock, its
// metadata (object headers, attributes, B-trees: the first 38 KB), its
// compressed responses, and one byte before its end: each is refused.
TEST(SofaFileClasses, TruncationsOfDebiansKemarAreRefusedPromptlyWithAReason)
{
    const auto kemar = kemarBytes();
    const auto size = kemar.getSize();
    ASSERT_GT(size, 100000u);
    std::vector<std::size_t> lengths = {4, 8, 48, 96, 1024, 4096, 8192, 20000, 38000};
    for (const double fraction : {0.1, 0.25, 0.5, 0.75, 0.9, 0.99})
        lengths.push_back((std::size_t)(fraction * (double)size));
    lengths.push_back(size - 1);
    ScopedTempFolder files;
    Figures figures;
    for (const auto length : lengths)
    {
        const auto file = files.folder.getChildFile("kemar-cut-" + juce::String(length) + ".sofa");
        ASSERT_TRUE(file.replaceWithData(kemar.getData(), length));
        expectAsItsCaseSays({file.getFileName().toStdString(), "refused", ""}, file.getFullPathName(),
                            figures);
    }
    figures.print("Truncations of KEMAR");
}

// Debian's KEMAR file with one to three bits flipped at places a seeded
// generator picks (std::mt19937's sequence is the standard's, so the files
// are the same everywhere): file `index` of the seed's sequence. Three in
// four flip bits within its metadata, where a flip reaches the parsers, the
// others anywhere (mostly in its compressed responses, whose checksums
// catch them).
juce::MemoryBlock flippedKemar(std::uint32_t seed, int index)
{
    static const auto kemar = kemarBytes();
    const auto size = (std::uint32_t)kemar.getSize();
    constexpr std::uint32_t metadataBytes = 38000;
    std::mt19937 random(seed);
    juce::MemoryBlock bytes(kemar);
    for (int k = 0; k <= index; ++k)
    {
        const auto flips = 1 + random() % 3;
        for (std::uint32_t i = 0; i < flips; ++i)
        {
            const auto position = random() % (k % 4 == 3 ? size : metadataBytes);
            const auto bit = (std::uint8_t)(1u << (random() % 8));
            if (k == index)
                static_cast<std::uint8_t*>(bytes.getData())[position] ^= bit;
        }
    }
    return bytes;
}

struct KemarByteFlips : ::testing::TestWithParam<std::tuple<std::uint32_t, int>>
{
};

// Each flipped file is read, then converted or refused, promptly and
// within its memory. With Debian 12's libraries about one in four reads and
// converts; of seed 24's files the sixth crashes the reader (libhdf5), of
// seed 64's the seventeenth makes it spin until it is stopped.
TEST_P(KemarByteFlips, AreConvertedOrRefusedPromptlyWithinTheirMemory)
{
    const auto [seed, index] = GetParam();
    const auto bytes = flippedKemar(seed, index);
    ASSERT_GT(bytes.getSize(), 100000u);
    ScopedTempFolder files;
    const auto name = "kemar-flipped-" + juce::String(seed) + "-" + juce::String(index) + ".sofa";
    const auto file = files.folder.getChildFile(name);
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    Figures figures;
    const auto outcome =
        expectAsItsCaseSays({name.toStdString(), "any", ""}, file.getFullPathName(), figures);
    std::cout << name << ": " << (outcome.succeeded() ? juce::String("converted") : outcome.reason) << " ("
              << outcome.readSeconds * 1000.0 << " ms reading)\n";
}

INSTANTIATE_TEST_SUITE_P(Seeded, KemarByteFlips,
                         ::testing::Combine(::testing::Values(24u, 64u), ::testing::Range(0, 24)));

float largestDifference(const HrtfStorage& a, const juce::String& nameA, const HrtfStorage& b,
                        const juce::String& nameB)
{
    float largest = 0.0f;
    for (int rate : supportedSampleRates)
        for (int order = 1; order <= 10; ++order)
        {
            const auto x = a.read(nameA, order, rate), y = b.read(nameB, order, rate);
            if (!x || !y || x->getNumChannels() != y->getNumChannels() ||
                x->getNumSamples() != y->getNumSamples())
                return INFINITY;
            for (int ch = 0; ch < x->getNumChannels(); ++ch)
                for (int i = 0; i < x->getNumSamples(); ++i)
                    largest = std::max(largest, std::abs(x->getSample(ch, i) - y->getSample(ch, i)));
        }
    return largest;
}

// The same measurements written in other ways give the same set: positions
// spherical or Cartesian, delays in Data.Delay or in the responses, the
// listener moved, turned or tilted with its sources.
TEST(SofaFileClasses, TheSameMeasurementsWrittenOtherwiseGiveTheSameSet)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"cap-spherical.sofa", "cap-cartesian.sofa"}, {"delay-baked.sofa", "delay-all.sofa"},
        {"sphere.sofa", "listener-moved.sofa"},       {"sphere.sofa", "listener-turned.sofa"},
        {"sphere.sofa", "listener-tilted.sofa"},
    };
    for (const auto& [a, b] : pairs)
    {
        SCOPED_TRACE(juce::String(a) + " and " + b);
        ScopedTempFolder first, second;
        const auto x = convert(testSofa(a), first.folder), y = convert(testSofa(b), second.folder);
        ASSERT_TRUE(x.succeeded() && y.succeeded()) << x.reason << y.reason;
        EXPECT_LT(
            largestDifference(HrtfStorage(first.folder), x.setName, HrtfStorage(second.folder), y.setName),
            1.0e-5f);
    }
}

} // namespace
