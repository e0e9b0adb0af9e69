/*
 * Checks that component fields and operations can be reached by name through TypeInfo. A test
 * reads JSON into a probe component with a field's codec, then looks at the typed member, at the
 * text written back, or at what a raised event calls. References go through a resolver that turns
 * ids into objects and components, and errors gather in a list owned by the caller, each prefixed
 * with the place being read. The types must be registered before any lookup by name, which the
 * fixture does first. Expected numbers often depend on earlier calls in the same test, as the
 * probes keep their state.
 */
#include "SceneTestTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine::scenetest {
namespace {

using ::testing::HasSubstr;

// Text that does not parse is reported as a failure, but the test goes on with whatever value the
// result holds.
DataValue Json(std::string_view text) {
    DataParseResult parsed = ParseDataText(text);
    EXPECT_TRUE(parsed.ok()) << text << ": " << parsed.error;
    return parsed.value;
}

// Find's result is used without a check, so the types must already be registered; the fixture's
// SetUp sees to that.
const TypeInfo& ProbeInfo() { return *TypeRegistry::Instance().Find("SceneProbe"); }

const FieldInfo& ProbeField(std::string_view name) {
    const FieldInfo* f = ProbeInfo().FindField(name);
    if (!f) ADD_FAILURE() << "SceneProbe has no field " << name;
    return *f;
}

// Objects Alpha, Beta (each with a probe), Gamma (none) and Delta (a tracker, then a probe),
// plus three spare probes to read into; the resolver knows objects by name and two probes by id.
class ReflectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTypes();
        Tracker::Reset();
        alpha = &world.CreateObject("Alpha");
        alphaProbe = alpha->AddComponent<Probe>();
        beta = &world.CreateObject("Beta");
        betaProbe = beta->AddComponent<Probe>();
        gamma = &world.CreateObject("Gamma");
        delta = &world.CreateObject("Delta");
        // The tracker is added before the probe, so a lookup by object that simply took the first
        // component would land on the wrong type.
        delta->AddComponent<Tracker>();
        deltaProbe = delta->AddComponent<Probe>();
        reader = world.CreateObject("Reader").AddComponent<Probe>();
        echo = world.CreateObject("Echo").AddComponent<Probe>();
        copy = world.CreateObject("Copy").AddComponent<Probe>();
        // These ids name an object alone, while the two below name an object together with one of
        // its components. Reader, Echo and Copy get no id, so the test data cannot refer to them.
        for (GameObject* o : {alpha, beta, gamma, delta}) resolver.Add(o->name(), o);
        resolver.Add("alphaProbe", alpha, alphaProbe);
        resolver.Add("betaProbe", beta, betaProbe);
    }

    // Reads `text` into `probe`'s field; the errors land in `errors`.
    bool Read(Probe* probe, std::string_view field, std::string_view text, std::vector<std::string>& errors) {
        ReadContext ctx(errors, &resolver);
        ctx.SetFile("test.json");
        // The two scopes stay open until the return expression is done, so an error raised by the
        // codec carries "test.json: object 'Reader', field '...'" in front. The label says Reader
        // even when the probe passed in is another one.
        ReadContext::Scope object(ctx, "object 'Reader'");
        ReadContext::Scope f(ctx, "field '" + std::string(field) + "'");
        return ProbeField(field).read(probe, Json(text), ctx);
    }

    // The world owns the objects and components below; the raw pointers only borrow them. It is
    // declared first and so destroyed last, after the resolver that refers to its objects.
    World world{TestWorldOptions()};
    TableResolver resolver;
    GameObject* alpha = nullptr;
    GameObject* beta = nullptr;
    GameObject* gamma = nullptr;
    GameObject* delta = nullptr;
    Probe* alphaProbe = nullptr;
    Probe* betaProbe = nullptr;
    Probe* deltaProbe = nullptr;
    Probe* reader = nullptr;
    Probe* echo = nullptr;
    Probe* copy = nullptr;
};

TEST_F(ReflectionTest, RegistrationIsIdempotentAndDescribesFieldsAndOperations) {
    // Registering the same type again under the same name gives back the existing entry, at the
    // same address, and must not add its fields a second time.
    const TypeInfo& again = TypeRegistry::Instance().Register<Probe>("SceneProbe");
    EXPECT_EQ(&again, &ProbeInfo());
    EXPECT_EQ(TypeRegistry::Instance().Of(*alphaProbe), &ProbeInfo());
    EXPECT_EQ(alphaProbe->GetTypeInfo(), &ProbeInfo());
    // The exact count has to be changed along with the probe whenever a field is added or removed.
    EXPECT_EQ(ProbeInfo().fields.size(), 20u);
    EXPECT_EQ(ProbeField("count").typeName, "an integer");
    EXPECT_EQ(ProbeField("crowd").typeName, "an array of a component reference");
    EXPECT_EQ(ProbeInfo().FindField("pings"), nullptr) << "only declared fields are reflected";
    EXPECT_EQ(ProbeInfo().FindOperation("Explode"), nullptr);
    // An empty type name is how an operation says that it takes no argument.
    EXPECT_EQ(ProbeInfo().FindOperation("Ping")->argTypeName, "");
    EXPECT_EQ(ProbeInfo().FindOperation("SetValue")->argTypeName, "an integer");
    EXPECT_EQ(ProbeInfo().FindOperation("SetLabel")->argTypeName, "a string");
}

// Read the input, write it back, read that into a second probe and copy into a third: all
// three must write the same value.
TEST_F(ReflectionTest, EveryFieldCodecReadsWritesAndCopies) {
    struct Case {
        const char* field;
        const char* input;
        const char* written;
    };
    // The written form differs from the input where the input has a shorter or alternative
    // spelling. A colour of three parts gains an alpha of 1, the enum value 1 becomes "Uneasy", a
    // component id becomes the name of its object, and a binding gains its component's type. The
    // turn field is left to the rotation test, since its angles need not come back as the same
    // text.
    const Case cases[] = {
        {"count", "42", "42"},
        {"count", "-3", "-3"},
        {"speed", "2.5", "2.5"},
        {"speed", "4", "4"},
        {"armed", "true", "true"},
        {"label", "\"attic\"", "\"attic\""},
        {"label", "\"\"", "\"\""},
        {"small", "200", "200"},
        {"aim", "[-0.5, 3]", "[-0.5,3]"},
        {"offset", "[0.5, -1, 2]", "[0.5,-1,2]"},
        {"tint", "[0.5, 0.25, 1]", "[0.5,0.25,1,1]"},
        {"tint", "[0, 0, 0, 0.5]", "[0,0,0,0.5]"},
        {"mood", "\"Terrified\"", "\"Terrified\""},
        {"mood", "1", "\"Uneasy\""},
        {"plain", "2", "2"},
        {"numbers", "[4, 5, 6]", "[4,5,6]"},
        {"numbers", "[]", "[]"},
        {"inner", "{\"depth\": 3}", "{\"depth\":3,\"label\":\"in\"}"},
        {"other", "\"Beta\"", "\"Beta\""},
        {"other", "\"betaProbe\"", "\"Beta\""},
        {"other", "null", "null"},
        {"anchor", "\"Alpha\"", "\"Alpha\""},
        {"anchor", "\"betaProbe\"", "\"Beta\""},
        {"buddy", "\"betaProbe\"", "\"Beta\""},
        {"buddy", "\"Alpha\"", "\"Alpha\""},
        {"crowd", "[\"Alpha\", null, \"betaProbe\"]", "[\"Alpha\",null,\"Beta\"]"},
        {"things", "[\"Gamma\", \"Delta\"]", "[\"Gamma\",\"Delta\"]"},
        {"onPing", "[{\"target\": \"betaProbe\", \"operation\": \"Ping\"}]",
         "[{\"target\":\"Beta\",\"component\":\"SceneProbe\",\"operation\":\"Ping\"}]"},
        {"onValue", "[{\"target\": \"Alpha\", \"operation\": \"SetValue\", \"argument\": 5}]",
         "[{\"target\":\"Alpha\",\"component\":\"SceneProbe\",\"operation\":\"SetValue\",\"argument\":5}]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.input);
        const FieldInfo& f = ProbeField(c.field);
        std::vector<std::string> errors;
        ASSERT_TRUE(Read(reader, c.field, c.input, errors)) << (errors.empty() ? "" : errors.front());
        EXPECT_TRUE(errors.empty());
        DataValue written = f.write(reader);
        // The expected text is parsed and written again too, so spacing in the table cannot cause
        // a mismatch.
        EXPECT_EQ(written.ToText(), Json(c.written).ToText());

        // What goes into the second probe is the written text, not the table's input, so the codec
        // must accept its own output.
        ASSERT_TRUE(Read(echo, c.field, written.ToText(), errors)) << (errors.empty() ? "" : errors.front());
        EXPECT_EQ(f.write(echo).ToText(), written.ToText()) << "write then read is not a round trip";

        // With an empty remap, references in the copy go on pointing at the same targets, which is
        // why the text must match exactly.
        f.copy(copy, reader, CopyRemap{});
        EXPECT_EQ(f.write(copy).ToText(), written.ToText()) << "copy differs";
    }
}

TEST_F(ReflectionTest, ReadValuesLandInTheTypedFields) {
    std::vector<std::string> errors;
    ASSERT_TRUE(Read(reader, "buddy", "\"Alpha\"", errors));
    EXPECT_EQ(reader->buddy.Get(), alphaProbe) << "an object id names its first component of the type";
    ASSERT_TRUE(Read(reader, "buddy", "\"Delta\"", errors));
    EXPECT_EQ(reader->buddy.Get(), deltaProbe) << "skips components of other types";
    ASSERT_TRUE(Read(reader, "anchor", "\"betaProbe\"", errors));
    // The id names a probe, yet the field wants a transform, so the reference goes by way of the
    // probe's object to that object's transform. In the same way, a field that wants an object
    // takes the owner of the component named.
    EXPECT_EQ(reader->anchor.Get(), &beta->transform());
    ASSERT_TRUE(Read(reader, "other", "\"alphaProbe\"", errors));
    EXPECT_EQ(reader->other.Get(), alpha);
    ASSERT_TRUE(Read(reader, "crowd", "[\"betaProbe\", null]", errors));
    ASSERT_EQ(reader->crowd.size(), 2u);
    EXPECT_EQ(reader->crowd[0].Get(), betaProbe);
    EXPECT_EQ(reader->crowd[1].Get(), nullptr);
    ASSERT_TRUE(Read(reader, "mood", "\"Uneasy\"", errors));
    EXPECT_EQ(reader->mood, Mood::Uneasy);
    ASSERT_TRUE(Read(reader, "tint", "[0.5, 0.25, 1]", errors));
    EXPECT_EQ(reader->tint, (Color{0.5f, 0.25f, 1, 1})) << "three components mean an opaque colour";
    ASSERT_TRUE(Read(reader, "inner", "{\"label\": \"deep\"}", errors));
    EXPECT_EQ(reader->inner.label, "deep");
    EXPECT_EQ(reader->inner.depth, 1) << "a nested field not given keeps its default";
    EXPECT_TRUE(errors.empty());
}

TEST_F(ReflectionTest, RotationsAreEulerDegreesAndSurviveARoundTrip) {
    const FieldInfo& f = ProbeField("turn");
    const Vec3 angles[] = {{0, 90, 0}, {30, 45, 60}, {-20, 170, 5}, {0, 0, 0}};
    for (Vec3 e : angles) {
        const std::string text = DataValue(DataValue::Array{e.x, e.y, e.z}).ToText();
        SCOPED_TRACE(text);
        std::vector<std::string> errors;
        ASSERT_TRUE(Read(reader, "turn", text, errors));
        Quat expected = Quat::Euler(e);
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared: for unit quaternions it is 1 exactly when the rotations agree.
        EXPECT_NEAR(std::fabs(Dot(reader->turn, expected)), 1.0f, 1e-5f);
        // The round trip is judged by the rotation and not by the angles, because different Euler
        // triples can describe one rotation.
        ASSERT_TRUE(Read(echo, "turn", f.write(reader).ToText(), errors));
        EXPECT_NEAR(std::fabs(Dot(echo->turn, expected)), 1.0f, 1e-5f) << f.write(reader).ToText();
    }
    std::vector<std::string> errors;
    ASSERT_TRUE(Read(reader, "turn", "[0, 90, 0]", errors));
    // The loop above compares with Quat::Euler itself and so could not notice a wrong axis or sign
    // there. Turning a known direction does: a yaw in the opposite sense would give x = -1.
    Vec3 forward = reader->turn * Vec3::Forward();
    EXPECT_NEAR(forward.x, 1, 1e-5f) << "yaw 90 turns forward onto +X";
    EXPECT_NEAR(forward.z, 0, 1e-5f);
}

// A value of the wrong shape is refused with a message naming where, and leaves the field alone.
TEST_F(ReflectionTest, WrongValuesAreRefusedAndLeaveTheFieldAlone) {
    struct Case {
        const char* field;
        const char* input;
        const char* message;
    };
    // Several rows go wrong only after a good start, as in [1, "two", 3], where element 0 is
    // valid. They show that a list is not stored piece by piece, since the old content must
    // survive. Others sit outside a range: 3000000000 is above the largest 32-bit int, and mood
    // has three names, so 7 and -1 match none.
    const Case cases[] = {
        {"count", "1.5", "expected an integer, got 1.5"},
        {"count", "\"x\"", "expected an integer, got a string"},
        {"count", "true", "expected an integer, got a boolean"},
        {"count", "3000000000", "expected an integer"},
        {"speed", "\"fast\"", "expected a number, got a string"},
        {"armed", "1", "expected a boolean, got a number"},
        {"armed", "\"true\"", "expected a boolean, got a string"},
        {"label", "5", "expected a string, got a number"},
        {"small", "300", "out of range"},
        {"small", "-1", "out of range"},
        {"aim", "[1, 2, 3]", "expected [x, y], got [1,2,3]"},
        {"offset", "[1, 2]", "expected [x, y, z], got [1,2]"},
        {"offset", "[1, 2, \"3\"]", "expected [x, y, z]"},
        {"offset", "{\"x\": 1}", "expected [x, y, z]"},
        {"turn", "[0, 90]", "expected Euler angles [x, y, z]"},
        {"tint", "[1, 1]", "expected [r, g, b, a]"},
        {"tint", "[1, 1, 1, 1, 1]", "expected [r, g, b, a]"},
        {"mood", "\"Furious\"", "unknown value 'Furious'"},
        {"mood", "7", "expected one of Calm, Uneasy, Terrified, got 7"},
        {"mood", "-1", "expected one of Calm, Uneasy, Terrified, got -1"},
        {"mood", "1.5", "expected an integer"},
        {"plain", "\"Two\"", "expected an integer, got a string"},
        {"numbers", "5", "expected an array, got a number"},
        {"numbers", "[1, \"two\", 3]", "element 1: expected an integer, got a string"},
        {"inner", "[1]", "expected an object, got an array"},
        {"inner", "{\"nope\": 1}", "field 'nope': unknown field"},
        {"inner", "{\"depth\": \"deep\"}", "field 'depth': expected an integer"},
        {"other", "\"Ghost\"", "no object or component with id 'Ghost'"},
        {"other", "5", "expected a reference id"},
        {"anchor", "\"Ghost\"", "no object or component with id 'Ghost'"},
        {"buddy", "\"Gamma\"", "'Gamma' has no component of the field's type"},
        {"crowd", "[\"Alpha\", \"Ghost\"]", "element 1: no object or component with id 'Ghost'"},
        {"things", "[\"Alpha\", 3]", "element 1: expected a reference id"},
        {"onPing", "{}", "expected an array of bindings"},
        {"onPing", "[{\"operation\": \"Ping\"}]", "binding 0: a binding needs \"target\" and \"operation\""},
        {"onPing", "[{\"target\": \"Ghost\", \"operation\": \"Ping\"}]",
         "binding 0: no object or component with id 'Ghost'"},
        {"onPing", "[{\"target\": \"Beta\", \"operation\": \"Explode\"}]", "'Beta' has no operation 'Explode'"},
        {"onPing", "[{\"target\": \"Delta\", \"component\": \"SceneTracker\", \"operation\": \"Ping\"}]",
         "'Delta' has no operation 'Ping' on SceneTracker"},
        {"onPing", "[{\"target\": \"Beta\", \"operation\": \"Ping\", \"colour\": 1}]", "unknown key 'colour'"},
        {"onPing", "[{\"target\": \"Beta\", \"operation\": \"SetValue\"}]", "takes an integer; give an \"argument\""},
        {"onPing", "[{\"target\": \"Beta\", \"operation\": \"SetValue\", \"argument\": \"x\"}]",
         "binding 0: operation 'SetValue' takes an integer: expected an integer, got a string"},
        {"onPing", "[{\"target\": \"Beta\", \"operation\": \"Ping\", \"argument\": 3}]",
         "binding 0: operation 'Ping' takes no argument"},
        {"onValue", "[{\"target\": \"Beta\", \"operation\": \"SetValue\", \"argument\": 2.5}]",
         "operation 'SetValue' takes an integer: expected an integer, got 2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.input);
        const FieldInfo& f = ProbeField(c.field);
        // The field's text before the read serves as the snapshot. All rows use the same probe and
        // none may change it, so the order of the rows does not matter.
        std::string before = f.write(reader).ToText();
        std::vector<std::string> errors;
        EXPECT_FALSE(Read(reader, c.field, c.input, errors));
        // Taking the front of an empty list would be undefined, so a refusal without a message is
        // recorded and the loop moves on to the next row.
        if (errors.empty()) {
            ADD_FAILURE() << "refused without a message";
            continue;
        }
        EXPECT_THAT(errors.front(), HasSubstr(c.message));
        // This prefix comes from the file name and the two scopes set up in Read, not from the
        // codec.
        EXPECT_THAT(errors.front(), HasSubstr("test.json: object 'Reader', field '" + std::string(c.field) + "'"));
        EXPECT_EQ(f.write(reader).ToText(), before) << "a refused value changed the field";
    }
}

TEST_F(ReflectionTest, InheritedFieldsAndOperationsReachTheBasePartOfTheObject) {
    Siren* siren = world.CreateObject("Siren").AddComponent<Siren>();
    const TypeInfo& info = *TypeRegistry::Instance().Find("SceneSiren");
    // Field and operation functions take an untyped pointer, so it has to be the one this TypeInfo
    // makes from the component. The functions then find inherited members from there.
    void* self = info.fromComponent(siren);
    std::vector<std::string> errors;
    // No resolver is given, which is enough for values that hold no references.
    ReadContext ctx(errors);
    ASSERT_TRUE(info.FindField("volume")->read(self, DataValue(0.25), ctx));
    ASSERT_TRUE(info.FindField("tone")->read(self, DataValue("howl"), ctx));
    EXPECT_EQ(siren->volume, 0.25f);
    EXPECT_EQ(siren->tone, "howl");
    EXPECT_EQ(info.FindField("volume")->write(self).ToText(), "0.25");

    std::string error;
    DataValue loud(0.75);
    // The argument goes in by pointer, and a null pointer, as for Mute below, means that there is
    // none.
    ASSERT_TRUE(info.FindOperation("SetVolume")->call(self, &loud, error)) << error;
    EXPECT_EQ(siren->volume, 0.75f);
    ASSERT_TRUE(info.FindOperation("Mute")->call(self, nullptr, error)) << error;
    EXPECT_EQ(siren->volume, 0.0f);

    Siren* other = world.CreateObject("Other").AddComponent<Siren>();
    // Copies after Mute has run, so the second siren must end at volume 0 and not at the 0.75 set
    // before it.
    for (const FieldInfo& f : info.fields) f.copy(info.fromComponent(other), self, CopyRemap{});
    EXPECT_EQ(other->volume, 0.0f);
    EXPECT_EQ(other->tone, "howl");
}

TEST_F(ReflectionTest, CopyRemapsReferencesIntoTheCopiedTreeAndKeepsOthers) {
    std::vector<std::string> errors;
    // The references cover each kind of field: object, transform, component, lists of both, and an
    // event binding. Delta and Gamma are included as targets that the remap below does not know.
    ASSERT_TRUE(Read(reader, "other", "\"Alpha\"", errors));
    ASSERT_TRUE(Read(reader, "anchor", "\"Alpha\"", errors));
    ASSERT_TRUE(Read(reader, "buddy", "\"alphaProbe\"", errors));
    ASSERT_TRUE(Read(reader, "crowd", "[\"alphaProbe\", \"Delta\"]", errors));
    ASSERT_TRUE(Read(reader, "things", "[\"Alpha\", \"Gamma\"]", errors));
    ASSERT_TRUE(Read(reader, "onPing", "[{\"target\": \"alphaProbe\", \"operation\": \"Ping\"}]", errors));

    // As if Alpha and its probe were copied to Beta and its probe.
    CopyRemap remap;
    // Objects and components are mapped separately. No pair is added for the transforms, yet
    // anchor must still move from Alpha's transform to Beta's, so that one has to follow from the
    // object pair.
    remap.Add(alpha, beta);
    remap.Add(alphaProbe, betaProbe);
    for (const FieldInfo& f : ProbeInfo().fields) f.copy(copy, reader, remap);

    EXPECT_EQ(copy->other.Get(), beta);
    EXPECT_EQ(copy->anchor.Get(), &beta->transform());
    EXPECT_EQ(copy->buddy.Get(), betaProbe);
    ASSERT_EQ(copy->crowd.size(), 2u);
    EXPECT_EQ(copy->crowd[0].Get(), betaProbe);
    EXPECT_EQ(copy->crowd[1].Get(), deltaProbe) << "a reference outside the copied tree is kept";
    ASSERT_EQ(copy->things.size(), 2u);
    EXPECT_EQ(copy->things[0].Get(), beta);
    EXPECT_EQ(copy->things[1].Get(), gamma);
    ASSERT_EQ(copy->onPing.bindings.size(), 1u);
    // The binding's target can be observed only through its effect, so the copy is raised once and
    // the two ping counts show which probe was called.
    copy->onPing.Invoke();
    EXPECT_EQ(betaProbe->pings, 1) << "the copied binding calls the copy";
    EXPECT_EQ(alphaProbe->pings, 0);
}

TEST_F(ReflectionTest, OperationsAreCalledByNameWithAndWithoutAnArgument) {
    struct Case {
        const char* operation;
        const char* argument; // nullptr: none
        bool ok;
        const char* error;
    };
    // The rows run in order on one probe. The two good SetValue calls leave -12, and the failing
    // rows after them must not change it, which the totals after the loop confirm.
    const Case cases[] = {
        {"Ping", nullptr, true, ""},
        {"SetValue", "5", true, ""},
        {"SetValue", "-12", true, ""},
        {"SetLabel", "\"hi\"", true, ""},
        {"SetValue", nullptr, false, "operation 'SetValue' takes an integer"},
        {"SetValue", "\"x\"", false, "expected an integer, got a string"},
        {"SetValue", "2.5", false, "expected an integer, got 2.5"},
        {"SetLabel", "3", false, "expected a string, got a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + "(" + (c.argument ? c.argument : "") + ")");
        const OperationInfo* op = ProbeInfo().FindOperation(c.operation);
        ASSERT_NE(op, nullptr);
        const int valueBefore = alphaProbe->lastValue;
        const std::string labelBefore = alphaProbe->lastLabel;
        std::string error;
        DataValue arg = c.argument ? Json(c.argument) : DataValue();
        // Whether an argument is given is told by the pointer and not by the value: a row without
        // one passes null, and the empty DataValue made above is never used.
        EXPECT_EQ(op->call(ProbeInfo().fromComponent(alphaProbe), c.argument ? &arg : nullptr, error), c.ok);
        if (c.ok) {
            EXPECT_TRUE(error.empty()) << error;
        } else {
            EXPECT_THAT(error, HasSubstr(c.error));
            EXPECT_EQ(alphaProbe->lastValue, valueBefore) << "a failed call ran the operation";
            EXPECT_EQ(alphaProbe->lastLabel, labelBefore) << "a failed call ran the operation";
        }
    }
    // Exactly one row calls Ping, so a higher count would mean that a call ran twice.
    EXPECT_EQ(alphaProbe->pings, 1);
    EXPECT_EQ(alphaProbe->lastValue, -12);
    EXPECT_EQ(alphaProbe->lastLabel, "hi");
}

TEST_F(ReflectionTest, EventBindingsCallOperationsAndOutliveRunTimeListeners) {
    std::vector<std::string> errors;
    // The three bindings name their target in three ways: by component id, by object and component
    // type, and by object alone. Delta's first component is the tracker, which has no Ping, so the
    // last one must go on to the probe.
    ASSERT_TRUE(
        Read(reader, "onPing",
             "[{\"target\": \"betaProbe\", \"operation\": \"Ping\"},"
             " {\"target\": \"Beta\", \"component\": \"SceneProbe\", \"operation\": \"SetValue\", \"argument\": 9},"
             " {\"target\": \"Delta\", \"operation\": \"Ping\"}]",
             errors))
        << (errors.empty() ? "" : errors.front());
    int heard = 0;
    int id = reader->onPing.AddListener([&] { ++heard; });
    // The two listeners add 1 and 10, so the sum tells which of them ran: 11 for both, and then 21
    // once the first is removed and only the second adds its 10.
    reader->onPing.AddListener([&] { heard += 10; });
    EXPECT_EQ(reader->onPing.ListenerCount(), 2u);

    reader->onPing.Invoke();
    EXPECT_EQ(betaProbe->pings, 1);
    EXPECT_EQ(betaProbe->lastValue, 9) << "the static argument is passed";
    EXPECT_EQ(deltaProbe->pings, 1) << "an object target takes its first component offering the operation";
    EXPECT_EQ(heard, 11);

    reader->onPing.RemoveListener(id);
    reader->onPing.Invoke();
    EXPECT_EQ(heard, 21);

    reader->onPing.RemoveAllListeners();
    EXPECT_EQ(reader->onPing.ListenerCount(), 0u);
    EXPECT_EQ(reader->onPing.bindings.size(), 3u) << "file bindings are not listeners";
    reader->onPing.Invoke();
    EXPECT_EQ(heard, 21);
    // The event has been raised three times, and the binding ran in each, whatever listeners were
    // there at the time.
    EXPECT_EQ(betaProbe->pings, 3) << "the file bindings still run";
}

TEST_F(ReflectionTest, ValueEventsPassTheirValueUnlessTheBindingGivesOne) {
    std::vector<std::string> errors;
    // Here SetValue may be bound without an argument, because the event brings a value of its own;
    // on onPing, which has none, the same binding is refused when read.
    ASSERT_TRUE(Read(reader, "onValue",
                     "[{\"target\": \"betaProbe\", \"operation\": \"SetValue\"},"
                     " {\"target\": \"alphaProbe\", \"operation\": \"SetValue\", \"argument\": 4},"
                     " {\"target\": \"Delta\", \"operation\": \"Ping\"}]",
                     errors))
        << (errors.empty() ? "" : errors.front());
    std::vector<int> heard;
    reader->onValue.AddListener([&](const int& v) { heard.push_back(v); });
    reader->onValue.Invoke(12);
    EXPECT_EQ(betaProbe->lastValue, 12) << "no argument: the event's value";
    EXPECT_EQ(alphaProbe->lastValue, 4) << "a static argument wins over the value";
    EXPECT_EQ(deltaProbe->pings, 1) << "an operation without an argument ignores the value";
    // The listener gets the event's own 12, even though one of the bindings passes 4 to its
    // operation.
    EXPECT_EQ(heard, std::vector<int>{12});
}

TEST_F(ReflectionTest, ABindingWhoseTargetIsGoneIsSkippedQuietly) {
    std::vector<std::string> errors;
    ASSERT_TRUE(Read(
        reader, "onPing",
        "[{\"target\": \"betaProbe\", \"operation\": \"Ping\"}, {\"target\": \"alphaProbe\", \"operation\": \"Ping\"}]",
        errors));
    // A frame is stepped between the destruction and the event, so that the target is gone by the
    // time its binding is reached.
    world.Destroy(beta);
    world.Step(0.016);
    // Capturing starts after the step, so anything counted below was logged while the event was
    // raised.
    LogCapture log(world.log());
    reader->onPing.Invoke();
    EXPECT_EQ(alphaProbe->pings, 1) << "the live binding still runs";
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0) << AllLines(log);
}

TEST_F(ReflectionTest, ABindingThatFailsAtRunTimeLogsAWarning) {
    // A value event whose value does not suit the operation can only fail when raised.
    EventOf<std::string> named;
    std::vector<std::string> errors;
    ReadContext ctx(errors, &resolver);
    // The codec is called directly because the event is a local variable and not a field of the
    // probe. The read succeeds: the binding gives no argument, so nothing can be checked until a
    // value arrives.
    ASSERT_TRUE(FieldCodec<EventOf<std::string>>::Read(
        Json("[{\"target\": \"betaProbe\", \"operation\": \"SetValue\"}]"), named, ctx));
    LogCapture log(world.log());
    // The string "seven" cannot become the integer SetValue takes, so the call is dropped with a
    // warning and lastValue keeps its starting 0.
    named.Invoke("seven");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Event binding 'SetValue' on 'Beta' failed")) << AllLines(log);
    EXPECT_EQ(betaProbe->lastValue, 0);
}

TEST_F(ReflectionTest, ReferencesNeedAResolver) {
    std::vector<std::string> errors;
    // Built without a resolver, unlike the context in the fixture's Read, so an id has nothing to
    // be looked up in.
    ReadContext ctx(errors);
    Ref<GameObject> ref;
    EXPECT_FALSE(FieldCodec<Ref<GameObject>>::Read(DataValue("Alpha"), ref, ctx));
    // Exactly one message is expected for the refused reference. The null that follows is
    // accepted, because it names nothing that would have to be found.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors.front(), HasSubstr("references cannot be given here"));
    EXPECT_TRUE(FieldCodec<Ref<GameObject>>::Read(DataValue(), ref, ctx)) << "null needs no resolver";
}

} // namespace
} // namespace engine::scenetest
