#pragma once
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Registry.h"

/// The states of an animal. The values are fixed: saved templates name the initial state and the
/// state classes are found as "AnimalState" + the enumerator's name.
enum class AnimalType : int32_t {
  Alive = 0,    ///< spawned or recycled, not yet in play; navigation off
  Daze = 1,     ///< standing idle
  Walking = 2,  ///< wandering to random points
  Eating = 3,   ///< grazing, or a killer digesting a meal
  Hunting = 4,  ///< a killer chasing its victim
  Click = 5,    ///< a normal animal reacting to a tap
  Dead = 6,     ///< tapped killer or eaten animal, shrinking away
  Win = 7,      ///< end of play, celebrating
  Fail = 8,     ///< end of play, losing
};

template <>
struct engine::EnumNames<AnimalType> {
  static const std::vector<std::pair<std::string_view, AnimalType>>& Names() {
    static const std::vector<std::pair<std::string_view, AnimalType>> names = {
        {"Alive", AnimalType::Alive},     {"Daze", AnimalType::Daze},   {"Walking", AnimalType::Walking},
        {"Eating", AnimalType::Eating},   {"Hunting", AnimalType::Hunting}, {"Click", AnimalType::Click},
        {"Dead", AnimalType::Dead},       {"Win", AnimalType::Win},     {"Fail", AnimalType::Fail}};
    return names;
  }
};
