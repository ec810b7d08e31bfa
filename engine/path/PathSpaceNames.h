#pragma once
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Registry.h"
#include "engine/path/BezierPath.h"

namespace engine {

/// Content names of the path spaces: "XYZ", "XY", "XZ".
template <>
struct EnumNames<PathSpace> {
  static const std::vector<std::pair<std::string_view, PathSpace>>& Names() {
    static const std::vector<std::pair<std::string_view, PathSpace>> names = {
        {"XYZ", PathSpace::XYZ}, {"XY", PathSpace::XY}, {"XZ", PathSpace::XZ}};
    return names;
  }
};

}  // namespace engine
