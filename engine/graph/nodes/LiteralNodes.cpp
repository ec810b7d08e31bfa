#include "engine/graph/nodes/LiteralNodes.h"

#include "engine/graph/NodeRegistry.h"

namespace engine {

HERD_REGISTER_NODE(Module::Engine, BoolLiteral, NodeLabels{"Literals", "Bool"});
HERD_REGISTER_NODE(Module::Engine, IntLiteral, NodeLabels{"Literals", "Int"});
HERD_REGISTER_NODE(Module::Engine, FloatLiteral, NodeLabels{"Literals", "Float"});
HERD_REGISTER_NODE(Module::Engine, StringLiteral, NodeLabels{"Literals", "String"});
HERD_REGISTER_NODE(Module::Engine, Vector3Literal, NodeLabels{"Literals", "Vector3"});

}  // namespace engine
