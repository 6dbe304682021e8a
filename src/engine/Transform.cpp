// World placement through the parent chain.
#include "engine/Transform.h"

#include <cmath>

#include "engine/GameObject.h"

namespace engine {

// Places objects in the world by walking up the parents on each call; nothing is cached, so a
// moved parent shows at once. Position, scale and rotation each recurse to the root, and
// SetWorldPosition runs the same steps backwards.
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

namespace {
const Transform* ParentOf(const Transform& t) {
  GameObject* o = t.gameObject();
  return o && o->parent() ? &o->parent()->transform() : nullptr;
}

Vec3 Rotate(Vec3 v, float degrees) {
  if (degrees == 0) return v;
  float r = degrees * 3.14159265358979f / 180.0f;
  float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

Vec3 Scaled(Vec3 v, Vec3 s) { return {v.x * s.x, v.y * s.y, v.z * s.z}; }
}  // namespace

Vec3 Transform::worldPosition() const {
  const Transform* p = ParentOf(*this);
  if (!p) return localPosition;
  // Scale comes first, then rotation, then the parent's position. With a parent at (10,0), scale
  // 2, rotated 90, local (5,0) becomes (10,0), then (0,10), then world (10,10).
  return p->worldPosition() + Rotate(Scaled(localPosition, p->worldScale()), p->worldRotation());
}

Vec3 Transform::worldScale() const {
  const Transform* p = ParentOf(*this);
  return p ? Scaled(localScale, p->worldScale()) : localScale;
}

float Transform::worldRotation() const {
  const Transform* p = ParentOf(*this);
  return p ? rotation + p->worldRotation() : rotation;
}

void Transform::SetWorldPosition(Vec3 world) {
  const Transform* p = ParentOf(*this);
  if (!p) {
    localPosition = world;
    return;
  }
  Vec3 rel = Rotate(world - p->worldPosition(), -p->worldRotation());
  Vec3 s = p->worldScale();
  // An axis with zero scale cannot be divided back, so its local value becomes 0 and the requested
  // world value may not be reached.
  localPosition = {s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0, s.z != 0 ? rel.z / s.z : 0};
}

}  // namespace engine
