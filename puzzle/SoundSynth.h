#pragma once
#include <memory>

#include "engine/audio/Mixer.h"

/// The game's sounds, made from a few oscillators and seeded noise (so every run makes the same
/// samples and the game's own random draws are left alone), each once per run at its first ask
/// and shared after that.
namespace SoundSynth {

using Clip = std::shared_ptr<const engine::SoundClip>;

/// A soft wooden pop: a tapped animal.
Clip Tap();
/// A short dull tick: a tap that found nobody.
Clip Miss();
/// A falling buzz with a thump: a killer found.
Clip KillerDeath();
/// Two crunchy chomps: a killer's meal.
Clip Meal();
/// A rising major arpeggio: the herd saved.
Clip Win();
/// A sinking minor line: the killers won.
Clip Loss();
/// A quiet meadow: wind and a far bird now and then, looping without a seam.
Clip Ambient();

}  // namespace SoundSynth
