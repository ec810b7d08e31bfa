#pragma once
#include <algorithm>
#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <concepts>
#include <functional>
#include <optional>
#include <stop_token>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <type_traits>

#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/Result.h"
#include "engine/Task.h"
#include "engine/image/Sprite.h"
#include "engine/Layers.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "toolkit/SeededRandom.h"
#include "toolkit/StateClasses.h"

namespace engine {
class Component;
class NavAgent;
class PhysicsBody;
class Transform;
class UiRect;
}  // namespace engine

namespace Pelmor {

/// Generic helpers of the toolkit. The random picks draw from the platform source
/// (engine::Random); the shuffle makes a generator of its own on every call, so a seed always
/// gives the same order and no shared generator is touched. Main thread only.
class PelmorExtensions {
 public:
  /// One element from index `start` (clamped to the count) to the end, drawn from
  /// engine::Random. Throws std::out_of_range when no index lies there: an empty list, or
  /// `start` at or beyond the count.
  template <typename List>
  static decltype(auto) Rand(List& list, int start = 0) {
    const int count = static_cast<int>(std::size(list));
    if (start >= count) start = count;
    return At(list, engine::Random::Range(start, count));
  }

  /// One element of the first `end` elements (the whole list when `end` is larger), drawn from
  /// engine::Random. The default `end` of 0 always gives the first element. Throws
  /// std::out_of_range on an empty list.
  template <typename List>
  static decltype(auto) RandToEnd(List& list, int end = 0) {
    const int count = static_cast<int>(std::size(list));
    if (end >= count) end = count;
    return At(list, engine::Random::Range(0, end));
  }

  /// The element that Rand(kept) would draw, where `kept` lists in order the elements of `list`
  /// that `keep` accepts: the same draw from engine::Random, without making that list. Throws
  /// std::out_of_range when `keep` accepts none.
  template <typename List, typename Keep>
  static decltype(auto) RandWhere(List& list, Keep&& keep) {
    int count = 0;
    for (const auto& element : list) count += keep(element) ? 1 : 0;
    int index = engine::Random::Range(0, count);
    if (index < 0 || index >= count)
      throw std::out_of_range("index " + std::to_string(index) + " is outside a list of " + std::to_string(count));
    auto found = std::begin(list);
    for (;; ++found)
      if (keep(*found) && index-- == 0) break;
    return *found;
  }

  /// A new list of the elements of `list`, in order, that have no equal in `withOut`.
  /// Costs one linear search of `withOut` per element.
  template <typename Sequence, typename Excluded>
  static auto RandWithOut(const Sequence& list, const Excluded& withOut) {
    std::vector<std::decay_t<decltype(*std::begin(list))>> kept;
    for (const auto& element : list) {
      bool excluded = false;
      for (const auto& other : withOut) {
        if (other == element) {
          excluded = true;
          break;
        }
      }
      if (!excluded) kept.push_back(element);
    }
    return kept;
  }

  /// Forward Fisher-Yates in place, one draw SeededRandom::Next(i, n) for each i = 0 .. n-2.
  /// With `mix` false the generator is seeded with `seed`, so equal arrays come out in equal
  /// orders; with `mix` true it is seeded from entropy and `seed` is ignored. Returns `array`.
  template <typename Array>
  static Array& Shuffle(Array& array, int seed = 1987, bool mix = false) {
    SeededRandom rand = mix ? SeededRandom() : SeededRandom(seed);
    const int n = static_cast<int>(std::size(array));
    for (int i = 0; i < n - 1; ++i) {
      const int j = rand.Next(i, n);
      using std::swap;
      swap(array[static_cast<size_t>(i)], array[static_cast<size_t>(j)]);
    }
    return array;
  }

  /// A uniform float in [vec.x, vec.y], both bounds included, from engine::Random.
  static float RandomBetween(glm::vec2 vec);

  // --- Vectors --------------------------------------------------------------------------------

  /// (x, z).
  static glm::vec2 ToV2(const glm::vec3& pos) { return glm::vec2(pos.x, pos.z); }
  /// (x, y) when y is not 0, otherwise (x, z).
  static glm::vec2 ToV2YZ(const glm::vec3& position) {
    return position.y != 0 ? glm::vec2(position.x, position.y) : glm::vec2(position.x, position.z);
  }
  /// The component-wise product.
  static glm::vec3 MultiplyVector3(const glm::vec3& v, const glm::vec3& n) { return v * n; }
  /// index / length in floating point (a length of 0 gives an infinite or undefined value).
  static float Progress(int length, int index) { return static_cast<float>(index) / static_cast<float>(length); }

  // --- Bodies and objects ---------------------------------------------------------------------

  /// Stops the body: velocity zero, every movement and turn frozen; with `once` the constraints
  /// it had are put back at once, so only the stop remains.
  static void Freeze(engine::PhysicsBody& rigidbody, bool once = true);
  /// Freeze (once) on every body under `body`, itself included, active objects only.
  static void FreezeChildren(engine::Transform& body);
  /// Deactivates every direct child of `objs`, inactive `objs` included; `objs` stays as it is.
  static void HideChildren(engine::Transform& objs);
  /// Activates or deactivates the object of each entry, in order. Entries are transforms or
  /// objects, as references, pointers or Refs; a missing one throws engine::NullReferenceError.
  template <typename List>
  static void SetActive(const List& list, bool show = true) {
    for (const auto& entry : list) ObjectOf(entry).SetActive(show);
  }

  /// Reads and decodes the image file into a new texture: the whole-texture sprite, pivot at the
  /// centre, named after the file without extension. A file that does not decode is its one line.
  static engine::Result<engine::Sprite> GetSprite(const std::string& file);
  /// The world point on the element's plane under the screen point of its position, seen
  /// through CommonPelmor::Camera; nothing without a camera or when the view runs along the plane.
  static std::optional<glm::vec3> GetWorldPositionOfCanvasElement(const engine::UiRect& element);

  /// A lean towards a sideways target, once per frame: turns about world up by `smooth` degrees
  /// a second (twice that while leaning the other way) up to `maxAngel`, and back to upright
  /// within `marginValue` of the target. Only the x of both positions counts. Returns `tran`.
  static engine::Transform& MoveRotate(engine::Transform& tran, const glm::vec3& newPosition,
                                       const glm::vec3& localPosition, float smooth = 20, float maxAngel = 45,
                                       float marginValue = 0.05f);

  /// Calls `callback` every `duration` seconds (cut to whole milliseconds) until `cToken` is
  /// cancelled, on the main thread (engine::Delays::Repeat). Under a millisecond it goes round
  /// once per frame. Throws std::invalid_argument for a negative or NaN duration.
  static engine::Task Callback(std::stop_source& cToken, float duration, std::function<void()> callback);

  // --- Lists and queues ------------------------------------------------------------------------

  /// Takes the last element and removes the first element equal to it (the last one itself
  /// unless an equal one comes earlier); returns it. Throws std::out_of_range on an empty list.
  template <typename List>
  static auto GetOutLast(List& list) {
    if (std::empty(list)) throw std::out_of_range("GetOutLast of an empty list");
    auto last = list.back();
    list.erase(std::find(list.begin(), list.end(), last));
    return last;
  }

  /// One rotation: the front element goes to the back and is returned. Takes a std::queue or a
  /// std::deque. Throws std::out_of_range on an empty queue.
  template <typename Queue>
  static auto GetToLast(Queue& q) {
    if (q.empty()) throw std::out_of_range("GetToLast of an empty queue");
    auto front = q.front();
    if constexpr (requires { q.pop_front(); }) {
      q.pop_front();
      q.push_back(front);
    } else {
      q.pop();
      q.push(front);
    }
    return front;
  }
  /// The same as GetToLast.
  template <typename Queue>
  static auto LastOne(Queue& q) {
    return GetToLast(q);
  }

  /// A new queue of the elements in list order; a missing (null) or empty list gives an empty one.
  template <typename List>
  static auto ListToQueue(const List* list) {
    std::deque<std::decay_t<decltype(*std::begin(*list))>> q;
    if (list) q.assign(std::begin(*list), std::end(*list));
    return q;
  }
  template <typename List>
  static auto ListToQueue(const List& list) {
    return ListToQueue(&list);
  }

  // --- Timing and scene utilities -------------------------------------------------------------

  /// Fires the trigger `name` (or the trigger whose parameter id is `id`) on every animator of
  /// `anis`, in order. An empty entry throws engine::NullReferenceError: the animators before it
  /// have their trigger, those after it do not. Entries are pointers or Refs.
  template <typename Animators>
  static void SetTrigger(const Animators& anis, std::string_view name) {
    for (const auto& ani : anis) Deref(ani).SetTrigger(name);
  }
  template <typename Animators>
  static void SetTrigger(const Animators& anis, int id) {
    for (const auto& ani : anis) Deref(ani).SetTrigger(id);
  }

  /// Whether `layermask` holds bit (`layer` mod 32); 40 tests the same bit as 8.
  static bool CompareLayer(engine::LayerMask layermask, int layer);
  /// The same test on the layer of a collider's (or any component's) scene object.
  static bool CompareLayer(engine::LayerMask layermask, const engine::Component& collider);
  /// Throws engine::NullReferenceError when `collider` is missing.
  static bool CompareLayer(engine::LayerMask layermask, const engine::Component* collider);
  /// The same test on the layer of the scene object a contact record refers to (its
  /// `gameObject` reference); an empty reference throws engine::NullReferenceError.
  template <typename Contact>
    requires requires(const Contact& c) {
      { c.gameObject->Layer() } -> std::convertible_to<int>;
    }
  static bool CompareLayer(engine::LayerMask layermask, const Contact& collision) {
    return CompareLayer(layermask, collision.gameObject->Layer());
  }

  /// Destroys the scene object of every direct child of `objs` at the end of the frame (so each
  /// child is seen exactly once) and returns `objs`.
  static engine::Transform& Clear(engine::Transform& objs);

  /// The point at fraction `percent` of the way from `start` to `end`; `percent` is not limited
  /// to [0, 1]. `start` when the two are 0.00001 apart or closer.
  static glm::vec3 GetBetweenPoint(const glm::vec3& start, const glm::vec3& end, float percent = 0.5f);

  // --- Navigation -----------------------------------------------------------------------------

  /// A random walkable point near `trans`: a uniform point of the ball of `radius` around its
  /// position (engine::Random), moved to the nearest point of the first navigation area (mask 1)
  /// within `radius`; the zero vector when there is none.
  static glm::vec3 RandomNavmeshLocation(const engine::Transform& trans, float radius);
  /// The same pick around the agent's transform, also set as the agent's destination (the zero
  /// vector too). Never throws: any error, a missing agent included, gives the zero vector.
  static glm::vec3 RandomNavmeshLocation(engine::Ref<engine::NavAgent> agent, float radius);

  // --- State class tables (the enum-keyed machine, SingletonState) ------------------------------

  /// Every enumerator name of T (as engine::EnumNames<T> spells it), in the order of their
  /// values, each with no value; `soure` only selects the type.
  template <class T>
    requires engine::NamedEnum<T>
  static StateClasses::NameTable ToDictionary(T soure) {
    (void)soure;
    auto named = engine::EnumNames<T>::Names();
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    StateClasses::NameTable table;
    for (const auto& [name, value] : named) table.emplace_back(std::string(name), nullptr);
    return table;
  }

  /// One new object per key of `dict` (in key order) whose state class `prefixName` + key exists:
  /// first looked up among the toolkit's classes (then the engine's), then in the module that
  /// StateClasses::LoadCheck gives, whose class replaces the first pass's object, then in the
  /// modules of a game built on the toolkit above it, lowest first. Keys without a
  /// class get no entry. Throws engine::InvalidCastError, and returns nothing, when a class found
  /// is not a TM.
  template <class TM, class Table>
  static std::map<std::string, std::unique_ptr<TM>> ToClass(const Table& dict, std::string_view prefixName) {
    std::map<std::string, std::unique_ptr<TM>> result;
    auto make = [&](const StateClasses::Factory& factory, const std::string& className) {
      std::unique_ptr<StateBase> made = factory();
      TM* typed = dynamic_cast<TM*>(made.get());
      if (!typed)
        throw engine::InvalidCastError("state class '" + className + "' is not a " +
                                       engine::detail::ShortTypeName(typeid(TM).name()));
      made.release();
      return std::unique_ptr<TM>(typed);
    };
    for (const auto& entry : dict) {
      const std::string className = std::string(prefixName) + entry.first;
      const StateClasses::Factory* factory = StateClasses::Find(engine::Module::Toolkit, className);
      if (!factory) factory = StateClasses::Find(engine::Module::Engine, className);
      if (factory) result[entry.first] = make(*factory, className);
    }
    const engine::Module module = StateClasses::LoadCheck();
    // Then a game's own modules, built on the toolkit: the highest module's class wins.
    std::vector<engine::Module> modules = StateClasses::ModulesAbove(module);
    modules.insert(modules.begin(), module);
    for (engine::Module m : modules)
      for (const auto& entry : dict) {
        const std::string className = std::string(prefixName) + entry.first;
        if (const StateClasses::Factory* factory = StateClasses::Find(m, className))
          result[entry.first] = make(*factory, className);
      }
    return result;
  }

 private:
  template <typename Entry>
  static engine::GameObject& ObjectOf(const Entry& entry) {
    if constexpr (std::is_pointer_v<Entry>) {
      if (!entry) throw engine::NullReferenceError("SetActive reached a missing entry");
      return ObjectOf(*entry);
    } else if constexpr (requires { entry.operator->(); }) {
      return ObjectOf(*entry.operator->());
    } else if constexpr (std::is_same_v<Entry, engine::GameObject>) {
      return const_cast<engine::GameObject&>(entry);
    } else {
      return entry.gameObject();
    }
  }

  /// The animator an entry names: a pointer, or a Ref (which throws once its object is gone).
  template <typename Entry>
  static decltype(auto) Deref(const Entry& entry) {
    if constexpr (std::is_pointer_v<Entry>) {
      if (!entry) throw engine::NullReferenceError("SetTrigger reached a missing animator");
      return *entry;
    } else {
      return *entry.operator->();
    }
  }

  template <typename List>
  static decltype(auto) At(List& list, int index) {
    if (index < 0 || index >= static_cast<int>(std::size(list)))
      throw std::out_of_range("index " + std::to_string(index) + " is outside a list of " +
                              std::to_string(std::size(list)));
    return list[static_cast<size_t>(index)];
  }
};

}  // namespace Pelmor
