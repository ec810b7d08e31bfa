#include "toolkit/CommonPelmor.h"

#include <memory>
#include <unordered_map>

#include "engine/Camera.h"
#include "engine/Ref.h"

namespace {

engine::Ref<engine::Camera> _mainCamera;

std::unordered_map<float, engine::WaitForSeconds>& WaitDictionary() {
  // Created on first use; node-based, so handed-out references stay valid as it grows.
  static std::unordered_map<float, engine::WaitForSeconds> waitDictionary;
  return waitDictionary;
}

}  // namespace

engine::Camera* CommonPelmor::Camera() {
  if (!_mainCamera) _mainCamera = engine::Ref<engine::Camera>(engine::Camera::Main());
  return _mainCamera.Get();
}

const engine::WaitForSeconds& CommonPelmor::GetWait(float time) {
  auto& waits = WaitDictionary();
  auto it = waits.find(time);
  if (it == waits.end()) it = waits.emplace(time, engine::WaitForSeconds(time)).first;
  return it->second;
}

engine::Tween CommonPelmor::Invoke(float duration, std::function<void()> callback) {
  auto cell = std::make_shared<float>(0.0f);
  return engine::Tweens::To([cell] { return *cell; }, [cell](float value) { *cell = value; }, 1.0f, duration)
      .OnComplete(std::move(callback));
}
