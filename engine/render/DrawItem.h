#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/mesh/MeshShape.h"

namespace engine {

/// One primitive to draw this frame.
struct DrawItem {
  MeshShape Shape = MeshShape::Box;
  /// Places the unit primitive in the world (scale, rotation, translation).
  glm::mat4 World{1.0f};
  /// sRGB color, straight alpha; alpha below 1 draws it blended, after every opaque item.
  glm::vec4 Color{1.0f};
  /// Drops a shadow onto the shadow plane.
  bool CastsShadow = true;
  /// Shadows may darken it. Leave it on for floors and for anything standing on them; turn it
  /// off for the sky's props so shadows never land in mid-air.
  bool ReceivesShadow = true;
  /// Drawn in its flat color, without light.
  bool Unlit = false;
};

/// Where the scene is seen from.
struct RenderView {
  glm::mat4 View{1.0f};
  glm::mat4 Projection{1.0f};
  /// sRGB; the frame starts from it when `Clear` is on.
  glm::vec4 ClearColor{0.53f, 0.78f, 0.92f, 1.0f};
  bool Clear = true;
};

/// One directional light, a sky/ground ambient and the planar shadow. Colors are linear.
struct Lighting {
  /// The direction the light travels (from the sun towards the ground); normalised when used.
  /// By default from over the left shoulder of a camera that looks along +Z, as the game's
  /// does, so the faces it sees are lit and shadows fall behind and to the right.
  glm::vec3 Direction{0.35f, -1.0f, 0.45f};
  glm::vec3 Color{1.0f, 0.96f, 0.90f};
  /// Ambient from above and from below, blended by the surface's facing.
  glm::vec3 AmbientSky{0.36f, 0.40f, 0.48f};
  glm::vec3 AmbientGround{0.20f, 0.18f, 0.16f};
  /// [Units: m] The height of the plane shadows fall onto (the arena's floor).
  float ShadowPlaneY = 0.0f;
  /// sRGB color and opacity of shadows; opacity 0 turns them off.
  glm::vec4 ShadowColor{0.05f, 0.07f, 0.15f, 0.35f};
};

}  // namespace engine
