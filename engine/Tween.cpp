/*
 * Animates floats and transform values over time, one record per tween. The functions at the end
 * of the file fill in a record and hand back a slot and id; the handle's methods look the record
 * up again by both, so an outdated handle finds nothing. Once per frame the clock steps the
 * records in creation order: wait out the delay, read the start value, write the eased value, then
 * run the callbacks. Ending a tween merely marks its record. The slot is recycled after the
 * stepping loop, so callbacks may start or kill tweens while the loop runs.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {
namespace {

// Selects what Begin reads and Apply writes. Float works through the getter and setter and has no
// transform; the other kinds need a live one.
enum class Kind : uint8_t { Float, Scale, Position, LocalPosition, PositionAxis, LocalPositionAxis, Shake };

/// One tween. Slots are reused; `id` tells a handle whether the slot still holds its tween.
struct Record {
  uint64_t id = 0;  // 0: a free slot
  Kind kind = Kind::Float;
  uint8_t axis = 0;
  engine::Ease ease = engine::Ease::OutQuad;
  bool started = false;  // delay over, start values read
  bool paused = false;
  bool ended = false;  // completed or killed
  int64_t bornFrame = 0;
  float delay = 0;     // [Units: s]
  float duration = 0;  // [Units: s]
  double elapsed = 0;  // [Units: s] delay included
  // Float and the axis kinds use only x of `from` and `to`, whichever axis is animated.
  glm::vec3 from{0};
  glm::vec3 to{0};
  Ref<Transform> transform;
  // Compared by address and not dereferenced here, so it may outlive the object it points to.
  const Object* target = nullptr;
  // Shared ownership keeps the `alive` flag readable after the target itself is gone.
  std::shared_ptr<const LifeToken> targetToken;
  std::function<float()> getter;
  std::function<void(float)> setter;
  std::function<void()> onUpdate;
  std::function<void()> onComplete;
  std::vector<glm::vec3> shake;  // offset at the end of each shake, the last one zero

  // A Float tween without a target has nothing that can die. A transform tween given another
  // target stops when either the transform or that target goes.
  bool Alive() const {
    if (kind != Kind::Float && !transform) return false;
    return !targetToken || targetToken->alive;
  }
};

uint64_t nextTweenId = 1;  // unique for the whole run, so a stale handle never finds a new tween

}  // namespace

/// The application's tween clock (a Service). Advances every active tween in FrameStage::Tweens
/// by the scaled frame time, in the order they were made.
class TweenClock final : public Service {
 public:
  TweenClock() {
    current_ = this;
    hookId_ = Application::Current().AddStageHook(FrameStage::Tweens, [this] { Advance(Time::DeltaTime()); });
  }
  // The application may already be gone, and its hooks with it. `current_` is cleared only while
  // it still names this clock, so a newer clock stays registered.
  ~TweenClock() override {
    if (Application::Exists()) Application::Current().RemoveStageHook(hookId_);
    if (current_ == this) current_ = nullptr;
  }

  static TweenClock& Get() { return Application::Current().GetService<TweenClock>(); }
  static TweenClock* Find() { return current_; }

  // Id 0 must be refused first: free slots carry id 0, so a default handle would otherwise match a
  // free slot 0. The range check covers handles from an earlier clock that had more slots.
  static Record* Find(const Tween& tween) {
    TweenClock* clock = current_;
    if (!clock || tween.id_ == 0 || tween.slot_ >= clock->slots_.size()) return nullptr;
    Record& r = clock->slots_[tween.slot_];
    return r.id == tween.id_ ? &r : nullptr;
  }
  static Record* FindActive(const Tween& tween) {
    Record* r = Find(tween);
    return r && !r->ended ? r : nullptr;
  }

  /// A new record, first advanced in the next frame.
  std::pair<Tween, Record&> Add(Kind kind, float duration) {
    uint32_t slot;
    // Compact has reset a freed slot to defaults, so new and reused slots start alike and only the
    // fields that differ are set below.
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      slot = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Record& r = slots_[slot];
    r.id = nextTweenId++;
    r.kind = kind;
    r.duration = duration;
    r.bornFrame = Time::FrameCount();
    order_.push_back(slot);
    return {Tween(slot, r.id), r};
  }

  std::pair<Tween, Record&> AddTransform(Kind kind, Transform& transform, float duration) {
    auto added = Add(kind, duration);
    Record& r = added.second;
    r.transform = Ref<Transform>(transform);
    r.target = &transform;
    r.targetToken = transform.Token();
    return added;
  }

  // A null target matches every tween. The count is fixed up front, so tweens started by
  // completion callbacks survive this call. Killing leaves `order_` untouched, which keeps the
  // indices valid.
  int KillWhere(bool complete, const Object* target) {
    int killed = 0;
    const size_t count = order_.size();
    for (size_t i = 0; i < count; ++i) {
      Record& r = slots_[order_[i]];
      if (r.ended) continue;
      // The token is compared as well because a new object may occupy the address of a destroyed
      // one.
      if (target && (r.target != target || r.targetToken != target->Token())) continue;
      ++killed;
      Kill(r, complete);
    }
    return killed;
  }

  int ActiveCount() const {
    int n = 0;
    // Ended records stay listed until the next Compact, so they have to be skipped here. Paused
    // and delayed tweens count.
    for (uint32_t slot : order_)
      if (!slots_[slot].ended) ++n;
    return n;
  }

  // The record stays in its slot, marked as ended, until Compact recycles it. A tween whose
  // transform or target is gone cannot jump to its end, so it just stops, even with `complete`.
  void Kill(Record& r, bool complete) {
    if (r.ended) return;
    if (!complete || !r.Alive()) {
      r.ended = true;
      return;
    }
    Guarded(r, [&] {
      // A tween killed during its delay has no start value yet, and Apply interpolates from it.
      if (!r.started) Begin(r);
      Apply(r, 1.0f);
      CallUpdate(r);
      // The update callback may have killed this tween, in which case completion must not run.
      if (!r.ended) CallComplete(r);
    });
    r.ended = true;
  }

  // Uniform over the unit sphere: equal steps in z cut bands of equal area, so a uniform z and a
  // uniform angle suffice. For z = 0.6 the circle's radius is 0.8. The max keeps rounding from
  // passing a negative number to sqrt.
  glm::vec3 RandomDirection() {
    const float z = 2 * Next() - 1;
    const float phi = 2 * std::numbers::pi_v<float> * Next();
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return {r * std::cos(phi), r * std::sin(phi), z};
  }
  float Next() {
    // xorshift32: the shake directions only need to look random and be reproducible.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // Keeps the top 24 bits, which a float holds exactly, and divides by 2^24. The result is in
    // [0, 1) and cannot round up to 1.
    return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
  }

 private:
  void Advance(float dt) {
    const int64_t frame = Time::FrameCount();
    const size_t count = order_.size();  // tweens made by callbacks wait for the next frame
    for (size_t i = 0; i < count; ++i) {
      Record& r = slots_[order_[i]];  // deque: stays put while callbacks add tweens
      // Skipping a paused tween leaves `elapsed` where it was, so a pause during the delay
      // stretches the delay too.
      if (r.ended || r.paused) continue;
      // The first step of a tween made during this frame advances it by no time: what has
      // passed since its creation.
      Step(r, r.bornFrame == frame ? 0.0f : dt);
    }
    // Has to wait until the loop is done, since it shifts `order_` and resets records the loop may
    // still refer to.
    Compact();
  }

  void Step(Record& r, float dt) {
    if (!r.Alive()) {
      r.ended = true;
      return;
    }
    r.elapsed += dt;
    if (!r.started && r.elapsed < r.delay) return;
    Guarded(r, [&] {
      if (!r.started) Begin(r);
      // Time past the end of the delay already counts as progress: delay 0.5, duration 2 and
      // elapsed 1.5 give t = 0.5. A zero duration goes straight to 1 and avoids the division.
      const double t = r.duration > 0 ? (r.elapsed - r.delay) / r.duration : 1.0;
      const bool last = t >= 1;
      // The last step passes 1 without consulting the curve, so the end does not depend on what
      // the curve returns there.
      Apply(r, last ? 1.0f : EaseValue(r.ease, static_cast<float>(t)));
      CallUpdate(r);
      if (last && !r.ended) CallComplete(r);
    });
  }

  // An exception ends only the tween that threw; the loop in Advance or KillWhere carries on with
  // the others.
  template <class F>
  static void Guarded(Record& r, F&& body) {
    try {
      body();
    } catch (const std::exception& e) {
      Log::Error(std::string("Exception in a tween: ") + e.what());
      r.ended = true;
    } catch (...) {
      Log::Error("Exception in a tween: unknown exception");
      r.ended = true;
    }
  }

  static void CallUpdate(Record& r) {
    if (!r.onUpdate) return;
    // Called from a local so that the callback may replace itself.
    std::function<void()> call = std::move(r.onUpdate);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly; the test
    // after the call relies on empty meaning "not replaced".
    r.onUpdate = nullptr;
    call();
    if (!r.onUpdate) r.onUpdate = std::move(call);
  }

  static void CallComplete(Record& r) {
    // Marked before the call, so that within the callback the tween's own handle is already
    // inactive and killing it again cannot run completion twice.
    r.ended = true;
    std::function<void()> call = std::move(r.onComplete);
    r.onComplete = nullptr;
    if (call) call();
  }

  // Runs once, when the delay ends or on a completing kill, so changes made to the value during
  // the delay are picked up. Callers check Alive first, which makes `t` valid for every kind that
  // uses it.
  static void Begin(Record& r) {
    r.started = true;
    Transform* t = r.transform.Get();
    switch (r.kind) {
      case Kind::Float: r.from.x = r.getter(); break;
      case Kind::Scale: r.from = t->LocalScale(); break;
      case Kind::Position: r.from = t->Position(); break;
      case Kind::LocalPosition:
      case Kind::Shake: r.from = t->LocalPosition(); break;
      case Kind::PositionAxis: r.from.x = t->Position()[r.axis]; break;
      case Kind::LocalPositionAxis: r.from.x = t->LocalPosition()[r.axis]; break;
    }
  }

  // Interpolates linearly with the already eased progress: from 2 to 10 at e = 0.25 gives 4.
  static void Apply(Record& r, float e) {
    Transform* t = r.transform.Get();
    const float x = r.from.x + (r.to.x - r.from.x) * e;
    const glm::vec3 v = r.from + (r.to - r.from) * e;
    switch (r.kind) {
      case Kind::Float: r.setter(x); break;
      case Kind::Scale: t->LocalScale(v); break;
      case Kind::Position: t->Position(v); break;
      case Kind::LocalPosition: t->LocalPosition(v); break;
      // The other two coordinates are read afresh on each step, so tweens on different axes of one
      // transform do not overwrite each other.
      case Kind::PositionAxis: t->Position(WithAxis(t->Position(), r.axis, x)); break;
      case Kind::LocalPositionAxis: t->LocalPosition(WithAxis(t->LocalPosition(), r.axis, x)); break;
      // Offsets are added to the start position, not the current one, so they do not accumulate.
      case Kind::Shake: t->LocalPosition(r.from + ShakeOffset(r, e)); break;
    }
  }

  static glm::vec3 WithAxis(glm::vec3 v, int axis, float value) {
    v[axis] = value;
    return v;
  }

  // Walks in straight lines from zero through the stored offsets, giving each an equal share of
  // the progress. With 4 offsets, e = 0.625 gives p = 2.5 and k = 2, halfway from shake[1] to
  // shake[2]. At e = 1, k is held at 3 with a fraction of 1, which lands on the final zero.
  static glm::vec3 ShakeOffset(const Record& r, float e) {
    const size_t n = r.shake.size();
    if (n == 0) return glm::vec3(0);
    const float p = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(n);
    const size_t k = std::min(static_cast<size_t>(p), n - 1);
    const glm::vec3 a = k == 0 ? glm::vec3(0) : r.shake[k - 1];
    return a + (r.shake[k] - a) * (p - static_cast<float>(k));
  }

  void Compact() {
    // Callbacks are released only after the bookkeeping, since their captures' destructors may
    // start or kill tweens.
    // The lists are the clock's own, lent out for this call (a destructor that advanced the
    // clock again would find them empty), so a frame that ends tweens makes no list.
    std::vector<std::function<void()>> released = std::move(released_);
    std::vector<std::function<float()>> releasedGetters = std::move(releasedGetters_);
    std::vector<std::function<void(float)>> releasedSetters = std::move(releasedSetters_);
    size_t kept = 0;
    for (size_t i = 0; i < order_.size(); ++i) {
      const uint32_t slot = order_[i];
      Record& r = slots_[slot];
      if (!r.ended) {
        // Closes gaps in place and keeps creation order: {3, 7, 2} with 7 ended becomes {3, 2},
        // and slot 7 goes to the free list.
        order_[kept++] = slot;
        continue;
      }
      if (r.onUpdate) released.push_back(std::move(r.onUpdate));
      if (r.onComplete) released.push_back(std::move(r.onComplete));
      if (r.getter) releasedGetters.push_back(std::move(r.getter));
      if (r.setter) releasedSetters.push_back(std::move(r.setter));
      std::vector<glm::vec3> shake = std::move(r.shake);
      shake.clear();
      // Resets the id to 0, which cuts off old handles. The callbacks were moved out above because
      // this assignment would otherwise destroy them in the middle of the loop.
      r = Record{};
      r.shake = std::move(shake);  // keeps its capacity for the next shake in this slot
      free_.push_back(slot);
    }
    order_.resize(kept);
    // Captures are destroyed from here on. `order_` and `free_` are consistent by now, so a
    // destructor may add a tween.
    released.clear();
    releasedGetters.clear();
    releasedSetters.clear();
    released_ = std::move(released);
    releasedGetters_ = std::move(releasedGetters);
    releasedSetters_ = std::move(releasedSetters);
  }

  static inline TweenClock* current_ = nullptr;
  // A deque because growing it at the end leaves references to existing records valid; callbacks
  // add tweens while a Record& is in use.
  std::deque<Record> slots_;
  std::vector<uint32_t> order_;  // slots of live records, in creation order
  std::vector<uint32_t> free_;
  std::vector<std::function<void()>> released_;  // Compact's, kept for their capacity
  std::vector<std::function<float()>> releasedGetters_;
  std::vector<std::function<void(float)>> releasedSetters_;
  // Must not be zero: xorshift maps zero to zero and would repeat it forever.
  uint32_t rng_ = 0x9E3779B9u;
  int hookId_ = 0;
};

// --- handle ------------------------------------------------------------------------------------

Tween& Tween::Delay(float seconds) {
  // A negative or NaN delay fails the comparison and becomes 0.
  if (Record* r = TweenClock::FindActive(*this); r && !r->started) r->delay = seconds > 0 ? seconds : 0;
  return *this;
}

Tween& Tween::Ease(engine::Ease ease) {
  if (Record* r = TweenClock::FindActive(*this)) r->ease = ease;
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
  if (Record* r = TweenClock::FindActive(*this)) r->onUpdate = std::move(callback);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  // Still in time when called from the update callback of the last step, because completion is
  // looked up after it.
  if (Record* r = TweenClock::FindActive(*this)) r->onComplete = std::move(callback);
  return *this;
}

// Changes the lifetime and the Kill lookup, not what is animated. It is also how a Float tween
// gets tied to an object.
Tween& Tween::Target(const Object& target) {
  if (Record* r = TweenClock::FindActive(*this)) {
    r->target = &target;
    r->targetToken = target.Token();
  }
  return *this;
}

Tween& Tween::Pause() {
  if (Record* r = TweenClock::FindActive(*this)) r->paused = true;
  return *this;
}

Tween& Tween::Play() {
  if (Record* r = TweenClock::FindActive(*this)) r->paused = false;
  return *this;
}

void Tween::Kill(bool complete) {
  // An active record implies a current clock, so Find() cannot be null here.
  if (Record* r = TweenClock::FindActive(*this)) TweenClock::Find()->Kill(*r, complete);
}

bool Tween::IsActive() const {
  const Record* r = TweenClock::FindActive(*this);
  // Alive is asked as well because a destroyed target is marked as ended only at the next step.
  return r && r->Alive();
}

bool Tween::IsPlaying() const {
  const Record* r = TweenClock::FindActive(*this);
  return r && r->Alive() && !r->paused;
}

// --- starting tweens ---------------------------------------------------------------------------

namespace {

float NonNegative(float seconds) { return seconds > 0 ? seconds : 0; }

Tween Axis(Kind kind, Transform& transform, int axis, float to, float duration) {
  auto [tween, r] = TweenClock::Get().AddTransform(kind, transform, NonNegative(duration));
  r.axis = static_cast<uint8_t>(axis);
  r.to.x = to;
  return tween;
}

Tween Vector(Kind kind, Transform& transform, const glm::vec3& to, float duration) {
  auto [tween, r] = TweenClock::Get().AddTransform(kind, transform, NonNegative(duration));
  r.to = to;
  return tween;
}

}  // namespace

Tween Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float endValue, float duration) {
  auto [tween, r] = TweenClock::Get().Add(Kind::Float, NonNegative(duration));
  r.getter = std::move(getter);
  r.setter = std::move(setter);
  r.to.x = endValue;
  return tween;
}

Tween Tweens::Scale(Transform& transform, float to, float duration) {
  return Vector(Kind::Scale, transform, glm::vec3(to), duration);
}
Tween Tweens::Scale(Transform& transform, const glm::vec3& to, float duration) {
  return Vector(Kind::Scale, transform, to, duration);
}
Tween Tweens::Move(Transform& transform, const glm::vec3& to, float duration) {
  return Vector(Kind::Position, transform, to, duration);
}
Tween Tweens::MoveX(Transform& transform, float to, float duration) {
  return Axis(Kind::PositionAxis, transform, 0, to, duration);
}
Tween Tweens::MoveY(Transform& transform, float to, float duration) {
  return Axis(Kind::PositionAxis, transform, 1, to, duration);
}
Tween Tweens::MoveZ(Transform& transform, float to, float duration) {
  return Axis(Kind::PositionAxis, transform, 2, to, duration);
}
Tween Tweens::LocalMove(Transform& transform, const glm::vec3& to, float duration) {
  return Vector(Kind::LocalPosition, transform, to, duration);
}
Tween Tweens::LocalMoveX(Transform& transform, float to, float duration) {
  return Axis(Kind::LocalPositionAxis, transform, 0, to, duration);
}
Tween Tweens::LocalMoveY(Transform& transform, float to, float duration) {
  return Axis(Kind::LocalPositionAxis, transform, 1, to, duration);
}
Tween Tweens::LocalMoveZ(Transform& transform, float to, float duration) {
  return Axis(Kind::LocalPositionAxis, transform, 2, to, duration);
}

Tween Tweens::ShakePosition(Transform& transform, float duration, float strength, int vibrato, float randomness,
                            bool fadeOut) {
  return ShakePosition(transform, duration, glm::vec3(strength), vibrato, randomness, fadeOut);
}

Tween Tweens::ShakePosition(Transform& transform, float duration, const glm::vec3& strength, int vibrato,
                            float randomness, bool fadeOut) {
  TweenClock& clock = TweenClock::Get();
  auto [tween, r] = clock.AddTransform(Kind::Shake, transform, NonNegative(duration));
  // Vibrato 10 over 0.5 s gives 5 shakes. At least one is kept, so the final zero offset exists
  // even for a zero duration.
  const int shakes = std::max(1, static_cast<int>(std::lround(std::max(vibrato, 1) * r.duration)));
  const float maxTurn = glm::radians(std::clamp(randomness, 0.0f, 180.0f));
  r.shake.resize(static_cast<size_t>(shakes));
  glm::vec3 dir = clock.RandomDirection();
  for (int k = 0; k + 1 < shakes; ++k) {
    if (k > 0) {
      // Mostly back the way it came, turned by up to `randomness` about a random perpendicular.
      glm::vec3 axis = glm::cross(dir, clock.RandomDirection());
      // When the random direction is almost parallel to `dir`, the cross product is near zero and
      // cannot be normalized. A coordinate axis that is not close to `dir` takes its place.
      if (glm::dot(axis, axis) < 1e-8f) axis = glm::cross(dir, std::abs(dir.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
      // The axis is perpendicular to `dir`, so the rotation angle is exactly the deviation from
      // straight back.
      dir = glm::angleAxis(maxTurn * clock.Next(), glm::normalize(axis)) * -dir;
    }
    // With 5 shakes the factors are 1, 0.8, 0.6 and 0.4, and the fifth offset is zero. The fade
    // goes into the stored offset and leaves `dir` at unit length, so it does not compound.
    const float fade = fadeOut ? static_cast<float>(shakes - k) / static_cast<float>(shakes) : 1.0f;
    r.shake[static_cast<size_t>(k)] = dir * strength * fade;
  }
  r.shake.back() = glm::vec3(0);
  return tween;
}

int Tweens::KillAll(bool complete) {
  // Uses Find rather than Get, so that without a clock the answer is simply 0.
  TweenClock* clock = TweenClock::Find();
  return clock ? clock->KillWhere(complete, nullptr) : 0;
}

int Tweens::Kill(const Object& target, bool complete) {
  TweenClock* clock = TweenClock::Find();
  return clock ? clock->KillWhere(complete, &target) : 0;
}

int Tweens::ActiveCount() {
  TweenClock* clock = TweenClock::Find();
  return clock ? clock->ActiveCount() : 0;
}

}  // namespace engine
