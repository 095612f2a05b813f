// Placeholder until this module is built.
#include "sim/step.h"

#include <stdexcept>

namespace kravelo {

bool RunEnded(const Model& m) { return m.sim.ModeCode == 100 || m.sim.SimTime >= m.cfg.EndTime || m.sim.TotalDistance >= m.cfg.EndDistance; }
void SimulationStep(Model&) {}
double Div(Model&, double n, double d, const char*) { return d == 0 ? 0.0 : n / d; }

}  // namespace kravelo
