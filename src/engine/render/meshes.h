// Meshes the game builds in code, each centred on the origin with unit size, with outward normals
// and every triangle wound around its normal by the right-hand rule. The name is part of the result: the player's
// shape is the name of its mesh.
#pragma once

#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/render/render.h"

namespace vx::meshes {

std::shared_ptr<Mesh> cube(std::string name = "Cube");  // edge 1
std::shared_ptr<Mesh> sphere(int rings = 16, int segments = 24, std::string name = "Sphere");  // diameter 1
// A triangular prism along z, its triangle pointing up (+y), 1 wide, 1 high and 1 deep.
std::shared_ptr<Mesh> prism(std::string name = "Prism");
std::shared_ptr<Mesh> quad(std::string name = "Quad");  // in the xy plane, facing -z (toward a camera behind it)
// A flat ring in the xy plane between two radii, facing -z: the landing ripple.
std::shared_ptr<Mesh> ring(float innerRadius = 0.4f, float outerRadius = 0.5f, int segments = 32,
                           std::string name = "Ring");
// A copy of mesh turned about its centre, name and all: what an object that is itself turned by
// the inverse shows as the mesh was built.
std::shared_ptr<Mesh> turned(const Mesh& mesh, glm::quat turn);

}  // namespace vx::meshes
