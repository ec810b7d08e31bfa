#pragma once
#include <vector>

#include "engine/Ref.h"

class AnimalBody;

/// What an animal asks of the level that runs it. The level fills these in when the program
/// starts, so animals depend on no level code; a program without a level leaves them null, and
/// then animals see no herd and refuse taps.
struct AnimalLevel {
  /// The level's animals still alive, in spawn order.
  static inline std::vector<engine::Ref<AnimalBody>>& (*AliveAnimals)() = nullptr;
  /// Whether play is on, so taps count.
  static inline bool (*PlayOn)() = nullptr;

  static const std::vector<engine::Ref<AnimalBody>>& Herd() {
    static const std::vector<engine::Ref<AnimalBody>> none;
    return AliveAnimals ? AliveAnimals() : none;
  }
  static bool AcceptsTaps() { return PlayOn && PlayOn(); }
};

/// The physics layer of the animals' bodies, named "Animal" for content files.
inline constexpr int kAnimalLayer = 6;
