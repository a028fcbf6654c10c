// Linked into test programs that drive windows with mouse and keys: the
// program gets a virtual display of its own before main opens one.
#include "zu/testing/PrivateDisplay.h"

namespace
{
const zu::testing::PrivateDisplay display;
} // namespace
