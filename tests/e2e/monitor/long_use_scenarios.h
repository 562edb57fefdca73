#pragma once

#include "monitor_scenarios.h"

// The monitor under long and awkward use on the real kernel stack: many
// replugs, two sensors, a sensor the user may not open arriving while the
// window's timer runs. Each prints one PASS/FAIL line (and NOTE lines with
// the figures it measured) and returns whether it passed.
namespace LongUseScenarios {

// The sensor pulled and plugged in again `cycles` times: "--" after each
// pull, its reading after each plug, the process's RSS and open descriptors
// noted at the first, middle and last cycle and flat.
bool ReplugCycles(MonitorScenarioContext& c, int cycles);
// Two sensors, the first held: pulling the held one shows "--" and the other
// is not taken by itself; the next arrival of any HID device takes it.
bool PullingTheHeldOfTwo(MonitorScenarioContext& c);
// Run as an ordinary user with no rule opening the node: the window's own
// timer runs while the sensor arrives and is refused; its ticks stay a
// second apart and the displays' tooltip says access is denied.
bool TicksWhileRefused(MonitorScenarioContext& c);

} // namespace LongUseScenarios
