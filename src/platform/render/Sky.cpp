/*
 * Finds the scene's active Sky and lists its fields by name for Describe; the drawing is done
 * elsewhere from these values.
 */
#include "platform/render/Sky.h"

#include "platform/data/Describe.h"
#include "platform/engine/Engine.h"

namespace sky {

Sky* Sky::main(const Engine& engine) { return engine.findFirstActive<Sky>(); }

// The names are strings apart from the member pointers, so renaming a member does not change its
// described name, and a new member is not described until it is added here.
void Sky::describe(Describe<Sky>& d) {
    d.field("topColor", &Sky::topColor)
        .field("horizonColor", &Sky::horizonColor)
        .field("groundColor", &Sky::groundColor)
        .field("sunColor", &Sky::sunColor)
        .field("sunSize", &Sky::sunSize)
        .field("sunGlow", &Sky::sunGlow)
        .field("cloudColor", &Sky::cloudColor)
        .field("cloudCover", &Sky::cloudCover)
        .field("cloudScale", &Sky::cloudScale)
        .field("cloudSpeed", &Sky::cloudSpeed)
        .field("fogDensity", &Sky::fogDensity)
        .field("ambientSkyColor", &Sky::ambientSkyColor)
        .field("ambientGroundColor", &Sky::ambientGroundColor);
}
SKY_COMPONENT(Sky);

}  // namespace sky
