#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Content.h"
#include "engine/Errors.h"
#include "engine/Registry.h"
#include "support/AppFixture.h"

namespace herd::test {
namespace {

TEST(FieldLimit, HoldsAndWordsEachKindOfEnd) {
  struct Case {
    engine::Limit limit;
    bool integer;
    double inside, outside;
    const char* text;
  };
  const Case cases[] = {
      {engine::Limit::Between(0, 1), false, 1, 1.01, "a number from 0 to 1"},
      {engine::Limit::Between(0, 15), true, 0, -1, "an integer from 0 to 15"},
      {engine::Limit::Above(0), false, 1e-6, 0, "a number above 0"},
      {engine::Limit::AtLeast(0), true, 0, -1, "an integer of at least 0"},
      {engine::Limit::AboveTo(0, 1000), false, 1000, 1000.5, "a number above 0 and at most 1000"},
      {engine::Limit::Above(0).Below(180), false, 179.9, 180, "a number above 0 and below 180"},
      {engine::Limit::AtMost(5), false, -1e30, 5.5, "a number of at most 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(c.limit.Holds(c.inside));
    EXPECT_FALSE(c.limit.Holds(c.outside));
    EXPECT_EQ(c.limit.Text(c.integer), c.text);
  }
}

class FieldLimitContentTest : public AppTest {
 protected:
  /// The error of a scene holding one object with one component of `type` whose field `name`
  /// is `value`; "(loaded)" when it loads.
  std::string ErrorOfField(const std::string& type, const std::string& name, const std::string& value) {
    content.Write("scenes/one.json", R"({"objects": [{"name": "A", "components": [{"type": ")" + type +
                                         R"(", "fields": {")" + name + R"(": )" + value + "}}]}]}");
    try {
      engine::LoadedScene loaded = engine::Content::LoadScene(*app, "scenes/one.json", -1);
      loaded.scene->DestroyAll();
      return "(loaded)";
    } catch (const engine::ContentError& e) {
      return e.what();
    }
  }
};

// Every limit a registered component declares is checked by the reader: a value just past each
// finite end is refused with the field's place and the limit's words, whatever the field's shape
// (a number, or each element of a vector).
TEST_F(FieldLimitContentTest, EveryDeclaredLimitOfEveryComponentIsRefusedPastEachEnd) {
  StartApp();
  int checked = 0;
  for (engine::Module module : {engine::Module::Engine, engine::Module::Toolkit, engine::Module::Game})
    for (const std::string& typeName : engine::ComponentRegistry::Of(module).Names()) {
      const engine::ComponentType* type = engine::ComponentRegistry::Of(module).Find(typeName);
      for (const auto& [field, limit] : type->limits) {
        for (const double end : {limit.min, limit.max}) {
          if (!std::isfinite(end)) continue;
          const bool low = end == limit.min;
          const bool open = low ? limit.minOpen : limit.maxOpen;
          // Past an open end is the end itself; integers step by one.
          const double step = std::max(1.0, std::fabs(end) * 0.01);
          const double past = open ? end : low ? end - step : end + step;
          std::ostringstream number;
          number.precision(17);
          number << past;
          SCOPED_TRACE(typeName + "." + field + " = " + number.str());
          const std::string where = "scenes/one.json: $.objects[0].components[0].fields." + field;
          // Clang 14 cannot capture a structured binding.
          auto refused = [&, &limit = limit](const std::string& error) {
            return error.rfind(where, 0) == 0 && (error.find("expected " + limit.Text(false)) != std::string::npos ||
                                                  error.find("expected " + limit.Text(true)) != std::string::npos);
          };
          std::string error;
          for (const char* shape : {"%", "[%, 0, 0, 0]", "[%, 0, 0]", "[%, 0]"}) {
            std::string value = shape;
            value.replace(value.find('%'), 1, number.str());
            error = ErrorOfField(typeName, field, value);
            if (refused(error)) break;
          }
          EXPECT_TRUE(refused(error)) << error;
          ++checked;
        }
      }
    }
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace herd::test
