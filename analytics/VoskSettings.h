#pragma once
#include <string>

#include "engine/Registry.h"

/// The publisher SDK's settings asset, found by resource lookup at "Vosk/Settings"
/// (content/Vosk/Settings.json). The shipped asset carries no real keys: they come from the
/// product's own copy or the environment (HERD_GA_GAME_KEY, HERD_GA_SECRET_KEY).
struct VoskSettings {
  /// The analytics service's per-platform game key (32 hexadecimal digits) and secret key (40).
  std::string gaIosGameKey;
  std::string gaIosSecretKey;
  std::string gaAndroidGameKey;
  std::string gaAndroidSecretKey;
  /// The social SDK's application id.
  std::string facebookAppId;
  /// The attribution service's developer key and iOS application id.
  std::string appflyerDevKey;
  std::string appflyerIosAppId;
  std::string EditorIdfa;

  static constexpr const char* kResourcePath = "Vosk/Settings";

  static void Describe(engine::FieldList<VoskSettings>& f);
};
