// Position, scale, rotation and draw depth of a GameObject, local to its parent.
#pragma once

namespace engine {

class GameObject;

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};
Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float k);
// Linear blend: a at t=0, b at t=1.
Vec3 Lerp(Vec3 a, Vec3 b, float t);

// World units are design pixels: origin at the centre of the screen, x to the right, y up.
// Rotation is in degrees about z, counter-clockwise.
struct Transform {
  Vec3 localPosition;
  Vec3 localScale{1, 1, 1};
  float rotation = 0;
  // Draw order among siblings: higher draws later (on top); ties keep child order.
  int depth = 0;

  // Through the parent chain: each parent's scale and rotation apply to what lies below it.
  Vec3 worldPosition() const;
  Vec3 worldScale() const;
  float worldRotation() const;
  // Sets localPosition so that worldPosition() becomes `world`.
  void SetWorldPosition(Vec3 world);

  GameObject* gameObject() const { return owner_; }

 private:
  friend class GameObject;
  GameObject* owner_ = nullptr;
};

}  // namespace engine
