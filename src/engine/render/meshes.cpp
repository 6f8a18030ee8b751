#include "engine/render/meshes.h"

#include <cmath>
#include <numbers>

namespace vx::meshes {

namespace {

// Adds a flat polygon as a fan over its corners; their order gives the normal (right-hand rule).
void addFace(Mesh& mesh, std::initializer_list<glm::vec3> corners, std::initializer_list<glm::vec2> uvs) {
    auto first = static_cast<std::uint32_t>(mesh.positions.size());
    std::vector<glm::vec3> c(corners);
    glm::vec3 normal = glm::normalize(glm::cross(c[1] - c[0], c[2] - c[0]));
    for (glm::vec3 p : c) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(normal);
    }
    mesh.uvs.insert(mesh.uvs.end(), uvs);
    for (std::uint32_t i = 1; i + 1 < c.size(); ++i) mesh.indices.insert(mesh.indices.end(), {first, first + i, first + i + 1});
}

const std::initializer_list<glm::vec2> kQuadUv{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

std::shared_ptr<Mesh> named(std::string name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = std::move(name);
    return mesh;
}

}  // namespace

std::shared_ptr<Mesh> cube(std::string name) {
    auto mesh = named(std::move(name));
    const float h = 0.5f;
    addFace(*mesh, {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}, kQuadUv);      // +z
    addFace(*mesh, {{h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}}, kQuadUv);  // -z
    addFace(*mesh, {{h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}}, kQuadUv);      // +x
    addFace(*mesh, {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}}, kQuadUv);  // -x
    addFace(*mesh, {{-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}}, kQuadUv);      // +y
    addFace(*mesh, {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}, kQuadUv);  // -y
    return mesh;
}

std::shared_ptr<Mesh> sphere(int rings, int segments, std::string name) {
    auto mesh = named(std::move(name));
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / rings;
        float polar = v * std::numbers::pi_v<float>;
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / segments;
            float azimuth = u * 2 * std::numbers::pi_v<float>;
            glm::vec3 n{std::sin(polar) * std::cos(azimuth), -std::cos(polar), std::sin(polar) * std::sin(azimuth)};
            mesh->positions.push_back(n * 0.5f);
            mesh->normals.push_back(n);
            mesh->uvs.push_back({u, v});
        }
    }
    auto at = [&](int r, int s) { return static_cast<std::uint32_t>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            mesh->indices.insert(mesh->indices.end(),
                                 {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1), at(r, s + 1)});
    return mesh;
}

std::shared_ptr<Mesh> prism(std::string name) {
    auto mesh = named(std::move(name));
    const float h = 0.5f;
    glm::vec3 left{-h, -h, 0}, right{h, -h, 0}, top{0, h, 0};
    glm::vec3 front{0, 0, h}, back{0, 0, -h};
    addFace(*mesh, {left + front, right + front, top + front}, {{0, 0}, {1, 0}, {0.5f, 1}});
    addFace(*mesh, {right + back, left + back, top + back}, {{0, 0}, {1, 0}, {0.5f, 1}});
    addFace(*mesh, {left + back, right + back, right + front, left + front}, kQuadUv);  // bottom
    addFace(*mesh, {right + front, right + back, top + back, top + front}, kQuadUv);
    addFace(*mesh, {left + back, left + front, top + front, top + back}, kQuadUv);
    return mesh;
}

std::shared_ptr<Mesh> quad(std::string name) {
    auto mesh = named(std::move(name));
    const float h = 0.5f;
    addFace(*mesh, {{h, -h, 0}, {-h, -h, 0}, {-h, h, 0}, {h, h, 0}}, {{1, 0}, {0, 0}, {0, 1}, {1, 1}});
    return mesh;
}

std::shared_ptr<Mesh> ring(float innerRadius, float outerRadius, int segments, std::string name) {
    auto mesh = named(std::move(name));
    segments = std::max(segments, 3);
    for (int s = 0; s <= segments; ++s) {
        float u = static_cast<float>(s) / segments;
        float angle = u * 2 * std::numbers::pi_v<float>;
        glm::vec3 direction{std::cos(angle), std::sin(angle), 0};
        for (float radius : {innerRadius, outerRadius}) {
            mesh->positions.push_back(direction * radius);
            mesh->normals.push_back({0, 0, -1});
            mesh->uvs.push_back({u, radius == innerRadius ? 0.0f : 1.0f});
        }
    }
    for (int s = 0; s < segments; ++s) {
        auto i = static_cast<std::uint32_t>(2 * s);
        // Wound so that the right-hand rule gives the -z normal.
        mesh->indices.insert(mesh->indices.end(), {i, i + 3, i + 1, i, i + 2, i + 3});
    }
    return mesh;
}

std::shared_ptr<Mesh> turned(const Mesh& mesh, glm::quat turn) {
    auto copy = std::make_shared<Mesh>(mesh);
    for (glm::vec3& p : copy->positions) p = turn * p;
    for (glm::vec3& n : copy->normals) n = turn * n;
    return copy;
}

}  // namespace vx::meshes
