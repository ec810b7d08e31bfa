#pragma once
#include <string>

namespace engine {
class Transform;
}

/// Destroys, at once, the direct child `name` of `owner` if there is one, and returns a new empty
/// child of that name at the world origin: the container a generator fills.
engine::Transform& ReplaceGeneratedContainer(engine::Transform& owner, const std::string& name);
