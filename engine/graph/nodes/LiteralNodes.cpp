/*
 * Registers five constant node types under "Literals"; what they do comes entirely from the
 * LiteralNode template, so only their labels appear here.
 */
#include "engine/graph/nodes/LiteralNodes.h"

#include "engine/graph/NodeRegistry.h"

namespace engine {

HERD_REGISTER_NODE(BoolLiteral, NodeLabels{"Literals", "Bool"});
HERD_REGISTER_NODE(IntLiteral, NodeLabels{"Literals", "Int"});
HERD_REGISTER_NODE(FloatLiteral, NodeLabels{"Literals", "Float"});
HERD_REGISTER_NODE(StringLiteral, NodeLabels{"Literals", "String"});
HERD_REGISTER_NODE(Vector3Literal, NodeLabels{"Literals", "Vector3"});

}  // namespace engine
