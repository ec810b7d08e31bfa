#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/TreeVersion.h"

namespace engine {

class UiRect;

enum class UiRowAlign { Left, Center, Right };

template <>
struct EnumNames<UiRowAlign> {
  static const std::vector<std::pair<std::string_view, UiRowAlign>>& Names();
};

/// Lays its children out in a horizontal line inside its own UiRect (icon rows): every active
/// child with a UiRect gets `childSize`, vertically centred, `spacing` apart, the whole line
/// aligned left, centred or right (within `padding` from the row's sides); a line longer than the
/// row shrinks, children and gaps alike, to fit between the paddings. Inactive children take
/// no place. Runs before the UI takes the pointer and before drawing, every frame.
class UiRow : public Component {
 public:
  /// [Units: canvas px]
  float spacing = 8;
  /// [Units: canvas px]
  glm::vec2 childSize{64, 64};
  /// [Units: canvas px] Kept free at the left and right ends.
  float padding = 0;
  UiRowAlign alignment = UiRowAlign::Center;

  static void Describe(FieldList<UiRow>& fields);

  /// Places the children now.
  void Layout();

 protected:
  void OnCreate() override;

 private:
  struct Item {
    GameObject* child;
    UiRect* rect;
  };
  // The children with a rect, in order: looking the rects up was most of a layout's cost, and
  // the list holds while no object died, no parent or child list changed and no component
  // joined an object.
  TreeKept<std::vector<Item>> items_;
};

}  // namespace engine
