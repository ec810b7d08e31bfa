#pragma once
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "engine/Errors.h"
#include "engine/Event.h"

namespace engine {

/// A value held by a scene variable or a graph port.
using Value = std::variant<std::monostate, bool, int, float, std::string, glm::vec3>;

/// Human-readable type name of a value ("bool", "int", ...).
const char* ValueTypeName(const Value& value);

/// Named values that live with a scene; declared in the scene file, read and written by graphs
/// and game code. `Changed` fires after a write that changed the value.
class SceneVariables {
 public:
  bool Has(std::string_view name) const { return values_.find(name) != values_.end(); }
  /// The value, or an empty value when undeclared.
  const Value& Get(std::string_view name) const;
  /// Throws InvalidCastError when the variable holds another type, std::out_of_range when absent.
  template <class T>
  T GetAs(std::string_view name) const {
    auto it = values_.find(name);
    if (it == values_.end()) throw std::out_of_range("no scene variable '" + std::string(name) + "'");
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    throw InvalidCastError("scene variable '" + std::string(name) + "' holds " + ValueTypeName(it->second));
  }
  /// A bool read that is false for an undeclared or non-bool variable.
  bool IsTrue(std::string_view name) const;
  void Set(const std::string& name, Value value);
  const std::map<std::string, Value, std::less<>>& All() const { return values_; }

  Event<const std::string&> Changed;

 private:
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
