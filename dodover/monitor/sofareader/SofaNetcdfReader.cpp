#include "monitor/sofareader/SofaNetcdfReader.h"
#include "monitor/sofa/SofaLimits.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

namespace zu::monitor
{

namespace
{

namespace limits = sofaLimits;

struct Refusal
{
    std::string reason;
};

[[noreturn]] void refuse(std::string reason)
{
    throw Refusal{std::move(reason)};
}

std::string lowerTrimmed(std::string text)
{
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

class File
{
public:
    File(const void* bytes, std::size_t size)
    {
        // The library reads the image in place; the name is for its messages only.
        const int status = nc_open_mem("sofa", NC_NOWRITE, size, const_cast<void*>(bytes), &id);
        if (status != NC_NOERR)
        {
            id = -1;
            refuse(std::string("The file is not a SOFA file, or it is damaged: netCDF cannot read it (") +
                   nc_strerror(status) + ").");
        }
    }
    ~File()
    {
        if (id >= 0)
            nc_close(id);
    }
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
        if (length > limits::maximumAttributeBytes)
            return std::string("(a text of ") + std::to_string(length) + " bytes)";
        std::string text(length, '\0');
        if (length > 0 && nc_get_att_text(file, variable, name, text.data()) != NC_NOERR)
            return std::string();
        return text;
    }
    if (type == NC_STRING && length >= 1 && length <= 64)
    {
        std::vector<char*> strings(length, nullptr);
        if (nc_get_att_string(file, variable, name, strings.data()) != NC_NOERR)
            return std::string();
        std::string text = strings[0] != nullptr ? strings[0] : "";
        nc_free_string(length, strings.data());
        return text.size() > limits::maximumAttributeBytes ? std::string("(a long text)") : text;
    }
    return std::string();
}

void requireAttribute(int file, const char* name, const char* expected, const std::string& otherwise)
{
    const auto value = attribute(file, NC_GLOBAL, name);
    if (!value || lowerTrimmed(*value) != lowerTrimmed(expected))
        refuse(otherwise + (value ? " (its \"" + std::string(name) + "\" is \"" + *value + "\")." : "."));
}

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
    std::size_t length(std::size_t i) const { return lengths[i]; }
};

std::optional<Variable> findVariable(int file, const char* name)
{
    Variable v;
    v.name = name;
    if (nc_inq_varid(file, name, &v.id) != NC_NOERR)
        return std::nullopt;
    int count = 0;
    nc_type type = 0;
    if (nc_inq_varndims(file, v.id, &count) != NC_NOERR || count < 0 || count > NC_MAX_VAR_DIMS ||
        nc_inq_vartype(file, v.id, &type) != NC_NOERR)
        refuse("The file's variable \"" + v.name + "\" cannot be read.");
    if (!(type == NC_BYTE || type == NC_SHORT || type == NC_INT || type == NC_FLOAT || type == NC_DOUBLE ||
          type == NC_UBYTE || type == NC_USHORT || type == NC_UINT || type == NC_INT64 || type == NC_UINT64))
        refuse("The file's variable \"" + v.name + "\" does not hold numbers.");
    std::vector<int> ids((std::size_t)count);
    if (count > 0 && nc_inq_vardimid(file, v.id, ids.data()) != NC_NOERR)
        refuse("The file's variable \"" + v.name + "\" cannot be read.");
    for (const int dimension : ids)
    {
        char text[NC_MAX_NAME + 1] = {};
        std::size_t length = 0;
        if (nc_inq_dim(file, dimension, text, &length) != NC_NOERR)
            refuse("The file's variable \"" + v.name + "\" cannot be read.");
        v.dimensions.emplace_back(text);
        v.lengths.push_back(length);
    }
    return v;
}

Variable requireVariable(int file, const char* name, const std::string& otherwise)
{
    auto v = findVariable(file, name);
    if (!v)
        refuse(otherwise);
    return *v;
}

std::vector<double> readDoubles(int file, const Variable& v, const std::vector<std::size_t>& count)
{
    std::size_t total = 1;
    for (const auto c : count)
        total *= c;
    std::vector<double> values(total);
    const std::vector<std::size_t> start(count.size(), 0);
    const int status = nc_get_vara_double(file, v.id, start.data(), count.data(), values.data());
    if (status != NC_NOERR)
        refuse("The file's \"" + v.name + "\" cannot be read (" + nc_strerror(status) + ").");
    return values;
}

std::string coordinateType(int file, const Variable& v, const char* fallback)
{
    const auto type = attribute(file, v.id, "Type");
    const auto text = type ? lowerTrimmed(*type) : std::string(fallback);
    if (text != "cartesian" && text != "spherical")
        refuse("The file's \"" + v.name + "\" uses the coordinate type \"" + (type ? *type : std::string()) +
               "\"; SOFA uses \"cartesian\" or \"spherical\".");
    return text;
}

// The words of a Units attribute, split at commas and spaces.
std::vector<std::string> unitWords(const std::string& units)
{
    std::vector<std::string> words;
    std::string word;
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

bool isMetre(const std::string& w)
{
    return w == "metre" || w == "meter" || w == "metres" || w == "meters" || w == "m";
}

bool isDegree(const std::string& w)
{
    return w == "degree" || w == "degrees" || w == "deg";
}

void checkPositionUnits(int file, const Variable& v, bool spherical)
{
    const auto units = attribute(file, v.id, "Units");
    if (!units)
        return;
    const auto words = unitWords(*units);
    bool known = false;
    if (spherical)
        known = words.size() == 3 && isDegree(words[0]) && isDegree(words[1]) && isMetre(words[2]);
    else
        known = (words.size() == 1 && isMetre(words[0])) ||
                (words.size() == 3 && isMetre(words[0]) && isMetre(words[1]) && isMetre(words[2]));
    if (!known)
        refuse("The file gives \"" + v.name + "\" in \"" + *units + "\"; SOFA uses " +
               (spherical ? "\"degree, degree, metre\"." : "\"metre\"."));
}

// (x, y, z) from (azimuth, elevation, distance) in degrees and metres.
void toCartesian(double* p)
{
    const double a = p[0] * M_PI / 180.0, e = p[1] * M_PI / 180.0, r = p[2];
    p[0] = r * std::cos(e) * std::cos(a);
    p[1] = r * std::cos(e) * std::sin(a);
    p[2] = r * std::sin(e);
}

// A variable of one entry or one per measurement, three coordinates each,
// in Cartesian metres; `fallback` when the file has none.
std::vector<double> readPositions(int file, const char* name, std::uint64_t measurements,
                                  const std::vector<double>& fallback, const char* typeFallback,
                                  bool checkUnits, bool isDirection, std::string* typeUsed = nullptr)
{
    const auto v = findVariable(file, name);
    if (!v)
        return fallback;
    if (!((v->is({"I", "C"}) && v->length(0) == 1) || (v->is({"M", "C"}) && v->length(0) == measurements)) ||
        v->length(1) != 3)
        refuse("The file's \"" + std::string(name) + "\" is stored as " + v->shape() +
               "; SOFA stores it as (I, C) or (M, C) with three coordinates.");
    const auto type = coordinateType(file, *v, typeFallback);
    if (typeUsed != nullptr)
        *typeUsed = type;
    const bool spherical = type == "spherical";
    if (checkUnits)
        checkPositionUnits(file, *v, spherical);
    auto values = readDoubles(file, *v, {v->length(0), 3});
    for (std::size_t i = 0; i + 2 < values.size(); i += 3)
    {
        if (!std::isfinite(values[i]) || !std::isfinite(values[i + 1]) || !std::isfinite(values[i + 2]))
            refuse("The file's \"" + std::string(name) + "\" holds values that are not finite numbers.");
        if (spherical)
        {
            if (values[i + 2] < 0.0)
                refuse("Entry " + std::to_string(i / 3 + 1) + " of the file's \"" + name +
                       "\" has a negative distance (" + std::to_string(values[i + 2]) +
                       " m): a distance is never negative.");
            if (isDirection)
                values[i + 2] = 1.0; // a direction: its radius is not used
            toCartesian(values.data() + i);
        }
    }
    return values;
}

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

void checkEars(int file, std::uint64_t measurements)
{
    const auto v = findVariable(file, "ReceiverPosition");
    if (!v || v->dimensions.size() != 3 || v->dimensions[0] != "R" || v->dimensions[1] != "C" ||
        v->length(1) != 3 || v->length(0) < 2 || v->length(2) < 1 ||
        !(v->dimensions[2] == "I" || (v->dimensions[2] == "M" && v->length(2) == measurements)))
        return; // nothing that tells the ears apart
    const auto type = coordinateType(file, *v, "cartesian");
    auto values = readDoubles(file, *v, {2, 3, 1}); // receivers 0 and 1, first entry
    double ears[2][3] = {{values[0], values[1], values[2]}, {values[3], values[4], values[5]}};
    if (type == "spherical")
        for (auto& ear : ears)
            toCartesian(ear);
    if (ears[0][1] < ears[1][1])
        refuse(
            "The file's first receiver lies to the right of its second; SimpleFreeFieldHRIR files hold the "
            "left ear first.");
}

SofaMeasurements read(int file)
{
    requireAttribute(file, "Conventions", "SOFA", "The file is not a SOFA file");
    requireAttribute(file, "SOFAConventions", "SimpleFreeFieldHRIR",
                     "The file does not hold head-related impulse responses in free field (SOFA's "
                     "SimpleFreeFieldHRIR convention)");
    requireAttribute(file, "DataType", "FIR", "The file does not hold impulse responses (data type \"FIR\")");

    const auto ir = requireVariable(file, "Data.IR", "The file holds no impulse responses (\"Data.IR\").");
    if (!ir.is({"M", "R", "N"}))
        refuse("The file's impulse responses are stored as " + ir.shape() +
               "; SimpleFreeFieldHRIR stores them as measurements x receivers x samples (M, R, N).");
    SofaMeasurements s;
    s.measurements = ir.length(0);
    s.samples = ir.length(2);
    const auto receivers = ir.length(1);
    if (receivers < 2)
        refuse("The file holds " + std::to_string(receivers) +
               " receiver; it needs two, the left and the right ear.");
    if (receivers > limits::maximumReceivers)
        refuse("The file holds " + std::to_string(receivers) + " receivers; at most " +
               std::to_string(limits::maximumReceivers) + " can be read.");
    // Sizes first: nothing large is read before they are known to fit.
    if (s.measurements == 0)
        refuse("The file holds no measurements.");
    if (s.measurements > limits::maximumMeasurements || s.samples > limits::maximumSamples ||
        s.measurements * 2 * s.samples > limits::maximumResponseValues)
        refuse("The file holds too many measurements or too long responses to be used (" +
               std::to_string(s.measurements) + " measurements of " + std::to_string(s.samples) +
               " samples).");

    const auto rate = requireVariable(file, "Data.SamplingRate", "The file has no sampling rate.");
    if (!((rate.is({"I"}) && rate.length(0) == 1) || (rate.is({"M"}) && rate.length(0) == s.measurements)))
        refuse("The file's sampling rate is stored as " + rate.shape() + "; SOFA stores it as (I).");
    if (const auto units = attribute(file, rate.id, "Units"))
    {
        const auto text = lowerTrimmed(*units);
        if (text != "hertz" && text != "hz")
            refuse("The file gives its sampling rate in \"" + *units + "\"; SOFA gives it in hertz.");
    }
    const auto rates = readDoubles(file, rate, {rate.length(0)});
    for (const auto r : rates)
        if (!(r == rates[0]))
            refuse("The file's measurements have different sampling rates; one rate is needed for all.");
    s.sampleRate = rates[0];
    if (const auto problem = findRateProblem(s.sampleRate))
        refuse(*problem);

    const auto source = requireVariable(file, "SourcePosition", "The file has no source positions.");
    if (!(source.is({"M", "C"}) && source.length(0) == s.measurements && source.length(1) == 3))
    {
        if (source.is({"I", "C"}) && s.measurements > 1)
            refuse(
                "The file gives one source position for all its measurements: their directions are unknown.");
        if (!(source.is({"I", "C"}) && source.length(0) == 1 && source.length(1) == 3))
            refuse("The file's source positions are stored as " + source.shape() +
                   "; SOFA stores them as (M, C) with three coordinates.");
    }
    s.sourcePositions = readPositions(file, "SourcePosition", s.measurements, {}, "", true, false);

    s.listenerPositions =
        readPositions(file, "ListenerPosition", s.measurements, {0.0, 0.0, 0.0}, "cartesian", true, false);
    std::string viewType;
    s.listenerViews = readPositions(file, "ListenerView", s.measurements, {1.0, 0.0, 0.0}, "cartesian", false,
                                    true, &viewType);
    // ListenerUp takes ListenerView's coordinate type.
    s.listenerUps = readPositions(file, "ListenerUp", s.measurements, {0.0, 0.0, 1.0},
                                  viewType.empty() ? "cartesian" : viewType.c_str(), false, true);
    if (s.listenerPositions.size() > 3 || s.listenerViews.size() > 3 || s.listenerUps.size() > 3)
    {
        s.listenerPositions = broadcast(s.listenerPositions, s.measurements, 3);
        s.listenerViews = broadcast(s.listenerViews, s.measurements, 3);
        s.listenerUps = broadcast(s.listenerUps, s.measurements, 3);
    }

    s.delays = {0.0, 0.0};
    if (const auto delay = findVariable(file, "Data.Delay"))
    {
        if (!((delay->is({"I", "R"}) && delay->length(0) == 1) ||
              (delay->is({"M", "R"}) && delay->length(0) == s.measurements)) ||
            delay->length(1) != receivers)
            refuse("The file's \"Data.Delay\" is stored as " + delay->shape() +
                   "; SOFA stores it as (I, R) or (M, R).");
        s.delays = readDoubles(file, *delay, {delay->length(0), 2});
    }

    checkEars(file, s.measurements);
    if (const auto problem = findLayoutProblem(s))
        refuse(*problem);

    // The two ears of every measurement.
    s.responses.resize(s.measurements * 2 * s.samples);
    const std::size_t start[3] = {0, 0, 0};
    const std::size_t count[3] = {(std::size_t)s.measurements, 2, (std::size_t)s.samples};
    const int status = nc_get_vara_float(file, ir.id, start, count, s.responses.data());
    if (status == NC_ERANGE)
        refuse("The file's impulse responses hold values too large for single precision.");
    if (status != NC_NOERR)
        refuse(std::string("The file's impulse responses cannot be read (") + nc_strerror(status) + ").");
    if (const auto problem = findProblem(s))
        refuse(*problem);
    return s;
}

} // namespace

std::variant<SofaMeasurements, std::string> readSofaFromMemory(const void* bytes, std::size_t size)
{
    try
    {
        const File file(bytes, size);
        return read(file.id);
    }
    catch (const Refusal& refusal)
    {
        return refusal.reason;
    }
    catch (const std::bad_alloc&)
    {
        return std::string("The file could not be read safely: reading it needs more memory than allowed.");
    }
}

} // namespace zu::monitor
