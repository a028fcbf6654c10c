/*
 * Both functions start from the same SOFA file, so a converted set and its reference measurements
 * share one source.
 */
#include "monitor/tests/KemarSetSupport.h"
#include "monitor/tests/SofaTestSupport.h"

namespace zu::monitor::testing
{

MeasuredSet kemarSet()
{
    return {kemarSofa(), juce::File(ZU_KEMAR_SET_BASE), "MIT_KEMAR_normal_pinna"};
}

std::vector<ReferenceMeasurement> kemarMeasurements(int rate)
{
    return libmysofaMeasurements(kemarSofa(), (double)rate);
}

} // namespace zu::monitor::testing
