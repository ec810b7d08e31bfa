#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Registry.h"

/// The hidden diagnostics screen: a header (platform version, SDK version, product name), a
/// close button, and two tabs. INFO lists the product, the outside services' versions and keys
/// (secret keys and the attribution developer key masked: set or not, never their value), the
/// advertising identifier and the analytics queue. EVENTS has three buttons that send debug
/// events without touching the player's counters; their feedback shows for `feedbackDuration`
/// of unscaled time and says whether the analytics layer took the event.
///
/// Drawn with Dear ImGui in builds with a window; it catches every press while open, so nothing
/// behind it is tapped. Main thread only.
class VoskDiagnosticsScreen : public engine::Component {
 public:
  static constexpr const char* kProductName = "Herd";
  /// The project's version, as the build declares it.
  static const char* const kProductVersion;

  /// [Units: s] How long a button's feedback stays.
  float feedbackDuration = 2.0f;

  /// "INFO" or "EVENTS"; another name writes the error line "Screen name is not existing".
  void ActivateTab(const std::string& name);
  const std::string& ActiveTab() const { return tab_; }

  struct Row {
    std::string title, value;
  };
  std::vector<Row> InfoRows() const;
  std::vector<Row> QueueRows() const;
  std::string Header() const;

  void StartEventDebug();
  void FinishEventDebug();
  void CustomEventDebug();
  /// The running feedback, or empty once it has run out.
  std::string Feedback() const;

  /// Destroys the screen.
  void Close();

  static void Describe(engine::FieldList<VoskDiagnosticsScreen>& f);

 protected:
  void OnCreate() override;
  void OnDestroyed() override;

 private:
  void Show(std::string text);
  void AttachPainter();
  void Paint();

  std::string tab_ = "INFO";
  std::string feedback_;
  double feedbackUntil_ = -1;
};
