/*
 * Loads small JSON scenes and checks what MeshRenderer makes of its fields, both good and bad. The
 * fixture writes a build list with a valid scene at index 0 and a slot at index 1, which
 * BadSceneError fills with the given fields before loading it. Results are read from the loaded
 * components or from the text of the ContentError.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/mesh/MeshRenderer.h"
#include "support/AppFixture.h"

namespace {

using engine::MeshRenderer;
using engine::MeshShape;

class MeshRendererTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    content.Write("build.json", R"({"scenes": ["farm.json", "bad.json"]})");
    content.Write("farm.json", R"({"name": "Farm", "objects": [
      {"name": "Sheep", "transform": {"position": [0, 0, 5]}, "components": [
        {"type": "MeshRenderer", "fields": {"shape": "Capsule", "color": [1, 0.5, 0.25],
          "offset": [0, 1, 0], "rotation": [0, 0, 90], "scale": [1, 2, 1],
          "castsShadow": false, "receivesShadow": false, "unlit": true}},
        {"type": "MeshRenderer"}]}]})");
    StartApp();
  }

  // Rewrites bad.json on each call, so one test can try many field sets. Returns the error text,
  // or "loaded" when nothing was thrown; an exception of another type passes through and fails the
  // test.
  std::string BadSceneError(const std::string& fields) {
    content.Write("bad.json", R"({"objects": [{"components": [{"type": "MeshRenderer", "fields": )" +
                                  fields + "}]}]}");
    try {
      app->LoadSceneNow(1);
    } catch (const engine::ContentError& e) {
      return e.what();
    }
    return "loaded";
  }
};

TEST_F(MeshRendererTest, ContentSetsEveryField) {
  app->LoadSceneNow(0);
  const auto meshes = engine::GameObject::Find("Sheep")->GetComponents<MeshRenderer>();
  ASSERT_EQ(meshes.size(), 2u);
  const MeshRenderer& m = *meshes[0];
  EXPECT_EQ(m.shape, MeshShape::Capsule);
  // The content gives three numbers; alpha is filled in as 1.
  EXPECT_EQ(m.color, glm::vec4(1, 0.5f, 0.25f, 1));
  EXPECT_FALSE(m.castsShadow);
  EXPECT_FALSE(m.receivesShadow);
  EXPECT_TRUE(m.unlit);
  // A capsule lying on its side: turned a quarter about Z, stretched along its own Y, lifted.
  const glm::mat4 world = m.MeshToWorld();
  // Column 3 is the translation: offset (0,1,0) added to the object's (0,0,5).
  EXPECT_TRUE(glm::all(glm::epsilonEqual(glm::vec3(world[3]), glm::vec3(0, 1, 5), 1e-4f)));
  // Column 1 is where the mesh's Y axis ends up: stretched to length 2, then turned 90 degrees
  // about Z from +Y to -X. Rotating before scaling would give a different length here.
  EXPECT_TRUE(glm::all(glm::epsilonEqual(glm::vec3(world[1]), glm::vec3(-2, 0, 0), 1e-4f)));

  // Defaults: a white unit box where the object is, casting and receiving shadows.
  const MeshRenderer& d = *meshes[1];
  EXPECT_EQ(d.shape, MeshShape::Box);
  EXPECT_EQ(d.color, glm::vec4(1));
  EXPECT_TRUE(d.castsShadow);
  EXPECT_TRUE(d.receivesShadow);
  EXPECT_FALSE(d.unlit);
  EXPECT_EQ(d.MeshToWorld(), d.transform().LocalToWorld());
}

TEST_F(MeshRendererTest, BadFieldsStopTheLoadWithOneLine) {
  // Errors name the file and the JSON path down to the field, so the full text is compared.
  const std::string where = "bad.json: $.objects[0].components[0].fields.";
  struct Case {
    const char* fields;
    std::string error;
  };
  const Case cases[] = {
      {R"({"shape": "Torus"})",
       where + "shape: expected one of Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad, got \"Torus\""},
      {R"({"shape": 7})", where + "shape: expected a shape from 0 to 6, got 7"},
      {R"({"shape": -1})", where + "shape: expected a shape from 0 to 6, got -1"},
      {R"({"color": [1, 0]})", where + "color: expected an array of 3 or 4 numbers, got [1,0]"},
      {R"({"colour": [1, 0, 0]})", where + "colour: unknown field 'colour' of MeshRenderer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    EXPECT_EQ(BadSceneError(c.fields), c.error);
  }
  // An integer in range names the shape by its place.
  EXPECT_EQ(BadSceneError(R"({"shape": 4})"), "loaded");
  // The load just above succeeded, so the active scene is now bad.json with its single object.
  // Index 4 is the fifth name in the list, Cone.
  const auto roots = app->ActiveScene().Roots();
  ASSERT_EQ(roots.size(), 1u);
  ASSERT_NE(roots[0]->GetComponent<MeshRenderer>(), nullptr);
  EXPECT_EQ(roots[0]->GetComponent<MeshRenderer>()->shape, MeshShape::Cone);
}

}  // namespace
