#pragma once
#include <any>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/Errors.h"

/// A process-wide key/value store of values of any type. Writes and typed reads hold the store's
/// re-entrant lock; the map itself (`VariablesDictionary`, `GetAll`) is handed out unguarded,
/// so hold `LockObject()` while walking it from more than one thread.
class GlobalVariables {
 public:
  using Map = std::map<std::string, std::any, std::less<>>;

  /// The store's map itself, not a copy.
  static Map& VariablesDictionary() { return Variables(); }
  static Map& GetAll() { return Variables(); }
  static std::recursive_mutex& LockObject() {
    static std::recursive_mutex lockObject;
    return lockObject;
  }

  /// The value under `key` as a T, or T's default when the key is absent or holds no value.
  /// Throws engine::InvalidCastError when the value is of another type (no conversions:
  /// an int is not read as a long).
  template <class T>
  static T Get(std::string_view key) {
    std::lock_guard lock(LockObject());
    const Map& variables = Variables();
    auto it = variables.find(key);
    if (it == variables.end() || !it->second.has_value()) return T{};
    if constexpr (std::is_same_v<T, std::any>) {
      return it->second;
    } else {
      if (const T* value = std::any_cast<T>(&it->second)) return *value;
      throw engine::InvalidCastError("GlobalVariables: '" + std::string(key) + "' holds a value of another type");
    }
  }

  /// Stores `value` under `key`, replacing an earlier value.
  static void Set(std::string key, std::any value) {
    std::lock_guard lock(LockObject());
    Variables().insert_or_assign(std::move(key), std::move(value));
  }
  /// Text is stored as std::string, so that Get<std::string> reads it back.
  static void Set(std::string key, const char* value) {
    Set(std::move(key), value ? std::any(std::string(value)) : std::any());
  }

 private:
  static Map& Variables() {
    static Map variablesDictionary;
    return variablesDictionary;
  }
};
