/*
 * Registers the animal tuning asset and binds its content fields to members, with range checks
 * that run as the content is read.
 */
#include "animals/AnimalSetting.h"

#include <string>

#include "engine/Content.h"

namespace {

// The failure message in Span spells this bound out as 3600, so change both together.
constexpr float kMaxSeconds = 3600;

// A (minimum, maximum) pair of seconds must not be reversed.
engine::FieldList<AnimalSetting>::Reader Span(glm::vec2 AnimalSetting::*member) {
  return [member](AnimalSetting& s, const engine::Json& j, engine::LoadContext& ctx) {
    glm::vec2 value{};
    engine::FieldCodec<glm::vec2>::Read(j, value, ctx);
    // Equal ends pass: [2, 2] gives a spell of fixed length. [3, 1] fails the first test and [-1,
    // 2] the second; testing only y against the maximum is enough once x <= y.
    if (value.x > value.y || value.x < 0 || value.y > kMaxSeconds)
      ctx.Fail("expected [minimum, maximum] with 0 <= minimum <= maximum <= 3600, got " + j.dump());
    s.*member = value;
  };
}

}  // namespace

HERD_REGISTER_ASSET(AnimalSetting);

void AnimalSetting::Describe(engine::FieldList<AnimalSetting>& f) {
  f.Field("speed", &AnimalSetting::speed, engine::Limit::AboveTo(0, 1e3))
      .Field("angularSpeed", &AnimalSetting::angularSpeed, engine::Limit::AboveTo(0, 1e5))
      .Field("radius", &AnimalSetting::radius, engine::Limit::Between(0, 2))
      .Field("IK", &AnimalSetting::IK)
      .Field("range", &AnimalSetting::range, engine::Limit::AboveTo(0, 1e3))
      .Field("walkTime", &AnimalSetting::walkTime, engine::Limit::Between(1, 3600))
      .Custom("eatTime", Span(&AnimalSetting::eatTime))
      .Field("hungry", &AnimalSetting::hungry, engine::Limit::Between(0, 1))
      .Custom("dazeTime", Span(&AnimalSetting::dazeTime));
}
