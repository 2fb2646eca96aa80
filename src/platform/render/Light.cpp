/*
 * Finds the scene's light and derives its direction from its object's transform at each call, so
 * turning the object turns the light.
 */
#include "platform/render/Light.h"

#include "platform/data/Describe.h"
#include "platform/engine/Engine.h"

namespace sky {

Light* Light::main(const Engine& engine) { return engine.findFirstActive<Light>(); }

glm::vec3 Light::direction() const { return glm::normalize(transform().forward()); }

void Light::describe(Describe<Light>& d) { d.field("color", &Light::color).field("intensity", &Light::intensity); }
SKY_COMPONENT(Light);

}  // namespace sky
