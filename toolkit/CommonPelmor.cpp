/*
 * Backs the toolkit's static helpers with file-local caches and thin calls into the engine. The
 * camera reference and the two stores of waits live at file scope or in function statics, so they
 * outlast a scene, while the pointer results sit in the class's own static fields. Waits come from
 * a capped dictionary first and from a small ring once that is full. The two file searches differ
 * in failure: the glob one logs and returns nothing, the template one lets a content error reach
 * the caller.
 */
#include "toolkit/CommonPelmor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/Application.h"
#include "engine/camera/Camera.h"
#include "engine/FileGlob.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/ui/UiSystem.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/nav/NavSurface.h"
#include "toolkit/PelmorStringExtensions.h"

namespace {

engine::Ref<engine::Camera> _mainCamera;

std::unordered_map<float, engine::WaitForSeconds>& WaitDictionary() {
  // Created on first use; node-based, so handed-out references stay valid as it grows.
  static std::unordered_map<float, engine::WaitForSeconds> waitDictionary;
  return waitDictionary;
}

// Waits handed out once the dictionary is full, reused in turn.
struct SpareWaits {
  std::array<std::optional<engine::WaitForSeconds>, CommonPelmor::kSpareWaits> slots;
  size_t next = 0;
};

SpareWaits& Spares() {
  static SpareWaits spares;
  return spares;
}

}  // namespace

engine::Camera* CommonPelmor::Camera() {
  // A scene without a main camera leaves the reference empty, so the lookup is repeated on the
  // next call instead of caching the absence.
  if (!_mainCamera) _mainCamera = engine::Ref<engine::Camera>(engine::Camera::Main());
  return _mainCamera.Get();
}

const engine::WaitForSeconds& CommonPelmor::GetWait(float time) {
  auto& waits = WaitDictionary();
  auto it = waits.find(time);
  if (it != waits.end()) return it->second;
  // The size is tested only after the lookup, so durations already kept still return their shared
  // object when the dictionary is full.
  if (waits.size() < kMaxCachedWaits) return waits.emplace(time, engine::WaitForSeconds(time)).first->second;
  SpareWaits& spares = Spares();
  // Spares are not searched by duration, so asking twice for the same uncached time uses two
  // slots. The index runs 0 to 7 and back to 0, and the ninth request overwrites the wait handed
  // out by the first.
  auto& slot = spares.slots[spares.next];
  spares.next = (spares.next + 1) % spares.slots.size();
  return slot.emplace(time);
}

size_t CommonPelmor::CachedWaitCount() { return WaitDictionary().size(); }

engine::Tween CommonPelmor::Invoke(float duration, std::function<void()> callback) {
  // Only the tween's timing matters; its value goes nowhere, and capture-free callables keep
  // the call off the heap.
  return engine::Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, duration).OnComplete(std::move(callback));
}

// --- Navigation ---------------------------------------------------------------------------------

glm::vec3 CommonPelmor::RandomNavMeshPosition() {
  const engine::NavTriangulation& mesh = engine::NavSurface::Current().Triangulation();
  const int count = static_cast<int>(mesh.indices.size());
  // With no surface there is no range to draw from.
  if (count < 3) return glm::vec3(0);
  // Whole triangles only: three entries from any position may join corners of neighbouring
  // triangles and land off an L-shaped floor.
  const int a = engine::Random::Range(0, count / 3) * 3;
  // `i` is a position in the index list, not a vertex number; the index stored there selects the
  // vertex.
  const auto vertex = [&](int i) { return mesh.vertices[static_cast<size_t>(mesh.indices[static_cast<size_t>(i)])]; };
  const float u = engine::Random::Value();
  const float w = engine::Random::Value();
  // With u = 0.5 and w = 0.5 the corners weigh 0.25, 0.25 and 0.5. The weights sum to 1 and none
  // is negative, which keeps the point within the triangle.
  return glm::mix(glm::mix(vertex(a), vertex(a + 1), u), vertex(a + 2), w);
}

// --- Pointer, files, clamps ---------------------------------------------------------------------

bool CommonPelmor::IsOverUi() {
  _eventDataCurrentPosition = engine::Input::PointerPosition();
  _results = {};
  if (auto* ui = engine::Application::Current().FindService<engine::UiSystem>())
    _results = ui->HitAll(_eventDataCurrentPosition);
  return !_results.empty();
}

std::vector<std::string> CommonPelmor::GetFiles(const std::string& sourceFolder, const std::string& filters,
                                                bool allSubfolders) {
  std::vector<std::string> files;
  size_t start = 0;
  for (;;) {
    // For "*.png|*.jpg" the bar is at 5, giving "*.png" and a new start of 6; the next search
    // finds no bar, so the rest is the last piece.
    const size_t bar = filters.find('|', start);
    const std::string piece = filters.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    auto listed = engine::GlobFiles(sourceFolder, piece, allSubfolders);
    if (!listed) {
      engine::Log::Error("GetFiles: " + listed.Error());
      // One failing piece also discards the files gathered by earlier pieces.
      return {};
    }
    files.insert(files.end(), listed->begin(), listed->end());
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return files;
}

float CommonPelmor::MaxWide(float x, float maxWide) {
  // The absolute value keeps the lower bound from exceeding the upper, which std::clamp requires:
  // a maxWide of -4 gives [-2, 2], so 3 becomes 2.
  const float half = std::abs(maxWide) * 0.5f;
  return std::clamp(x, -half, half);
}

std::vector<engine::TemplateRef> CommonPelmor::GetPrefab(std::string_view nameHas, std::string_view folder) {
  namespace fs = std::filesystem;
  const fs::path root = engine::Content::Resolve("");
  const fs::path top = engine::Content::Resolve(std::string(folder));
  std::vector<std::string> paths;
  std::error_code ec;
  if (!fs::is_directory(top, ec)) return {};
  for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".json")
      paths.push_back(it->path().lexically_relative(root).generic_string());
  // Directory iteration has no specified order, so the paths are sorted before loading.
  std::sort(paths.begin(), paths.end(), Pelmor::PelmorStringExtensions::NaturalLess);
  std::vector<engine::TemplateRef> found;
  for (const std::string& path : paths) {
    // The name is known only once the template is read, so every listed file is loaded, even those
    // the filter then drops.
    auto desc = engine::Content::Template(path);
    if (desc->Name().find(nameHas) == std::string::npos) continue;
    found.push_back(engine::TemplateRef{path, std::move(desc)});
  }
  return found;
}
