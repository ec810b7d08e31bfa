/*
 * Checks finding and editing one value inside JSON text while the rest keeps its exact form. A
 * path of keys and indexes leads Find to a span of the text; Format lays a new value out to suit
 * its surroundings, and Replace or AppendMember puts it in. PathText and ParsePathText turn such a
 * path into a place like $.objects[4] and back.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/JsonText.h"

namespace {

namespace jt = engine::json_text;
using nlohmann::ordered_json;

// The span is half open: end is one past the last byte of the value.
std::string SpanText(const std::string& text, jt::Span s) { return text.substr(s.begin, s.end - s.begin); }

TEST(JsonText, FindsTheTextOfAValueByItsPath) {
  const std::string text = R"({ "a": [1, {"b\"q": "x]}"}, 2.50], "c": {"d": null}, "c": {"d": true} })";
  struct Case {
    jt::Path path;
    const char* found;  // nullptr: names nothing
  };
  // The escaped quote in the key b"q and the brackets inside the string x]} must not mislead the
  // scan. A value comes back as written, 2.50 and not 2.5; an index past the end or a key asked of
  // an array finds nothing.
  const Case cases[] = {
      {{}, R"({ "a": [1, {"b\"q": "x]}"}, 2.50], "c": {"d": null}, "c": {"d": true} })"},
      {{std::string("a")}, R"([1, {"b\"q": "x]}"}, 2.50])"},
      {{std::string("a"), size_t{2}}, "2.50"},
      {{std::string("a"), size_t{1}, std::string("b\"q")}, R"("x]}")"},
      // The last of two equal keys, as the parser reads it.
      {{std::string("c"), std::string("d")}, "true"},
      {{std::string("a"), size_t{3}}, nullptr},
      {{std::string("nope")}, nullptr},
      {{std::string("a"), std::string("b")}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(jt::PathText(c.path));
    const auto span = jt::Find(text, c.path);
    if (!c.found) {
      EXPECT_FALSE(span);
      continue;
    }
    ASSERT_TRUE(span);
    EXPECT_EQ(SpanText(text, *span), c.found);
  }
  EXPECT_EQ(jt::PathText({std::string("objects"), size_t{4}, std::string("fields")}), "$.objects[4].fields");
}

TEST(JsonText, APlaceReadsBackAsThePathThatWroteIt) {
  for (const char* place : {"$", "$.objects[4].components[0]", "$[12][3]", "$.fields.levelList"}) {
    SCOPED_TRACE(place);
    const auto path = jt::ParsePathText(place);
    ASSERT_TRUE(path);
    EXPECT_EQ(jt::PathText(*path), place);
  }
  // A step is a variant: a key is held as std::string, an index as size_t.
  const auto steps = jt::ParsePathText("$.objects[4]");
  ASSERT_TRUE(steps);
  ASSERT_EQ(steps->size(), 2u);
  EXPECT_EQ(std::get<std::string>((*steps)[0]), "objects");
  EXPECT_EQ(std::get<size_t>((*steps)[1]), 4u);
  for (const char* bad : {"", "objects[4]", "$.", "$..a", "$[", "$[]", "$[4", "$[x]", "$a"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(jt::ParsePathText(bad));
  }
}

TEST(JsonText, EditsKeepEveryOtherByte) {
  const ordered_json list = ordered_json::array({ordered_json{{"name", "L1"}, {"seed", 0}}});
  struct Case {
    const char* what;
    std::string text;
    jt::Path object;  // where a member "list" is added, or replaced when present
    std::string expected;
  };
  // The new lines follow the text's own indentation: three spaces a level put the element's brace
  // at 6 and its members at 9, a file with tabs gets tabs, and a one-line text gets no line
  // breaks.
  const Case cases[] = {
      {"a value replaced in an indented file takes its indentation",
       "{\n   \"x\": 1.50,\n   \"list\": [],\n   \"y\": 2\n}\n",
       {},
       "{\n   \"x\": 1.50,\n   \"list\": [\n      {\n         \"name\": \"L1\",\n         \"seed\": 0\n      }\n   ],\n   \"y\": 2\n}\n"},
      {"a member added after the last one",
       "{\n  \"o\": {\n    \"x\": 1\n  }\n}",
       {std::string("o")},
       "{\n  \"o\": {\n    \"x\": 1,\n    \"list\": [\n      {\n        \"name\": \"L1\",\n        \"seed\": 0\n      }\n    ]\n  }\n}"},
      {"a member added to an empty object", "{\n\t\"o\": {}\n}", {std::string("o")},
       "{\n\t\"o\": {\n\t\t\"list\": [\n\t\t\t{\n\t\t\t\t\"name\": \"L1\",\n\t\t\t\t\"seed\": 0\n\t\t\t}\n\t\t]\n\t}\n}"},
      {"a one-line file stays on one line", R"({"o": {"x": 1}, "z": [ 1 ]})", {std::string("o")},
       R"({"o": {"x": 1, "list": [{"name":"L1","seed":0}]}, "z": [ 1 ]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Dereferenced unchecked, so each case's object path must exist in its text; the empty path is
    // the whole value.
    const jt::Span object = *jt::Find(c.text, c.object);
    jt::Path at = c.object;
    at.push_back(std::string("list"));
    std::string edited;
    if (auto span = jt::Find(c.text, at)) edited = jt::Replace(c.text, *span, jt::Format(c.text, span->begin, list));
    else edited = jt::AppendMember(c.text, object, "list", list);
    EXPECT_EQ(edited, c.expected);
    EXPECT_TRUE(nlohmann::json::accept(edited));
  }
}

TEST(JsonText, MalformedTextIsRefusedNotOverrun) {
  for (const char* text : {"{\"a\": [1, 2", "{\"a\" 1}", "[\"open", ""}) {
    SCOPED_TRACE(text);
    // Throwing sets broken text apart from a path that names nothing, for which Find returns an
    // empty result.
    EXPECT_THROW(jt::Find(text, {std::string("a")}), std::invalid_argument);
  }
}

}  // namespace
