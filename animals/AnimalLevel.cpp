#include "animals/AnimalLevel.h"

#include "engine/Layers.h"

// The game names its own layers; the engine only keeps the table.
[[maybe_unused]] static const bool animalLayerNamed = [] {
  engine::Layers::SetName(kAnimalLayer, "Animal");
  return true;
}();
