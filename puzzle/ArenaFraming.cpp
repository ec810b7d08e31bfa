/*
 * Places a virtual camera as near as it can while a set of world points stays inside the part of
 * the screen that UI elements leave free. After each frame it gathers the inputs, and only if they
 * changed does FreeArea cut the UI out of the screen and FitAlong search for the distance. Fits is
 * the test under both, working on points that Along has already expressed in the view's axes. The
 * viewing direction is taken once from the rig, because the rig's offsets are then overwritten
 * with the result.
 */
#include "puzzle/ArenaFraming.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/camera/Camera.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/ui/UiCanvas.h"

HERD_REGISTER_COMPONENT(ArenaFraming);

void ArenaFraming::Describe(engine::FieldList<ArenaFraming>& f) {
  f.Field("floor", &ArenaFraming::floor)
      .Field("border", &ArenaFraming::border, engine::Limit::Between(0, 1e4))
      .Field("height", &ArenaFraming::height, engine::Limit::Between(0, 1e4))
      .Field("alsoShow", &ArenaFraming::alsoShow)
      .Field("alsoShowHeight", &ArenaFraming::alsoShowHeight, engine::Limit::Between(0, 1e4))
      .Field("keepClear", &ArenaFraming::keepClear)
      .Field("margin", &ArenaFraming::margin, engine::Limit::Between(0, 1e5));
}

namespace {

struct View {
  glm::vec3 forward, right, up;
  // Tangents of half the field of view: at depth z the screen edge lies z * tanX to the side and z
  // * tanY up.
  float tanX, tanY;
};

View MakeView(const glm::vec3& towardsCamera, float fovY, float aspect) {
  View v;
  v.forward = -glm::normalize(towardsCamera);
  // The direction must not be vertical: the cross product would then be zero and could not be
  // normalised.
  v.right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), v.forward));
  v.up = glm::cross(v.forward, v.right);
  v.tanY = std::tan(glm::radians(fovY) * 0.5f);
  v.tanX = v.tanY * aspect;
  return v;
}

// The least depth a point may have in front of the camera, and also the lower end of the distance
// search.
constexpr float kNear = 0.5f;

// The points from the target along the view's right, up and forward axes: all that every
// distance tried needs of them, so worked out once for all the fits of a frame.
void Along(const View& v, const std::vector<glm::vec3>& points, const glm::vec3& target, std::vector<glm::vec3>& out) {
  out.clear();
  for (const glm::vec3& p : points) {
    const glm::vec3 d = p - target;
    out.emplace_back(glm::dot(d, v.right), glm::dot(d, v.up), glm::dot(d, v.forward));
  }
}

/// Whether at distance `s` every point lands inside `free` with the target at its centre.
bool Fits(const View& v, const std::vector<glm::vec3>& along, const engine::Rect& free, float s) {
  const glm::vec2 centre = (free.min + free.max) * 0.5f;
  for (const glm::vec3& a : along) {
    const float z = a.z + s;
    if (z < kNear) return false;
    // The camera is moved sideways so that the target appears at `centre`, which adds centre.x * s
    // * tanX to the point's offset. With centre.x 0.2, tanX 0.5, s 10 and a point 1 to the right
    // at the target's depth, this is (1 + 1) / 5 = 0.4. The target itself comes out at 0.2.
    const float x = (a.x + centre.x * s * v.tanX) / (z * v.tanX);
    const float y = (a.y + centre.y * s * v.tanY) / (z * v.tanY);
    if (x < free.min.x || x > free.max.x || y < free.min.y || y > free.max.y) return false;
  }
  return true;
}

constexpr float kFarthest = 400.0f;

std::optional<ArenaFraming::Placement> FitAlong(const View& v, const std::vector<glm::vec3>& along,
                                                const engine::Rect& free) {
  if (free.max.x <= free.min.x || free.max.y <= free.min.y) return std::nullopt;
  // Fitting only gets easier farther away (every point drifts towards the free centre).
  float low = kNear, high = kFarthest;
  // From here on `high` is a distance that fits and `low` rises only to ones that missed, so
  // `high` is a valid answer whenever the loop stops.
  if (!Fits(v, along, free, high)) return std::nullopt;
  bool lowMisses = false;  // low was tried and missed (kNear itself is never tried)
  for (int i = 0; i < 40; ++i) {
    const float mid = (low + high) * 0.5f;
    // Once the halves are neighbouring floats, the rest of the halvings change nothing.
    if (mid == high || (mid == low && lowMisses)) break;
    if (Fits(v, along, free, mid)) {
      high = mid;
    } else {
      low = mid;
      lowMisses = true;
    }
  }
  const glm::vec2 centre = (free.min + free.max) * 0.5f;
  // Shifting camera and aim sideways together puts the target at the free centre.
  const glm::vec3 shift = -(v.right * centre.x * high * v.tanX + v.up * centre.y * high * v.tanY);
  // Both parts carry the same shift, so their difference is exactly `high` along the view.
  // FreeArea relies on this to get the distance back.
  return ArenaFraming::Placement{shift - v.forward * high, shift};
}

}  // namespace

std::optional<ArenaFraming::Placement> ArenaFraming::Fit(const std::vector<glm::vec3>& points,
                                                         const glm::vec3& target, const glm::vec3& towardsCamera,
                                                         float fovY, float aspect, const engine::Rect& free) {
  // Tested before the view is worked out. FitAlong has the same test because FreeArea passes it
  // rectangles that may be empty.
  if (free.max.x <= free.min.x || free.max.y <= free.min.y) return std::nullopt;
  const View v = MakeView(towardsCamera, fovY, aspect);
  std::vector<glm::vec3> along;
  Along(v, points, target, along);
  return FitAlong(v, along, free);
}

std::vector<glm::vec3> ArenaFraming::FramedPoints() const {
  std::vector<glm::vec3> points;
  FramedPoints(points);
  return points;
}

void ArenaFraming::FramedPoints(std::vector<glm::vec3>& points) const {
  points.clear();
  if (const engine::Transform* f = floor.Get()) {
    const glm::vec3 centre = f->Position();
    const glm::vec3 scale = f->LocalScale();
    // The floor's scale is read as its size in metres-like world units and its rotation is not
    // used. A scale of 10 with a border of 1 puts the corners 6 from the centre.
    const float hx = scale.x * 0.5f + border, hz = scale.z * 0.5f + border;
    for (float y : {0.0f, height})
      for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) points.push_back(centre + glm::vec3(sx * hx, y, sz * hz));
  }
  for (const auto& t : alsoShow)
    if (t) {
      // Two points, at the foot and at the top, keep the whole height in view.
      points.push_back(t->Position());
      points.push_back(t->Position() + glm::vec3(0, alsoShowHeight, 0));
    }
}

void ArenaFraming::Gather(Inputs& in, const glm::vec3& target, float fovY) const {
  // `points` is left alone here: both callers fill it themselves before the fit.
  in.screen = glm::vec2(engine::Application::Current().ScreenSize());
  const auto* canvas = engine::Application::Current().FindFirst<engine::UiCanvas>();
  const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
  in.gap = margin * scale;
  // OnAfterFrame passes the same Inputs again and again, so the old rectangles must go first.
  in.clear.clear();
  for (const auto& element : keepClear) {
    const engine::UiRect* ui = element ? element->GetComponent<engine::UiRect>() : nullptr;
    if (!ui) continue;
    const engine::Rect place = ui->ScreenRect();
    // The element's home, not where a slide has it now.
    const glm::vec2 moved = glm::vec2(element->transform().LocalPosition()) * scale;
    // With a scale of 2, an element seen at x 900 to 1000 whose local x is 50 has its home at 800
    // to 900. A gap of 20 widens that to 780 to 920.
    in.clear.push_back({place.min - moved - in.gap, place.max - moved + in.gap});
  }
  in.target = target;
  in.towardsCamera = towardsCamera_;
  in.fovY = fovY;
}

engine::Rect ArenaFraming::FreeArea(const std::vector<glm::vec3>& points, const glm::vec3& target, float fovY) const {
  Inputs in;
  in.points = points;
  Gather(in, target, fovY);
  std::vector<glm::vec3> along;
  return FreeArea(in, along);
}

engine::Rect ArenaFraming::FreeArea(const Inputs& in, std::vector<glm::vec3>& along) {
  const glm::vec2 screen = in.screen;
  engine::Rect free{glm::vec2(in.gap), screen - glm::vec2(in.gap)};
  const float aspect = screen.y > 0 ? screen.x / screen.y : 1.0f;
  const View view = MakeView(in.towardsCamera, in.fovY, aspect);
  // `along` is also a result: OnAfterFrame hands it to FitAlong afterwards, so FreeArea has to run
  // first.
  Along(view, in.points, in.target, along);
  auto toNdc = [&](const engine::Rect& r) {
    // Pixels become -1 to 1 across the screen: on a width of 1080, x = 270 becomes -0.5.
    return engine::Rect{r.min / screen * 2.0f - 1.0f, r.max / screen * 2.0f - 1.0f};
  };
  auto distance = [&](const engine::Rect& r) {
    auto fit = FitAlong(view, along, toNdc(r));
    // An area that is empty or cannot hold the points counts as infinitely far, so the choice
    // below cannot take it.
    return fit ? glm::length(fit->offset - fit->aim) : std::numeric_limits<float>::infinity();
  };
  // The elements are cut out one after another, each from what the earlier ones left, so their
  // order can change the result.
  for (const engine::Rect& place : in.clear) {
    if (place.max.x <= free.min.x || place.min.x >= free.max.x || place.max.y <= free.min.y ||
        place.min.y >= free.max.y)
      continue;
    engine::Rect cuts[4] = {free, free, free, free};
    cuts[0].max.y = std::min(free.max.y, place.min.y);  // keep what is below it
    cuts[1].min.y = std::max(free.min.y, place.max.y);  // above it
    cuts[2].min.x = std::max(free.min.x, place.max.x);  // right of it
    cuts[3].max.x = std::min(free.max.x, place.min.x);  // left of it
    // The cut that lets the camera come nearest wins, and a tie goes to the earlier one in the
    // order below, above, right, left. If none of them fits, `chosen` stays the uncut area and the
    // element is ignored.
    float best = std::numeric_limits<float>::infinity();
    engine::Rect chosen = free;
    for (const engine::Rect& cut : cuts)
      if (const float d = distance(cut); d < best) {
        best = d;
        chosen = cut;
      }
    free = chosen;
  }
  return free;
}

void ArenaFraming::OnFirstFrame() {
  if (const auto* rig = GetComponent<engine::VirtualCamera>())
    if (glm::length(rig->followOffset) > 1e-4f) towardsCamera_ = glm::normalize(rig->followOffset);
}

void ArenaFraming::OnAfterFrame() {
  auto* rig = GetComponent<engine::VirtualCamera>();
  const engine::Camera* camera = engine::Camera::Main();
  if (!rig || !camera || !rig->lookAt) return;
  const glm::vec2 screen = glm::vec2(engine::Application::Current().ScreenSize());
  if (screen.x <= 0 || screen.y <= 0) return;
  FramedPoints(inputs_.points);
  // With nothing to frame the rig keeps the offsets it has.
  if (inputs_.points.empty()) return;
  Gather(inputs_, rig->lookAt->Position(), camera->fieldOfView);
  // The search is repeated only when an input differs from the last placement's. `hasPlaced_`
  // forces the first one, and a search that found nothing is remembered too, so it is not tried
  // again until something changes.
  if (!hasPlaced_ || !(inputs_ == placedFrom_)) {
    const engine::Rect free = FreeArea(inputs_, along_);
    const engine::Rect ndc{free.min / screen * 2.0f - 1.0f, free.max / screen * 2.0f - 1.0f};
    // The view must be built from the same direction, field of view and aspect as in FreeArea,
    // since `along_` is expressed in those axes.
    placed_ = FitAlong(MakeView(towardsCamera_, camera->fieldOfView, screen.x / screen.y), along_, ndc);
    placedFrom_ = inputs_;
    hasPlaced_ = true;
  }
  // Written again even when nothing was recomputed, so offsets set elsewhere do not last. Without
  // a placement the rig is left as it was.
  if (placed_) {
    rig->followOffset = placed_->offset;
    rig->aimOffset = placed_->aim;
  }
}
