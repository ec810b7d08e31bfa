/*
 * Reads an animal's tuning from content and reports values outside their limits through the load
 * context. Describe binds plain fields directly and sends limited ones through InRange or Span,
 * which decode into a local value, check it and then store it.
 */
#include "animals/AnimalSetting.h"

#include <cstdio>
#include <string>

#include "engine/Content.h"

namespace {

// The %g format drops trailing zeros, so a limit of 2.0 appears in the message as "2".
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A value outside the range the settings editor allows is refused where it is written.
template <class V>
engine::FieldList<AnimalSetting>::Reader InRange(V AnimalSetting::*member, V min, V max) {
  // The captures are copies because the reader runs after InRange has returned.
  return [member, min, max](AnimalSetting& s, const engine::Json& j, engine::LoadContext& ctx) {
    V value{};
    engine::FieldCodec<V>::Read(j, value, ctx);
    // Both ends are allowed: a radius of 0 or 2 passes, 2.1 fails.
    if (value < min || value > max)
      ctx.Fail("expected a number from " + Number(min) + " to " + Number(max) + ", got " + j.dump());
    s.*member = value;
  };
}

// A (minimum, maximum) pair must not be reversed.
engine::FieldList<AnimalSetting>::Reader Span(glm::vec2 AnimalSetting::*member) {
  return [member](AnimalSetting& s, const engine::Json& j, engine::LoadContext& ctx) {
    glm::vec2 value{};
    engine::FieldCodec<glm::vec2>::Read(j, value, ctx);
    // Equal ends pass, so [1, 1] gives a fixed length; [3, 1] and [-1, 2] fail.
    if (value.x > value.y || value.x < 0) ctx.Fail("expected [minimum, maximum] with 0 <= minimum <= maximum, got " + j.dump());
    s.*member = value;
  };
}

}  // namespace

HERD_REGISTER_ASSET(AnimalSetting);

void AnimalSetting::Describe(engine::FieldList<AnimalSetting>& f) {
  f.Field("speed", &AnimalSetting::speed)
      .Field("angularSpeed", &AnimalSetting::angularSpeed)
      .Custom("radius", InRange(&AnimalSetting::radius, 0.0f, 2.0f))
      .Field("IK", &AnimalSetting::IK)
      .Field("range", &AnimalSetting::range)
      .Field("walkTime", &AnimalSetting::walkTime)
      .Custom("eatTime", Span(&AnimalSetting::eatTime))
      .Custom("hungry", InRange(&AnimalSetting::hungry, 0.0f, 1.0f))
      .Custom("dazeTime", Span(&AnimalSetting::dazeTime));
}
