/*
 * Registers UiImage as a component and describes its fields, with color limited to 0..1.
 */
#include "engine/ui/UiImage.h"

namespace engine {

HERD_REGISTER_COMPONENT(UiImage);

void UiImage::Describe(FieldList<UiImage>& f) {
  f.Field("sprite", &UiImage::sprite);
  f.Field("color", &UiImage::color, Limit::Between(0, 1));
  f.Field("catchesPointer", &UiImage::catchesPointer);
}

}  // namespace engine
