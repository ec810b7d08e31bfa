/*
 * Registers the settings asset with the engine and binds its string members to content keys of the
 * same names, so loading the asset's JSON fills the keys and ids directly, without any checks
 * here.
 */
#include "analytics/VoskSettings.h"

#include "engine/Content.h"

HERD_REGISTER_ASSET(VoskSettings);

void VoskSettings::Describe(engine::FieldList<VoskSettings>& f) {
  f.Field("gaIosGameKey", &VoskSettings::gaIosGameKey)
      .Field("gaIosSecretKey", &VoskSettings::gaIosSecretKey)
      .Field("gaAndroidGameKey", &VoskSettings::gaAndroidGameKey)
      .Field("gaAndroidSecretKey", &VoskSettings::gaAndroidSecretKey)
      .Field("facebookAppId", &VoskSettings::facebookAppId)
      .Field("appflyerDevKey", &VoskSettings::appflyerDevKey)
      .Field("appflyerIosAppId", &VoskSettings::appflyerIosAppId)
      .Field("EditorIdfa", &VoskSettings::EditorIdfa);
}
