/*
 * Checks how a GraphValue wraps C++ values and hands them back through As, and how port types
 * decide which connections are allowed. Scene objects, scalars, lists and other types each have
 * their own rules for conversion, for empty values and for mismatches. A mismatch throws
 * InvalidCastError; an empty value reads as a null object reference but throws NullReferenceError
 * for the other types tried here. The connection tests compare port types alone and need no
 * running app.
 */
#include <gtest/gtest.h>

#include "engine/Routine.h"
#include "engine/graph/GraphValue.h"
#include "engine/ui/UiText.h"
#include "support/AppFixture.h"

namespace {

using engine::GameObject;
using engine::GraphList;
using engine::GraphValue;
using engine::InvalidCastError;
using engine::NullReferenceError;
using engine::PortKind;
using engine::PortTypeOf;
using engine::Ref;
using engine::Transform;
using engine::UiText;

// The numbers are written out because the tests convert between enumerators and ints: 1 is Angry,
// 2 is Asleep.
enum class Mode { Calm = 0, Angry = 1, Asleep = 2 };

class GraphValueTest : public herd::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    StartApp();
  }
};

// An object, its transform and one of its components are interchangeable as sources: whichever was
// wrapped, the other two can be read from it.
TEST_F(GraphValueTest, SceneObjectsReadAsTheirObjectTransformOrComponents) {
  GameObject& label = GameObject::Create("Label");
  UiText& text = label.AddComponent<UiText>();
  GameObject& bare = GameObject::Create("Bare");

  const GraphValue fromObject(label), fromTransform(Ref<Transform>(&label.transform())), fromComponent(&text);
  for (const GraphValue* v : {&fromObject, &fromTransform, &fromComponent}) {
    EXPECT_EQ(v->As<Ref<GameObject>>().Get(), &label);
    EXPECT_EQ(v->As<Ref<Transform>>().Get(), &label.transform());
    EXPECT_EQ(v->As<Ref<UiText>>().Get(), &text);
  }
  // A live object without the wanted component is a cast error, unlike a destroyed object, which
  // reads as null below.
  EXPECT_THROW(GraphValue(bare).As<Ref<UiText>>(), InvalidCastError);
  EXPECT_THROW(GraphValue(3).As<Ref<GameObject>>(), InvalidCastError);

  // From here on the references label and text dangle, so the checks go through the wrapped
  // values, which notice the destruction and give null.
  engine::DestroyNow(label);
  EXPECT_EQ(fromComponent.As<Ref<GameObject>>(), nullptr);
  EXPECT_EQ(fromObject.As<Ref<UiText>>(), nullptr);
  EXPECT_EQ(GraphValue().As<Ref<Transform>>(), nullptr);
}

// Int to float is accepted, while float to int, bool to int and text to bool throw instead of
// converting silently. Double and unsigned sources are accepted too and read back as float and
// int.
TEST_F(GraphValueTest, ScalarsWidenIntToFloatAndNothingElse) {
  EXPECT_EQ(GraphValue(3).As<float>(), 3.0f);
  EXPECT_EQ(GraphValue(2.5).As<float>(), 2.5f);
  EXPECT_EQ(GraphValue(7u).As<int>(), 7);
  EXPECT_THROW(GraphValue(2.5f).As<int>(), InvalidCastError);
  EXPECT_THROW(GraphValue(true).As<int>(), InvalidCastError);
  EXPECT_THROW(GraphValue("yes").As<bool>(), InvalidCastError);
  // A bool has no null state to return, so reading an empty value throws.
  EXPECT_THROW(GraphValue().As<bool>(), NullReferenceError);
  // Enumerators travel as their numbers.
  EXPECT_EQ(GraphValue(Mode::Angry).As<int>(), 1);
  EXPECT_EQ(GraphValue(2).As<Mode>(), Mode::Asleep);
  EXPECT_EQ(GraphValue(engine::Value(1.5f)).As<float>(), 1.5f);
  EXPECT_TRUE(GraphValue(engine::Value()).Empty());
}

// The elements are converted one by one when read: the ints 4, 5, 6 come back as floats by the
// scalar rule, and the first that cannot convert makes the whole read throw.
TEST_F(GraphValueTest, VectorsBecomeListsOfValues) {
  const GraphValue list(std::vector<int>{4, 5, 6});
  ASSERT_EQ(list.As<GraphList>().size(), 3u);
  EXPECT_EQ(list.As<GraphList>()[2].As<int>(), 6);
  EXPECT_EQ(list.As<std::vector<float>>(), (std::vector<float>{4, 5, 6}));
  EXPECT_THROW(list.As<std::vector<std::string>>(), InvalidCastError);
  EXPECT_THROW(GraphValue().As<GraphList>(), NullReferenceError);
}

TEST_F(GraphValueTest, OtherValuesTravelAsTheyAre) {
  // A wait and a routine handle, as a graph hands them to a waiting node.
  const GraphValue wait(engine::WaitForSeconds(0.5f));
  EXPECT_EQ(wait.As<engine::WaitForSeconds>().Seconds(), 0.5f);
  EXPECT_THROW(wait.As<engine::RoutineHandle>(), InvalidCastError);
  EXPECT_THROW(GraphValue().As<engine::RoutineHandle>(), NullReferenceError);
  EXPECT_THROW(GraphValue().As<engine::WaitForSeconds>(), NullReferenceError);
  // No file can write one: such ports take no defaults from graph files.
  EXPECT_EQ(PortTypeOf<engine::WaitForSeconds>().kind, PortKind::Other);
  // No reader is set for this type, whereas glm::vec3 has one and so can be given a default in a
  // graph file.
  EXPECT_FALSE(PortTypeOf<engine::WaitForSeconds>().readDefault);
  EXPECT_TRUE(PortTypeOf<glm::vec3>().readDefault);
}

// Display texts differ from C++ habits in places: bools are capitalised, an empty value gives an
// empty text and an object gives its name.
TEST_F(GraphValueTest, TextsForDisplay) {
  GameObject& go = GameObject::Create("Panel");
  struct Case {
    GraphValue value;
    std::string text;
  };
  const Case cases[] = {{GraphValue(true), "True"},   {GraphValue(false), "False"}, {GraphValue(42), "42"},
                        {GraphValue(0.5f), "0.5"},    {GraphValue("hi"), "hi"},     {GraphValue(), ""},
                        {GraphValue(go), "Panel"},    {GraphValue(glm::vec3(1, 2, 3)), "(1, 2, 3)"}};
  for (const Case& c : cases) EXPECT_EQ(c.value.ToText(), c.text);
}

// The first argument is the output, the second the input, so the order matters: int to float
// connects, float to int does not.
TEST(PortTypes, ConnectionsFollowTheKinds) {
  using engine::CanConnect;
  EXPECT_TRUE(CanConnect(PortTypeOf<int>(), PortTypeOf<float>()));
  EXPECT_FALSE(CanConnect(PortTypeOf<float>(), PortTypeOf<int>()));
  EXPECT_TRUE(CanConnect(PortTypeOf<Ref<GameObject>>(), PortTypeOf<Ref<Transform>>()));
  // Allowed by kind alone; whether an object really has the wanted component shows when the value
  // is read.
  EXPECT_TRUE(CanConnect(PortTypeOf<Ref<UiText>>(), PortTypeOf<Ref<GameObject>>()));
  EXPECT_TRUE(CanConnect(PortTypeOf<std::string>(), PortTypeOf<GraphValue>()));
  // An untyped output may feed a typed input, because the actual value is checked on reading.
  EXPECT_TRUE(CanConnect(PortTypeOf<GraphValue>(), PortTypeOf<bool>()));
  EXPECT_FALSE(CanConnect(PortTypeOf<glm::vec3>(), PortTypeOf<glm::vec2>()));
  EXPECT_FALSE(CanConnect(PortTypeOf<engine::WaitForSeconds>(), PortTypeOf<engine::RoutineHandle>()));
  EXPECT_TRUE(CanConnect(PortTypeOf<std::vector<int>>(), PortTypeOf<GraphList>()));
  EXPECT_EQ(PortTypeOf<Ref<Transform>>().name, "Transform");
}

}  // namespace
