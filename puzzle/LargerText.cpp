/*
 * Scales the texts below this object by a remembered setting. The first frame records each text's
 * authored size, inactive ones included, before Apply first changes any; the toggle's listener
 * then stores the choice and calls Apply again. Texts added later are not in the list and keep
 * their size.
 */
#include "puzzle/LargerText.h"

#include <string>

#include "engine/Prefs.h"
#include "engine/ui/UiText.h"
#include "engine/ui/UiToggle.h"

HERD_REGISTER_COMPONENT(LargerText);

namespace {
constexpr const char* kLargeTextKey = "largeText";
}

void LargerText::Describe(engine::FieldList<LargerText>& f) {
  f.Field("toggle", &LargerText::toggle).Custom("scale", [](LargerText& t, const engine::Json& j, engine::LoadContext& ctx) {
    float value = 0;
    engine::FieldCodec<float>::Read(j, value, ctx);
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(value >= 1.0f && value <= 2.0f)) ctx.Fail("expected a number from 1 to 2, got " + j.dump());
    t.scale = value;
  });
}

void LargerText::OnFirstFrame() {
  // The sizes as authored, read once: switching back and forth never compounds.
  for (engine::UiText* text : gameObject().FindAllInChildren<engine::UiText>(true))
    authored_.push_back({engine::Ref<engine::UiText>(*text), text->fontSize});
  const bool on = engine::Prefs::GetInt(kLargeTextKey) > 0;
  if (engine::UiToggle* t = toggle ? toggle->GetComponent<engine::UiToggle>() : nullptr) {
    // Shows the stored choice without raising the change event.
    t->SetIsOnWithoutNotify(on);
    t->OnValueChanged.AddListener(*this, [this](bool value) {
      engine::Prefs::SetInt(kLargeTextKey, value ? 1 : 0);
      Apply(value);
    });
  }
  // Outside the toggle's block, so the stored setting holds even where there is no toggle.
  Apply(on);
}

void LargerText::Apply(bool on) {
  on_ = on;
  // At scale 1.25 a text of size 24 becomes 30, and switching off gives exactly 24 again. Texts
  // destroyed since are skipped.
  for (const Authored& a : authored_)
    if (a.text) a.text->fontSize = a.size * (on ? scale : 1.0f);
}
