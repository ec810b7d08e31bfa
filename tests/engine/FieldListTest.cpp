/*
 * Checks how a FieldList reads a JSON object into a struct: in which order the fields are taken,
 * where in the file an error points, and what has been stored by the time an error stops the read.
 * A list with a Form takes its fields in listed order and turns down unknown keys before reading;
 * one without follows the parsed object's key order and meets an unknown key only at its place.
 * The cases go through ReadError, which turns a ContentError into its text, so an empty string
 * means success.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Errors.h"
#include "engine/Registry.h"

namespace {

using engine::FieldList;
using engine::Json;
using engine::LoadContext;

/// Records which of its fields were read, in order.
struct Trace {
  std::vector<std::string> read;
};

/// Fields listed out of alphabetical order, "mid" required; with a form, or as a component's.
FieldList<Trace> TraceFields(bool withForm) {
  FieldList<Trace> f;
  for (const char* name : {"zeta", "alpha", "mid"})
    f.Custom(name, [name](Trace& t, const Json& j, LoadContext& ctx) {
      if (!j.is_number()) engine::detail::FailType(j, ctx, "a number");
      t.read.push_back(name);
    });
  // Applies to the field added last, so only "mid" becomes required.
  f.Required();
  if (withForm) f.Form({"a trace {\"mid\"}", "trace", false});
  return f;
}

/// Reads `json` into `owner`; the error line, or "" when it reads.
template <class T>
std::string ReadError(const FieldList<T>& fields, T& owner, const char* json) {
  // The name given here opens each error text, ahead of the JSON path, as in "f: $.mid: ...".
  LoadContext ctx("f");
  try {
    fields.Read(owner, Json::parse(json), ctx, "Trace");
  } catch (const engine::ContentError& e) {
    return e.what();
  }
  return "";
}

TEST(FieldList, ComponentsReadInTheFilesOrderRecordsOfAFormInTheirListedOrder) {
  struct Case {
    const char* what;
    bool withForm;
    const char* json;
    std::vector<std::string> read;
    std::string error;
  };
  // The two "beta" cases show the difference in order: without a form, alpha is read before beta
  // stops the read, while with a form nothing is read at all.
  const Case cases[] = {
      {"the parsed file's key order (sorted)", false, R"({"zeta": 1, "alpha": 2, "mid": 3})", {"alpha", "mid", "zeta"}, ""},
      {"listed order", true, R"({"zeta": 1, "alpha": 2, "mid": 3})", {"zeta", "alpha", "mid"}, ""},
      {"a missing required field, after the others", false, R"({"zeta": 1})", {"zeta"}, "f: $.mid: missing \"mid\""},
      {"a missing required field of a form", true, R"({"alpha": 1})", {"alpha"}, "f: $.mid: missing \"mid\""},
      {"an unknown field where the file has it", false, R"({"alpha": 1, "beta": 2, "mid": 3})", {"alpha"},
       "f: $.beta: unknown field 'beta' of Trace"},
      {"an unknown key of a form before any field", true, R"({"alpha": 1, "beta": 2, "mid": 3})", {},
       "f: $.beta: unknown trace key 'beta' (expected zeta, alpha, mid)"},
      {"a record that is not an object", true, "[1]", {}, "f: $: expected a trace {\"mid\"}, got [1]"},
      {"a bad field stops the read at its place", true, R"({"zeta": "z", "mid": 1})", {}, "f: $.zeta: expected a number, got \"z\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Trace trace;
    EXPECT_EQ(ReadError(TraceFields(c.withForm), trace, c.json), c.error);
    // Compared after failures too, since the fields taken before the error show how far the read
    // got.
    EXPECT_EQ(trace.read, c.read);
  }
}

TEST(FieldList, RecordListsHandEachRecordOverAtItsPlace) {
  struct Item {
    int n = 0;
  };
  struct Owner {
    std::vector<int> kept;
  };
  FieldList<Item> item;
  item.Form({"an item {\"n\"}", "item", false});
  // MissingAt::Record puts the error on the record itself, so an empty second item is reported at
  // $.items[1] and not at a path ending in ".n".
  item.Field("n", &Item::n).Required([](const Item&) { return std::string("an item needs an \"n\""); },
                                     engine::MissingAt::Record);
  FieldList<Owner> owner;
  owner.Form({"an owner", "", true});
  // The callback gets a record as soon as it is read, before the next one is looked at. With items
  // 2, 2, "x" the second 2 fails as a repeat, so the bad "x" is never reached and only the first 2
  // is kept.
  owner.Records<Item>("items", item, "a non-empty array of items",
                      [](Owner& o, Item&& i, const Json&, LoadContext& ctx) {
                        for (int k : o.kept)
                          if (k == i.n) ctx.Fail("item " + std::to_string(i.n) + " twice");
                        o.kept.push_back(i.n);
                      },
                      engine::ListSize::AtLeastOne);
  struct Case {
    const char* json;
    std::vector<int> kept;
    std::string error;
  };
  const Case cases[] = {
      {R"({"items": [{"n": 2}, {"n": 1}]})", {2, 1}, ""},
      {R"({"items": []})", {}, "f: $.items: expected a non-empty array of items, got []"},
      {R"({"items": [{"n": 2}, {}]})", {2}, "f: $.items[1]: an item needs an \"n\""},
      {R"({"items": [{"n": 2}, {"n": 2}, {"n": "x"}]})", {2}, "f: $.items[1]: item 2 twice"},
      {R"({"items": [{"n": 2}, 3]})", {2}, "f: $.items[1]: expected an item {\"n\"}, got 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Owner o;
    EXPECT_EQ(ReadError(owner, o, c.json), c.error);
    EXPECT_EQ(o.kept, c.kept);
  }
}

}  // namespace
