/*
 * Supplies constants to graphs through one template, which takes the node class as a parameter so
 * that Describe can fill that class's own FieldList.
 */
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/graph/GraphNode.h"

namespace engine {

/// A constant from the node's settings. Settings: "value". Ports: "value" (value output).
template <class Self, class T>
class LiteralNode : public GraphNode {
 public:
  T value{};
  ValueOutput* output = nullptr;

  static void Describe(FieldList<Self>& f) { f.Field("value", &LiteralNode::value); }

 protected:
  void Define() override {
    // The lambda captures the node and reads the member on evaluation, so the node must outlive
    // its output.
    output = &AddValueOutput<T>("value", [this](Flow&) { return value; });
  }
};

class BoolLiteral : public LiteralNode<BoolLiteral, bool> {};
class IntLiteral : public LiteralNode<IntLiteral, int> {};
class FloatLiteral : public LiteralNode<FloatLiteral, float> {};
class StringLiteral : public LiteralNode<StringLiteral, std::string> {};
class Vector3Literal : public LiteralNode<Vector3Literal, glm::vec3> {};

}  // namespace engine
