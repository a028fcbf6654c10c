#pragma once

namespace zu::delay
{

/** How long a tap rings on once its input stops, in seconds: its delay
    (ms) times the repeats whose level is within 60 dB of the first, which
    the feedback (dB, at most 0) brings down by its own amount each time
    round. A feedback of 0 dB or more never dies away: infinity. A delay of
    0, or a feedback that is silence (-100 dB and below, or NaN), gives no
    more than the delay itself. */
double tapTailSeconds(float delayMs, float feedbackDb);

} // namespace zu::delay
