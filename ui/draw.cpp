// Placeholder until this module is built.
#include "ui/draw.h"

#include <stdexcept>

namespace kravelo {

void DrawStartBackground(Model&, Canvas*) {}
void DrawStaticParts(Model&, Canvas*) {}
void DrawInstruments(Model&, Canvas*) {}
struct CollisionCache {};
// Defined here, where CollisionCache is a complete type, so the header's unique_ptr can delete it
// without the header seeing the type.
void CollisionCacheDeleter::operator()(CollisionCache* c) const { delete c; }
CollisionCachePtr MakeCollisionCache() { return CollisionCachePtr(new CollisionCache); }
RoadSamples DrawRoadView(Model&, Canvas*, CollisionCache*) { return {}; }
const char* const kMakerLine = "   Kravelo-projektet";
const char* const kMakerDate = " 2026-12-15";

}  // namespace kravelo
