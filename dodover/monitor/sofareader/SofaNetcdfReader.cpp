/*
 * Turns the bytes of a SOFA file into a checked SofaMeasurements, or into one sentence telling the
 * user why the file is refused. Each step returns a Refusal, which is empty on success, and the
 * first one that is set ends the reading. The order matters: the conventions are settled first,
 * then the shape and size of the impulse responses, since the later shape checks compare against
 * that number of measurements. Rate, positions, delays and ear order follow, and the responses,
 * the one large array, are read last. Positions leave here in Cartesian coordinates, whatever type
 * the file used.
 */
#include "monitor/sofareader/SofaNetcdfReader.h"
#include "monitor/sofa/SofaLimits.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <new>
#include <optional>

namespace zu::monitor
{

namespace
{

namespace limits = sofaLimits;

// Why the file is refused, in a user's words; nothing while all is well.
using Refusal = std::optional<std::string>;

// Blanks and zero bytes are cut from both ends, so a char attribute stored with its terminating
// zero still matches: "SOFA\0" and " sofa " both become "sofa". Inner spaces stay.
std::string lowerTrimmed(std::string text)
{
    // The characters pass through unsigned char because std::isspace and std::tolower are
    // undefined for negative values, which bytes above 127 would give where char is signed.
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0 || c == 0; };
    while (!text.empty() && isSpace((unsigned char)text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && isSpace((unsigned char)text[start]))
        ++start;
    text = text.substr(start);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return (char)std::tolower(c); });
    return text;
}

// The open netCDF image, closed with it.
class File
{
public:
    File() = default;
    // The bytes are not copied here, so they must stay valid and unchanged until this object is
    // destroyed.
    Refusal open(const void* bytes, std::size_t size)
    {
        // The library reads the image in place; the name is for its messages only.
        const int status = nc_open_mem("sofa", NC_NOWRITE, size, const_cast<void*>(bytes), &id);
        if (status == NC_NOERR)
            return std::nullopt;
        // Marks the object as not open, so that the destructor does not hand nc_close an id that a
        // failed open left behind.
        id = -1;
        return std::string("The file is not a SOFA file, or it is damaged: netCDF cannot read it (") +
               nc_strerror(status) + ").";
    }
    ~File()
    {
        if (id >= 0)
            nc_close(id);
    }
    // A copy would hold the same id, and the two destructors would close it twice.
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int id = -1;
};

// A text attribute (char or variable-length string); nothing when absent.
std::optional<std::string> attribute(int file, int variable, const char* name)
{
    nc_type type = 0;
    std::size_t length = 0;
    if (nc_inq_att(file, variable, name, &type, &length) != NC_NOERR)
        return std::nullopt;
    if (type == NC_CHAR)
    {
        // The length comes from the file, so it is checked before memory is taken for it. The text
        // returned instead matches no expected value and is short enough to be quoted in a
        // refusal.
        if (length > limits::maximumAttributeBytes)
            return std::string("(a text of ") + std::to_string(length) + " bytes)";
        std::string text(length, '\0');
        if (length > 0 && nc_get_att_text(file, variable, name, text.data()) != NC_NOERR)
            return std::string();
        return text;
    }
    // Only the first string is used, but the library fills in all of them, so the array needs one
    // pointer for each; the bound of 64 keeps it small.
    if (type == NC_STRING && length >= 1 && length <= 64)
    {
        std::vector<char*> strings(length, nullptr);
        if (nc_get_att_string(file, variable, name, strings.data()) != NC_NOERR)
            return std::string();
        std::string text = strings[0] != nullptr ? strings[0] : "";
        // The library allocated the strings, so the library must free them, and only after the
        // first has been copied into text.
        nc_free_string(length, strings.data());
        return text.size() > limits::maximumAttributeBytes ? std::string("(a long text)") : text;
    }
    return std::string();
}

// The comparison ignores case and outer blanks. `otherwise` is the start of a sentence: a missing
// attribute adds only a full stop, while a wrong one is quoted as the file spells it.
Refusal requireAttribute(int file, const char* name, const char* expected, const std::string& otherwise)
{
    const auto value = attribute(file, NC_GLOBAL, name);
    if (!value || lowerTrimmed(*value) != lowerTrimmed(expected))
        return otherwise + (value ? " (its \"" + std::string(name) + "\" is \"" + *value + "\")." : ".");
    return std::nullopt;
}

// What is known of a netCDF variable without reading its values. `dimensions` and `lengths` run in
// parallel: entry i of both describes the same dimension, the slowest varying first.
struct Variable
{
    int id = -1;
    std::string name;
    std::vector<std::string> dimensions;
    std::vector<std::size_t> lengths;

    std::string shape() const
    {
        std::string text = "(";
        for (std::size_t i = 0; i < dimensions.size(); ++i)
            text += (i > 0 ? ", " : "") + dimensions[i];
        return text + ")";
    }
    bool is(std::initializer_list<const char*> names) const
    {
        if (names.size() != dimensions.size())
            return false;
        std::size_t i = 0;
        for (const auto* n : names)
            if (dimensions[i++] != n)
                return false;
        return true;
    }
    // The index is not checked; callers first make sure, with is() or the number of dimensions,
    // that it exists.
    std::size_t length(std::size_t i) const { return lengths[i]; }
};

// The variable `name` into `found`; `found` stays empty when the file has none.
Refusal findVariable(int file, const char* name, std::optional<Variable>& found)
{
    found.reset();
    Variable v;
    v.name = name;
    if (nc_inq_varid(file, name, &v.id) != NC_NOERR)
        return std::nullopt;
    const auto unreadable = "The file's variable \"" + v.name + "\" cannot be read.";
    int count = 0;
    nc_type type = 0;
    if (nc_inq_varndims(file, v.id, &count) != NC_NOERR || count < 0 || count > NC_MAX_VAR_DIMS ||
        nc_inq_vartype(file, v.id, &type) != NC_NOERR)
        return unreadable;
    // These are the numeric types netCDF can convert to double or float on reading. Text and
    // user-defined types are refused here, so the later reads need not deal with them.
    if (!(type == NC_BYTE || type == NC_SHORT || type == NC_INT || type == NC_FLOAT || type == NC_DOUBLE ||
          type == NC_UBYTE || type == NC_USHORT || type == NC_UINT || type == NC_INT64 || type == NC_UINT64))
        return "The file's variable \"" + v.name + "\" does not hold numbers.";
    std::vector<int> ids((std::size_t)count);
    // A scalar has no dimensions, so there are no ids to ask for; it ends up with empty lists and
    // fails the shape checks of the callers.
    if (count > 0 && nc_inq_vardimid(file, v.id, ids.data()) != NC_NOERR)
        return unreadable;
    for (const int dimension : ids)
    {
        char text[NC_MAX_NAME + 1] = {};
        std::size_t length = 0;
        if (nc_inq_dim(file, dimension, text, &length) != NC_NOERR)
            return unreadable;
        v.dimensions.emplace_back(text);
        v.lengths.push_back(length);
    }
    // Assigned only when everything about the variable could be read, so a refusal never leaves a
    // half-filled one behind.
    found = std::move(v);
    return std::nullopt;
}

// Separates the two outcomes of findVariable that carry no refusal: an absent variable becomes the
// refusal `otherwise`, a present one is moved into `found`.
Refusal requireVariable(int file, const char* name, const std::string& otherwise, Variable& found)
{
    std::optional<Variable> v;
    if (auto refusal = findVariable(file, name, v))
        return refusal;
    if (!v)
        return otherwise;
    found = std::move(*v);
    return std::nullopt;
}

// Reads the block that starts at the first entry of every dimension, converted to double, with the
// last dimension varying fastest. `count` needs one entry per dimension of the variable and may be
// smaller than its length: {2, 3, 1} gives six values. The product is not guarded, so callers pass
// lengths already checked.
Refusal readDoubles(int file, const Variable& v, const std::vector<std::size_t>& count,
                    std::vector<double>& values)
{
    std::size_t total = 1;
    for (const auto c : count)
        total *= c;
    values.assign(total, 0.0);
    const std::vector<std::size_t> start(count.size(), 0);
    const int status = nc_get_vara_double(file, v.id, start.data(), count.data(), values.data());
    if (status != NC_NOERR)
        return "The file's \"" + v.name + "\" cannot be read (" + nc_strerror(status) + ").";
    return std::nullopt;
}

// "cartesian" or "spherical" into `type`.
Refusal coordinateType(int file, const Variable& v, const char* fallback, std::string& type)
{
    const auto given = attribute(file, v.id, "Type");
    // The fallback applies only when the attribute is absent; one that is present but unreadable
    // goes on to the refusal below.
    type = given ? lowerTrimmed(*given) : std::string(fallback);
    if (type != "cartesian" && type != "spherical")
        return "The file's \"" + v.name + "\" uses the coordinate type \"" +
               (given ? *given : std::string()) + "\"; SOFA uses \"cartesian\" or \"spherical\".";
    return std::nullopt;
}

// The words of a Units attribute, split at commas and spaces.
std::vector<std::string> unitWords(const std::string& units)
{
    std::vector<std::string> words;
    std::string word;
    // The added comma ends the last word, which would otherwise be lost. Empty words are skipped,
    // so "degree, degree, metre" and "Degree degree  metre" both give three words.
    for (const char c : lowerTrimmed(units) + ",")
    {
        if (c == ',' || std::isspace((unsigned char)c) != 0)
        {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        }
        else
        {
            word += c;
        }
    }
    return words;
}

// Expects a word from unitWords, already in lower case; the same holds for isDegree.
bool isMetre(const std::string& w)
{
    return w == "metre" || w == "meter" || w == "metres" || w == "meters" || w == "m";
}

bool isDegree(const std::string& w)
{
    return w == "degree" || w == "degrees" || w == "deg";
}

// A missing Units attribute is accepted as SOFA's default. Spherical positions need all three
// units in order, while Cartesian ones may name the metre once for all coordinates or once for
// each. Anything else, such as millimetres, is refused rather than converted.
Refusal checkPositionUnits(int file, const Variable& v, bool spherical)
{
    const auto units = attribute(file, v.id, "Units");
    if (!units)
        return std::nullopt;
    const auto words = unitWords(*units);
    bool known = false;
    if (spherical)
        known = words.size() == 3 && isDegree(words[0]) && isDegree(words[1]) && isMetre(words[2]);
    else
        known = (words.size() == 1 && isMetre(words[0])) ||
                (words.size() == 3 && isMetre(words[0]) && isMetre(words[1]) && isMetre(words[2]));
    if (!known)
        return "The file gives \"" + v.name + "\" in \"" + *units + "\"; SOFA uses " +
               (spherical ? "\"degree, degree, metre\"." : "\"metre\".");
    return std::nullopt;
}

// (x, y, z) from (azimuth, elevation, distance) in degrees and metres.
void toCartesian(double* p)
{
    // All three inputs are taken out first because the results overwrite them in place. For
    // example, (90, 0, 2) becomes (0, 2, 0) up to rounding: two metres to the left.
    const double a = p[0] * M_PI / 180.0, e = p[1] * M_PI / 180.0, r = p[2];
    p[0] = r * std::cos(e) * std::cos(a);
    p[1] = r * std::cos(e) * std::sin(a);
    p[2] = r * std::sin(e);
}

// A variable of one entry or one per measurement, three coordinates each,
// into `values` in Cartesian metres; `fallback` when the file has none.
Refusal readPositions(int file, const char* name, std::uint64_t measurements,
                      const std::vector<double>& fallback, const char* typeFallback, bool checkUnits,
                      bool isDirection, std::vector<double>& values, std::string* typeUsed = nullptr)
{
    std::optional<Variable> v;
    if (auto refusal = findVariable(file, name, v))
        return refusal;
    if (!v)
    {
        values = fallback;
        return std::nullopt;
    }
    // The order of the tests counts: length(1) is reached only once is() has confirmed two
    // dimensions. Accepted shapes give either 3 values or 3 per measurement, and since the number
    // of measurements was limited before, the read below is bounded too.
    if (!((v->is({"I", "C"}) && v->length(0) == 1) || (v->is({"M", "C"}) && v->length(0) == measurements)) ||
        v->length(1) != 3)
        return "The file's \"" + std::string(name) + "\" is stored as " + v->shape() +
               "; SOFA stores it as (I, C) or (M, C) with three coordinates.";
    std::string type;
    if (auto refusal = coordinateType(file, *v, typeFallback, type))
        return refusal;
    // Left untouched when the variable is absent, because the function has returned by then; the
    // caller can tell the two cases apart by an empty text.
    if (typeUsed != nullptr)
        *typeUsed = type;
    const bool spherical = type == "spherical";
    if (checkUnits)
        if (auto refusal = checkPositionUnits(file, *v, spherical))
            return refusal;
    if (auto refusal = readDoubles(file, *v, {v->length(0), 3}, values))
        return refusal;
    for (std::size_t i = 0; i + 2 < values.size(); i += 3)
    {
        // Checked before the conversion, so the message refers to what the file holds and not to a
        // NaN made by the cosine of an infinite angle.
        if (!std::isfinite(values[i]) || !std::isfinite(values[i + 1]) || !std::isfinite(values[i + 2]))
            return "The file's \"" + std::string(name) + "\" holds values that are not finite numbers.";
        if (spherical)
        {
            if (values[i + 2] < 0.0)
                return "Entry " + std::to_string(i / 3 + 1) + " of the file's \"" + name +
                       "\" has a negative distance (" + std::to_string(values[i + 2]) +
                       " m): a distance is never negative.";
            // With a stored radius of 0 the conversion would give the zero vector and lose the
            // direction.
            if (isDirection)
                values[i + 2] = 1.0; // a direction: its radius is not used
            toCartesian(values.data() + i);
        }
    }
    return std::nullopt;
}

// Repeats a single entry for each measurement and returns a list that already has one per
// measurement as it is: 3 values and 4 measurements give 12 values.
std::vector<double> broadcast(const std::vector<double>& values, std::uint64_t measurements,
                              std::size_t width)
{
    if (values.size() != width)
        return values;
    std::vector<double> all;
    all.reserve(measurements * width);
    for (std::uint64_t m = 0; m < measurements; ++m)
        all.insert(all.end(), values.begin(), values.end());
    return all;
}

// Refuses swapped ears only where the file places them clearly. A missing variable or another
// layout is no refusal, but an unknown coordinate type or a failed read is.
Refusal checkEars(int file, std::uint64_t measurements)
{
    std::optional<Variable> v;
    if (auto refusal = findVariable(file, "ReceiverPosition", v))
        return refusal;
    if (!v || v->dimensions.size() != 3 || v->dimensions[0] != "R" || v->dimensions[1] != "C" ||
        v->length(1) != 3 || v->length(0) < 2 || v->length(2) < 1 ||
        !(v->dimensions[2] == "I" || (v->dimensions[2] == "M" && v->length(2) == measurements)))
        return std::nullopt; // nothing that tells the ears apart
    std::string type;
    if (auto refusal = coordinateType(file, *v, "cartesian", type))
        return refusal;
    std::vector<double> values;
    if (auto refusal = readDoubles(file, *v, {2, 3, 1}, values)) // receivers 0 and 1, first entry
        return refusal;
    double ears[2][3] = {{values[0], values[1], values[2]}, {values[3], values[4], values[5]}};
    if (type == "spherical")
        for (auto& ear : ears)
            toCartesian(ear);
    // The y axis points left, so the first receiver must not have the smaller y. Spherical (90, 0,
    // 0.09) and (270, 0, 0.09) give y = 0.09 and -0.09 and pass; the reverse order is refused, and
    // equal values pass.
    if (ears[0][1] < ears[1][1])
        return std::string(
            "The file's first receiver lies to the right of its second; SimpleFreeFieldHRIR files hold the "
            "left ear first.");
    return std::nullopt;
}

// Whether `count` floats can be had. The reader's address space is limited:
// an array it cannot hold is a refusal, not the end of the program.
bool canHoldFloats(std::uint64_t count)
{
    // The trial array is released on return, so the real allocation can use the same memory.
    // Without the trial, a failed resize would throw, and nothing in this reader turns that into a
    // refusal.
    const std::unique_ptr<float[]> trial(new (std::nothrow) float[(std::size_t)count]);
    return trial != nullptr;
}

Refusal read(int file, SofaMeasurements& s)
{
    if (auto refusal = requireAttribute(file, "Conventions", "SOFA", "The file is not a SOFA file"))
        return refusal;
    if (auto refusal = requireAttribute(file, "SOFAConventions", "SimpleFreeFieldHRIR",
                                        "The file does not hold head-related impulse responses in free field "
                                        "(SOFA's SimpleFreeFieldHRIR convention)"))
        return refusal;
    if (auto refusal = requireAttribute(file, "DataType", "FIR",
                                        "The file does not hold impulse responses (data type \"FIR\")"))
        return refusal;

    Variable ir;
    if (auto refusal =
            requireVariable(file, "Data.IR", "The file holds no impulse responses (\"Data.IR\").", ir))
        return refusal;
    if (!ir.is({"M", "R", "N"}))
        return "The file's impulse responses are stored as " + ir.shape() +
               "; SimpleFreeFieldHRIR stores them as measurements x receivers x samples (M, R, N).";
    // These two numbers are the reference for everything below: each (M, ...) variable must match
    // the measurements, and the response array is sized from both.
    s.measurements = ir.length(0);
    s.samples = ir.length(2);
    const auto receivers = ir.length(1);
    if (receivers < 2)
        return "The file holds " + std::to_string(receivers) +
               " receiver; it needs two, the left and the right ear.";
    if (receivers > limits::maximumReceivers)
        return "The file holds " + std::to_string(receivers) + " receivers; at most " +
               std::to_string(limits::maximumReceivers) + " can be read.";
    // Sizes first: nothing large is read before they are known to fit.
    if (s.measurements == 0)
        return std::string("The file holds no measurements.");
    // The product is formed only after both factors have passed their own limits. It counts two
    // ears whatever the number of receivers: 1000 measurements of 256 samples are 512000 values.
    if (s.measurements > limits::maximumMeasurements || s.samples > limits::maximumSamples ||
        s.measurements * 2 * s.samples > limits::maximumResponseValues)
        return "The file holds too many measurements or too long responses to be used (" +
               std::to_string(s.measurements) + " measurements of " + std::to_string(s.samples) +
               " samples).";

    Variable rate;
    if (auto refusal = requireVariable(file, "Data.SamplingRate", "The file has no sampling rate.", rate))
        return refusal;
    if (!((rate.is({"I"}) && rate.length(0) == 1) || (rate.is({"M"}) && rate.length(0) == s.measurements)))
        return "The file's sampling rate is stored as " + rate.shape() + "; SOFA stores it as (I).";
    if (const auto units = attribute(file, rate.id, "Units"))
    {
        const auto text = lowerTrimmed(*units);
        if (text != "hertz" && text != "hz")
            return "The file gives its sampling rate in \"" + *units + "\"; SOFA gives it in hertz.";
    }
    std::vector<double> rates;
    if (auto refusal = readDoubles(file, rate, {rate.length(0)}, rates))
        return refusal;
    // Written as a negated equality so that NaN, which equals nothing, is refused too, even as the
    // only rate. rates[0] exists because the length is 1 or the number of measurements, which is
    // not zero here.
    for (const auto r : rates)
        if (!(r == rates[0]))
            return std::string(
                "The file's measurements have different sampling rates; one rate is needed for all.");
    s.sampleRate = rates[0];
    if (auto problem = findRateProblem(s.sampleRate))
        return problem;

    Variable source;
    if (auto refusal = requireVariable(file, "SourcePosition", "The file has no source positions.", source))
        return refusal;
    // One position per measurement is the normal case. A single (I, C) entry is enough only for a
    // file with one measurement; with more, it gets its own message because the layout is valid
    // but useless for telling directions.
    if (!(source.is({"M", "C"}) && source.length(0) == s.measurements && source.length(1) == 3))
    {
        if (source.is({"I", "C"}) && s.measurements > 1)
            return std::string(
                "The file gives one source position for all its measurements: their directions are unknown.");
        if (!(source.is({"I", "C"}) && source.length(0) == 1 && source.length(1) == 3))
            return "The file's source positions are stored as " + source.shape() +
                   "; SOFA stores them as (M, C) with three coordinates.";
    }
    if (auto refusal =
            readPositions(file, "SourcePosition", s.measurements, {}, "", true, false, s.sourcePositions))
        return refusal;

    if (auto refusal = readPositions(file, "ListenerPosition", s.measurements, {0.0, 0.0, 0.0}, "cartesian",
                                     true, false, s.listenerPositions))
        return refusal;
    // Stays empty when the file has no ListenerView, and ListenerUp then defaults to Cartesian. A
    // Type attribute on ListenerUp itself still takes precedence.
    std::string viewType;
    if (auto refusal = readPositions(file, "ListenerView", s.measurements, {1.0, 0.0, 0.0}, "cartesian",
                                     false, true, s.listenerViews, &viewType))
        return refusal;
    // ListenerUp takes ListenerView's coordinate type.
    if (auto refusal =
            readPositions(file, "ListenerUp", s.measurements, {0.0, 0.0, 1.0},
                          viewType.empty() ? "cartesian" : viewType.c_str(), false, true, s.listenerUps))
        return refusal;
    // Afterwards the three lists have equal length: 3 values each when none varies, else 3 per
    // measurement each. If only the views vary over 1000 measurements, the other two grow to 3000
    // values as well.
    if (s.listenerPositions.size() > 3 || s.listenerViews.size() > 3 || s.listenerUps.size() > 3)
    {
        s.listenerPositions = broadcast(s.listenerPositions, s.measurements, 3);
        s.listenerViews = broadcast(s.listenerViews, s.measurements, 3);
        s.listenerUps = broadcast(s.listenerUps, s.measurements, 3);
    }

    // Stands when the file has no delays. Otherwise the list holds two values, or two per
    // measurement.
    s.delays = {0.0, 0.0};
    std::optional<Variable> delay;
    if (auto refusal = findVariable(file, "Data.Delay", delay))
        return refusal;
    if (delay)
    {
        if (!((delay->is({"I", "R"}) && delay->length(0) == 1) ||
              (delay->is({"M", "R"}) && delay->length(0) == s.measurements)) ||
            delay->length(1) != receivers)
            return "The file's \"Data.Delay\" is stored as " + delay->shape() +
                   "; SOFA stores it as (I, R) or (M, R).";
        // The file must list a delay for every receiver, but only those of the two ears are read:
        // (M, R) of 100 x 4 gives 200 values.
        if (auto refusal = readDoubles(file, *delay, {delay->length(0), 2}, s.delays))
            return refusal;
    }

    if (auto refusal = checkEars(file, s.measurements))
        return refusal;
    // Runs while the responses are still empty, so a layout that cannot be used is refused before
    // the large array is allocated.
    if (auto problem = findLayoutProblem(s))
        return problem;

    // The two ears of every measurement.
    const auto values = s.measurements * 2 * s.samples;
    if (!canHoldFloats(values))
        return std::string("The file could not be read safely: reading it needs more memory than allowed.");
    s.responses.resize(values);
    const std::size_t start[3] = {0, 0, 0};
    // Takes receivers 0 and 1 and leaves out any others. Sample n of ear e in measurement m lands
    // at (2 m + e) * samples + n; with 256 samples, ear 1 of measurement 3 starts at 7 * 256 =
    // 1792.
    const std::size_t count[3] = {(std::size_t)s.measurements, 2, (std::size_t)s.samples};
    const int status = nc_get_vara_float(file, ir.id, start, count, s.responses.data());
    // netCDF reports this when a stored value does not fit the requested type, for instance a
    // double of 1e300 read as float. It is tested first to give a clearer reason than the general
    // message.
    if (status == NC_ERANGE)
        return std::string("The file's impulse responses hold values too large for single precision.");
    if (status != NC_NOERR)
        return std::string("The file's impulse responses cannot be read (") + nc_strerror(status) + ").";
    return findProblem(s);
}

} // namespace

std::variant<SofaMeasurements, std::string> readSofaFromMemory(const void* bytes, std::size_t size)
{
    // Closed on every return path, before the caller gets the result and may free the bytes.
    File file;
    if (auto refusal = file.open(bytes, size))
        return *refusal;
    SofaMeasurements s;
    if (auto refusal = read(file.id, s))
        return *refusal;
    return s;
}

} // namespace zu::monitor
