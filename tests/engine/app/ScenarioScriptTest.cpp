/*
 * Checks the scenario language in three stages: parsing text into steps, reading the values and
 * keys used in it, and running the steps against a headless world. Parsing checks commands and
 * component members and reports faults by file and line; objects are looked up when a step runs.
 * The parse tests therefore need registered types but no objects, while the run tests share a
 * fixture with a small object tree, a driver and a captured output stream. Most run tests compare
 * the returned outcome, the printed lines and the state of the two test components.
 */
#include "engine/app/ScenarioScript.h"

#include "engine/app/HeadlessDriver.h"
#include "engine/core/PointerTarget.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/services/Application.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

// A component with a field of each common kind and operations with and without an argument.
class ScriptTestTarget : public Component {
public:
    int count = 0;
    float level = 0.5f;
    std::string word = "idle";
    Vec3 spot;
    // Starts as [1, 2] because the scripts compare against just that value, once expecting it to
    // be accepted and once expecting != to fail.
    std::vector<float> list{1, 2};
    int updates = 0;

    // The order of these calls matters: error messages list fields and operations in registration
    // order, and the tests look for "fields: count, level" and "operations: Bump, AddTo".
    static void Reflect(TypeBuilder<ScriptTestTarget>& t) {
        t.Field("count", &ScriptTestTarget::count)
            .Field("level", &ScriptTestTarget::level)
            .Field("word", &ScriptTestTarget::word)
            .Field("spot", &ScriptTestTarget::spot)
            .Field("list", &ScriptTestTarget::list)
            .Field("updates", &ScriptTestTarget::updates)
            .Operation("Bump", &ScriptTestTarget::Bump)
            .Operation("AddTo", &ScriptTestTarget::AddTo)
            .Operation("QuitGame", &ScriptTestTarget::QuitGame)
            .Operation("Complain", &ScriptTestTarget::Complain);
    }
    void Bump() { ++count; }
    void AddTo(int n) { count += n; }
    // Lets a script make the game itself ask to quit, which the outcome reports differently from
    // the script's own quit command.
    void QuitGame() { world().application().Quit(); }
    // Puts one real error in the log, for the log checks and for the timeline output.
    void Complain() { world().log().Error("target complains"); }

protected:
    // Runs once per frame while the component is enabled, so the counter shows how many frames the
    // game really updated.
    void Update() override { ++updates; }
};

// Records the pointer events it gets, in order.
class ScriptTestButton : public Component, public PointerTarget {
public:
    std::string events;
    static void Reflect(TypeBuilder<ScriptTestButton>& t) { t.Field("events", &ScriptTestButton::events); }
    void OnPointerDown() override { events += "down "; }
    void OnPointerUp() override { events += "up "; }
    // Has no trailing blank, so two clicks in a row read "down up clickdown up click".
    void OnPointerClick() override { events += "click"; }
};

// Runs for each test of both fixtures in the same process, so registering a name again has to be
// accepted.
void RegisterTestTypes() {
    TypeRegistry::Instance().Register<ScriptTestTarget>("ScriptTestTarget");
    TypeRegistry::Instance().Register<ScriptTestButton>("ScriptTestButton");
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// ---- parsing ------------------------------------------------------------------------------------

class ScenarioParseTest : public ::testing::Test {
protected:
    // The parser checks names such as ScriptTestTarget.Bump against the registry, so the types
    // must be there before a line is parsed.
    void SetUp() override { RegisterTestTypes(); }
};

TEST_F(ScenarioParseTest, SkipsCommentsAndBlankLinesAndKeepsLineNumbers) {
    ScenarioParseResult r = ScenarioScript::Parse("# heading\n\n  wait 1\n   # indented comment\n\t\nquit\r\n",
                                                  "a.scenario");
    ASSERT_TRUE(r.script) << Joined(r.errors);
    ASSERT_EQ(r.script->steps().size(), 2u);
    EXPECT_EQ(r.script->steps()[0].line.number, 3);
    EXPECT_EQ(r.script->steps()[0].line.verb, "wait");
    EXPECT_EQ(r.script->steps()[0].line.text, "wait 1");
    EXPECT_EQ(r.script->steps()[1].line.number, 6);
    EXPECT_EQ(r.script->steps()[1].line.Where(), "a.scenario:6");
}

TEST_F(ScenarioParseTest, AcceptsEveryCommandForm) {
    // No object named Door or Canvas exists in this test. The lines pass because a path is not
    // resolved until its step runs, while the component and field names are checked here.
    const char* lines[] = {
        "load Kitchen",
        "load \"Upper Floor\"",
        "wait 1.5",
        "wait 0",
        "wait 2s",
        "wait 3 seconds",
        "wait 30 frames",
        "wait 1 frame",
        "wait 30f",
        "hold axis Horizontal 1 for 2",
        "hold axis Vertical -0.5 for 10 frames",
        "hold axis \"Mouse X\" 3 for 4f",
        "hold key Space for 0.5",
        "hold key leftshift for 5f",
        "hold key 304 for 1",
        "hold key LeftShift and axis Vertical 1 for 0.5",
        "tap key Space",
        "tap key 32",
        "click Canvas/Play",
        "press \"Main Menu/Play Button\"",
        "call Door ScriptTestTarget.Bump",
        "call Door ScriptTestTarget.AddTo 3",
        "call Door GameObject.SetActive false",
        "print Door ScriptTestTarget.word",
        "print Door Transform.position",
        "set Door ScriptTestTarget.spot [1, 2, 3]",
        "set Door GameObject.tag Enemy",
        "expect Door ScriptTestTarget.count == 3",
        "expect Door ScriptTestTarget.count != 3",
        "expect Door ScriptTestTarget.level <= 0.5",
        "expect Door ScriptTestTarget.list == [1, 2]",
        "expect Door ScriptTestTarget.word == two words",
        "expect Door GameObject.activeInHierarchy == true",
        "expect Door Transform.rotation == [0, 90, 0]",
        "timescale 0.5",
        "timescale 0",
        "expect-log Door opened",
        "expect-log \"  padded  \"",
        "expect-no-errors",
        "quit",
    };
    // Each line is parsed as a script of its own, so a failure names the exact form that was
    // refused.
    for (const char* line : lines) {
        ScenarioParseResult r = ScenarioScript::Parse(line, "ok.scenario");
        ASSERT_TRUE(r.script) << line << "\n" << Joined(r.errors);
        EXPECT_EQ(r.script->steps().size(), 1u) << line;
    }
}

TEST_F(ScenarioParseTest, RefusesMalformedLinesNamingFileAndLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The messages are fragments of the full error. Several rows show where a limit lies: command
    // names are case-sensitive, a frame count must be whole, an operation's argument must be
    // present or absent as declared, and ordering comparisons need numbers.
    const Case cases[] = {
        {"jump 3", "unknown command 'jump'"},
        {"Wait 1", "unknown command 'Wait'"},
        {"load", "load takes 1 argument, got 0"},
        {"load A B", "load takes 1 argument, got 2"},
        {"wait", "expected a duration"},
        {"wait soon", "seconds must be a number >= 0, got 'soon'"},
        {"wait -1", "seconds must be a number >= 0"},
        {"wait 1.5 frames", "frames must be a whole number"},
        {"wait 3 hours", "expected a duration"},
        {"wait 1 2 3", "expected a duration"},
        {"hold", "expected: hold axis NAME VALUE for DURATION, or hold key KEY for DURATION"},
        {"hold axis Horizontal 1", "expected: hold axis NAME VALUE for DURATION"},
        {"hold axis Horizontal full for 1", "axis value must be a number, got 'full'"},
        {"hold axis Horizontal 1 during 1", "expected: hold axis NAME VALUE for DURATION"},
        {"hold key Banana for 1", "unknown key 'Banana'"},
        {"hold key Space for ever", "seconds must be a number >= 0, got 'ever'"},
        {"hold key Space and for 1", "expected: hold axis NAME VALUE for DURATION, or hold key KEY for DURATION"},
        {"hold key Space and axis Vertical 1", "expected: hold axis NAME VALUE for DURATION"},
        {"tap Space", "expected: tap key KEY"},
        {"tap key 0", "unknown key '0'"},
        {"tap key 5000", "unknown key '5000'"},
        {"click", "click takes 1 argument"},
        {"click \"Canvas/Play", "a double quote is not closed"},
        {"call Door", "expected: call PATH COMPONENT.OPERATION"},
        {"call Door Bump", "expected COMPONENT.NAME, got 'Bump'"},
        {"call Door .Bump", "expected COMPONENT.NAME"},
        {"call Door NoSuchType.Bump", "no component type 'NoSuchType' is registered"},
        {"call Door ScriptTestTarget.Explode", "ScriptTestTarget has no operation 'Explode' (operations: Bump, AddTo"},
        {"call Door ScriptTestTarget.Bump 3", "ScriptTestTarget.Bump takes no argument"},
        {"call Door ScriptTestTarget.AddTo", "ScriptTestTarget.AddTo takes an integer"},
        {"call Door ScriptTestTarget.AddTo [1,", "is not valid JSON"},
        {"print Door ScriptTestTarget", "expected COMPONENT.NAME"},
        {"print Door ScriptTestTarget.colour", "ScriptTestTarget has no field 'colour' (fields: count, level"},
        {"print Door Transform.size", "Transform has no field 'size'"},
        {"set Door ScriptTestTarget.count", "expected: set PATH COMPONENT.FIELD VALUE"},
        {"expect Door ScriptTestTarget.count 3", "expected: expect PATH COMPONENT.FIELD == VALUE"},
        {"expect Door ScriptTestTarget.count = 3", "expected a comparison (==, !=, <, <=, >, >=), got '='"},
        {"expect Door ScriptTestTarget.word < abc", "< compares numbers or arrays of numbers; 'abc' is neither"},
        {"expect Door ScriptTestTarget.word < [1, \"a\"]", "< compares numbers or arrays of numbers"},
        {"expect Door GameObject.colour == red", "GameObject has no field 'colour'"},
        {"timescale", "timescale takes 1 argument"},
        {"timescale -1", "time scale must be a number >= 0"},
        {"timescale fast", "time scale must be a number >= 0"},
        {"expect-log", "expected: expect-log TEXT"},
        {"expect-no-errors now", "expect-no-errors takes 0 arguments"},
        {"quit now", "quit takes 0 arguments"},
    };
    for (const Case& c : cases) {
        // The comment line in front pushes the bad line to number 2, which shows that the reported
        // number is counted in the file and not among the steps.
        ScenarioParseResult r = ScenarioScript::Parse(std::string("# first\n") + c.line, "bad.scenario");
        EXPECT_FALSE(r.script) << c.line;
        // One bad line gives one error; a second complaint about the same line would be noise.
        ASSERT_EQ(r.errors.size(), 1u) << c.line;
        EXPECT_TRUE(r.errors[0].starts_with("bad.scenario:2: ")) << r.errors[0];
        EXPECT_NE(r.errors[0].find(c.message), std::string::npos) << "line: " << c.line << "\ngot: " << r.errors[0];
    }
}

TEST_F(ScenarioParseTest, ReportsEveryMalformedLineAndKeepsNoScript) {
    ScenarioParseResult r = ScenarioScript::Parse("wait 1\njump\nwait 2\nload\nquit\n", "s.scenario");
    EXPECT_FALSE(r.script);
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_TRUE(r.errors[0].starts_with("s.scenario:2: unknown command 'jump'")) << r.errors[0];
    EXPECT_TRUE(r.errors[1].starts_with("s.scenario:4: load takes 1 argument")) << r.errors[1];
    // The usage of the misused command is shown.
    EXPECT_NE(r.errors[1].find("(usage: load SCENE)"), std::string::npos) << r.errors[1];
}

TEST_F(ScenarioParseTest, QuotedWordsKeepBlanksAndTheRestStaysRaw) {
    ScenarioParseResult r = ScenarioScript::Parse(
        "expect \"Main Camera/Lens \\\"A\\\"\" GameObject.name == \"Main Camera\"", "q.scenario");
    ASSERT_TRUE(r.script) << Joined(r.errors);
    const ScenarioLine& line = r.script->steps()[0].line;
    // The verb is not among the words: they are the path, the field, the operator and the value,
    // with quotes removed and escaped quotes resolved.
    ASSERT_EQ(line.words.size(), 4u);
    EXPECT_EQ(line.words[0], "Main Camera/Lens \"A\"");
    EXPECT_EQ(line.words[1], "GameObject.name");
    EXPECT_EQ(line.words[3], "Main Camera");
    // RestAfter(n) returns the raw text behind the first n words, so the quotes are still there
    // for the value parser to read.
    EXPECT_EQ(line.RestAfter(3), "\"Main Camera\"");
    // With no words skipped, the rest begins right after "expect ", which is seven characters.
    EXPECT_EQ(line.RestAfter(0), line.text.substr(7));
    // Asking beyond the last word gives an empty text instead of failing.
    EXPECT_EQ(line.RestAfter(9), "");
}

TEST_F(ScenarioParseTest, OtherLayersCanAddCommands) {
    // Adding to this set leaves the default one alone: the first Parse below passes no set and
    // still refuses the new verb.
    ScenarioCommandSet commands = ScenarioCommandSet::Standard();
    int ran = 0;
    commands.Add("screenshot", "screenshot FILE",
                 [&ran](const ScenarioLine& line, std::string& error) -> std::optional<ScenarioCommandSet::Action> {
                     if (line.words.size() != 1) {
                         error = "needs a file";
                         return std::nullopt;
                     }
                     return ScenarioCommandSet::Action([&ran](ScenarioContext&) {
                         ++ran;
                         return ScenarioFlow::Continue;
                     });
                 });
    EXPECT_FALSE(ScenarioScript::Parse("screenshot a.png", "s.scenario").script) << "not in the standard set";
    ScenarioParseResult bad = ScenarioScript::Parse("screenshot", "s.scenario", commands);
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_EQ(bad.errors[0], "s.scenario:1: needs a file (usage: screenshot FILE)");
    ScenarioParseResult good = ScenarioScript::Parse("screenshot a.png\nscreenshot b.png", "s.scenario", commands);
    ASSERT_TRUE(good.script);
    HeadlessDriver driver{WorldOptions{}};
    EXPECT_TRUE(good.script->Run(driver).ok());
    // Two steps give exactly 2, so parsing the lines did not run their actions.
    EXPECT_EQ(ran, 2);
}

// ---- values and keys ----------------------------------------------------------------------------

TEST(ScenarioValueTest, ParsesJsonOrBareWords) {
    struct Case {
        const char* text;
        DataValue expected;
    };
    // Text that is not JSON is taken as a trimmed string. Case counts, so "true" is a bool but
    // "True" is a word.
    const Case cases[] = {
        {"3", DataValue(3)},
        {"-2.5", DataValue(-2.5)},
        {"true", DataValue(true)},
        {"null", DataValue()},
        {"[1, 2, 3]", DataValue(DataValue::Array{1, 2, 3})},
        {"\"two words\"", DataValue("two words")},
        {"Enemy", DataValue("Enemy")},
        {"two words", DataValue("two words")},
        {"  padded  ", DataValue("padded")},
        {"True", DataValue("True")},
    };
    for (const Case& c : cases) {
        DataValue v;
        std::string error;
        ASSERT_TRUE(ParseScenarioValue(c.text, v, error)) << c.text << ": " << error;
        EXPECT_EQ(v, c.expected) << c.text;
    }
    // Text that begins like JSON, with a bracket, quote, digit or minus sign, is refused when it
    // does not parse, rather than kept as a word. Otherwise a typing mistake such as "1.2.3" would
    // quietly become a string. Blank text is refused too.
    for (const char* bad : {"", "   ", "[1, 2", "{\"a\":", "\"open", "1.2.3", "-x"}) {
        DataValue v;
        std::string error;
        EXPECT_FALSE(ParseScenarioValue(bad, v, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(ScenarioValueTest, MatchesNumbersWithinToleranceAndContainersElementWise) {
    auto arr = [](std::initializer_list<DataValue> items) { return DataValue(DataValue::Array(items)); };
    struct Case {
        DataValue actual;
        DataValue expected;
        bool match;
    };
    // Near 1 a difference of 0.00005 passes and 0.001 fails. At 100000 the allowance grows with
    // the value: 5 off passes and 20 off fails. Arrays need equal length, objects need the same
    // keys in whatever order, and values of different types do not match, so 1 equals neither "1"
    // nor true.
    const Case cases[] = {
        {1.0, 1.0, true},
        {1.0, 1.00005, true},
        {1.0, 1.001, false},
        {0.0, -0.00009, true},
        {100000.0, 100005.0, true}, // relative for large values
        {100000.0, 100020.0, false},
        {arr({1, 2, 3}), arr({1, 2, 3.00001}), true},
        {arr({1, 2, 3}), arr({1, 2}), false},
        {arr({1, 2, 3}), arr({1, 2, 4}), false},
        {arr({arr({1}), "a"}), arr({arr({1.00001}), "a"}), true},
        {"a", "a", true},
        {"a", "A", false},
        {1.0, "1", false},
        {true, true, true},
        {true, 1, false},
        {DataValue(), DataValue(), true},
        {DataValue::MakeObject({{"x", 1}, {"y", 2}}), DataValue::MakeObject({{"y", 2.00001}, {"x", 1}}), true},
        {DataValue::MakeObject({{"x", 1}, {"y", 2}}), DataValue::MakeObject({{"x", 1}}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScenarioValuesMatch(c.actual, c.expected), c.match)
            << c.actual.ToText() << " vs " << c.expected.ToText();
}

TEST(ScenarioKeyTest, ReadsKeyNamesInAnyCaseAndNumbers) {
    struct Case {
        const char* text;
        std::optional<int> code;
    };
    // Numbers from 1 to 1023 are accepted as they stand. 0 is refused, and so is the name None,
    // because a script cannot press no key. Return and Enter give the same code.
    const Case cases[] = {
        {"Space", 32},
        {"space", 32},
        {"LeftShift", 304},
        {"LEFTCONTROL", 306},
        {"a", 97},
        {"Z", 122},
        {"Alpha0", 48},
        {"Alpha9", 57},
        {"F1", 282},
        {"F12", 293},
        {"Mouse1", 324},
        {"Escape", 27},
        {"Return", 13},
        {"Enter", 13},
        {"UpArrow", 273},
        {"32", 32},
        {"1023", 1023},
        {"0", std::nullopt},
        {"1024", std::nullopt},
        {"-5", std::nullopt},
        {"None", std::nullopt},
        {"Banana", std::nullopt},
        {"", std::nullopt},
        {"F13", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseScenarioKey(c.text), c.code) << c.text;
}

// ---- running ------------------------------------------------------------------------------------

class ScenarioRunTest : public ::testing::Test {
protected:
    // Builds the tree that the scripts address by path. The members below are already initialised
    // when this body runs, so world can be used here. Door is created before Canvas because an
    // error message lists the roots in that order.
    ScenarioRunTest() {
        RegisterTestTypes();
        GameObject& door = world.CreateObject("Door");
        door.transform().SetPosition({1, 2, 3});
        target = door.AddComponent<ScriptTestTarget>();
        GameObject& canvas = world.CreateObject("Canvas");
        GameObject& play = world.CreateObject("Play Button", &canvas);
        button = play.AddComponent<ScriptTestButton>();
        // Has no component on purpose, for the case of clicking something that takes no clicks.
        world.CreateObject("Label", &canvas);
        GameObject& hidden = world.CreateObject("Hidden", &canvas);
        hiddenButton = hidden.AddComponent<ScriptTestButton>();
        // Leaves an object that is found by its path but is inactive, to test clicking it and
        // switching it on from a script.
        hidden.SetActive(false);
    }

    ScenarioOutcome Run(std::string_view text) {
        ScenarioParseResult r = ScenarioScript::Parse(text, "run.scenario");
        EXPECT_TRUE(r.script) << Joined(r.errors);
        // A function that returns a value cannot use ASSERT, so a script that does not parse
        // yields an outcome with one failure that counts as stopped, and the calling test fails on
        // it.
        if (!r.script) return ScenarioOutcome{0, 1, true, false, false};
        return r.script->Run(driver);
    }
    bool Printed(std::string_view text) const { return out.str().find(text) != std::string::npos; }

    // Declared before the driver, which is given its address and must be destroyed first.
    std::ostringstream out;
    // A fixed step of 1/60 s makes frame counts and times predictable: one second is 60 frames.
    HeadlessDriver driver{WorldOptions{}, HeadlessDriverOptions{1.0 / 60.0, &out, true}};
    // Refers into the driver, so it has to be declared after it.
    World& world = driver.world();
    ScriptTestTarget* target = nullptr;
    ScriptTestButton* button = nullptr;
    ScriptTestButton* hiddenButton = nullptr;
};

TEST_F(ScenarioRunTest, WaitsRunTheRightNumberOfFrames) {
    struct Case {
        const char* line;
        int64_t frames;
    };
    // Seconds become frames at 60 per second: 0.5 s is 30. Part of a frame runs as a whole one
    // here, as 0.01 s is 0.6 of a frame and runs 1, and 0.51 s is 30.6 and runs 31. A wait of 0
    // runs none.
    const Case cases[] = {
        {"wait 0.5", 30}, {"wait 1s", 60},  {"wait 30 frames", 30}, {"wait 7f", 7},
        {"wait 0", 0},    {"wait 0.01", 1}, {"wait 1 frame", 1},    {"wait 0.51", 31},
    };
    for (const Case& c : cases) {
        // The cases share one world, so each is measured as a difference.
        int64_t before = world.frameCount();
        EXPECT_TRUE(Run(c.line).ok()) << c.line;
        EXPECT_EQ(world.frameCount() - before, c.frames) << c.line;
    }
    // The component was updated exactly once for each of the 160 frames waited, which ties the
    // frame counter to real game updates.
    EXPECT_EQ(target->updates, 30 + 60 + 30 + 7 + 0 + 1 + 1 + 31);
}

TEST_F(ScenarioRunTest, CountsChecksAndGoesOnAfterAFailedOne) {
    ScenarioOutcome o = Run("expect Door ScriptTestTarget.count == 0\n"
                            "expect Door ScriptTestTarget.count == 5\n"
                            "call Door ScriptTestTarget.AddTo 5\n"
                            "expect Door ScriptTestTarget.count == 5\n"
                            "expect Door ScriptTestTarget.count > 4\n"
                            "expect Door ScriptTestTarget.count < 5\n"
                            "expect Door ScriptTestTarget.level == 0.50001\n"
                            "expect Door ScriptTestTarget.list != [1, 2]\n");
    EXPECT_EQ(o.passed, 4);
    EXPECT_EQ(o.failed, 3);
    // A failed check sets the exit code but does not stop the script; stopping is kept for
    // commands that cannot run.
    EXPECT_FALSE(o.stopped);
    EXPECT_EQ(o.ExitCode(), 1);
    EXPECT_TRUE(Printed("scenario: FAIL  run.scenario:2: expect Door ScriptTestTarget.count == 5: got 0"));
    EXPECT_TRUE(Printed("scenario: FAIL  run.scenario:6: expect Door ScriptTestTarget.count < 5: got 5"));
    // The summary stands alone on its line, for tools that read it.
    EXPECT_TRUE(Printed("\nscenario: 4 passed, 3 failed\n")) << out.str();
}

TEST_F(ScenarioRunTest, AnOrderingOfArraysHoldsOnlyWhenEveryElementHoldsIt) {
    // The position is [1, 2, 3]. The first line holds for all three elements and the second holds
    // by equality. The third fails on its middle element, where 2 is not greater than 2, and the
    // fourth compares three elements with two.
    ScenarioOutcome o = Run("expect Door Transform.position > [0, 1, 2]\n"
                            "expect Door Transform.position <= [1, 2, 3]\n"
                            "expect Door Transform.position > [0, 2, 2]\n"
                            "expect Door Transform.position < [9, 9]\n");
    EXPECT_EQ(o.passed, 2);
    EXPECT_EQ(o.failed, 2) << "one element equal; lengths differ";
}

TEST_F(ScenarioRunTest, ReadsAndWritesBuiltInAndReflectedFields) {
    ScenarioOutcome o = Run("expect Door Transform.position == [1, 2, 3]\n"
                            "set Door Transform.position [4, 5, 6]\n"
                            "set Door Transform.rotation [0, 90, 0]\n"
                            "set Door Transform.scale [2, 2, 2]\n"
                            "set Door GameObject.tag Enemy\n"
                            "set Door GameObject.layer 7\n"
                            "set Door ScriptTestTarget.word \"a b\"\n"
                            "set Door ScriptTestTarget.spot [0.5, 0, 1]\n"
                            "call Door ScriptTestTarget.Bump\n"
                            "print Door ScriptTestTarget.spot\n"
                            "expect \"Canvas/Play Button\" GameObject.name == \"Play Button\"\n"
                            "expect Canvas/Hidden GameObject.activeInHierarchy == false\n"
                            "call Canvas/Hidden GameObject.SetActive true\n"
                            "expect Canvas/Hidden GameObject.active == true\n");
    EXPECT_TRUE(o.ok()) << out.str();
    // The four expect lines are counted; set, call and print add nothing when they succeed.
    EXPECT_EQ(o.passed, 4);
    GameObject& door = target->gameObject();
    EXPECT_NEAR(door.transform().position().x, 4, 1e-5);
    EXPECT_NEAR(door.transform().eulerAngles().y, 90, 1e-3);
    EXPECT_NEAR(door.transform().localScale().z, 2, 1e-5);
    EXPECT_EQ(door.tag(), "Enemy");
    EXPECT_EQ(door.layer(), 7);
    EXPECT_EQ(target->word, "a b");
    EXPECT_EQ(target->count, 1);
    EXPECT_TRUE(Printed("scenario: Door ScriptTestTarget.spot = [0.5,0,1]"));
    // The flag is read from the component's own object, so the script's SetActive call reached the
    // real object and not just the value that the script reads back.
    EXPECT_TRUE(hiddenButton->gameObject().activeSelf());
}

TEST_F(ScenarioRunTest, ACommandThatCannotRunStopsTheScript) {
    struct Case {
        const char* line;
        const char* message;
    };
    // These lines all parse, because their commands and members exist; they fail when run, on the
    // object, its components, the value's type or its state. A wrong argument type such as "three"
    // is therefore found here, while a missing argument is already refused by the parser.
    const Case cases[] = {
        {"call Nowhere ScriptTestTarget.Bump", "no object at path 'Nowhere' (roots: Door, Canvas)"},
        {"call Canvas ScriptTestTarget.Bump", "'Canvas' has no ScriptTestTarget (it has: nothing)"},
        {"call Door ScriptTestTarget.AddTo \"three\"", "ScriptTestTarget.AddTo on 'Door' failed: expected"},
        {"set Door ScriptTestTarget.count \"many\"", "cannot set ScriptTestTarget.count on 'Door'"},
        {"set Door GameObject.activeInHierarchy true", "'activeInHierarchy' can be read but not set"},
        {"print Canvas/Nope GameObject.name", "no object at path 'Canvas/Nope'"},
        {"expect Door ScriptTestButton.events == x", "'Door' has no ScriptTestButton (it has: ScriptTestTarget)"},
        {"click Canvas/Hidden", "'Canvas/Hidden' is inactive and cannot be clicked"},
        {"click Canvas/Label", "'Canvas/Label' has no component that takes clicks"},
        {"load NoSuchScene", "scene 'NoSuchScene' did not load"},
    };
    for (const Case& c : cases) {
        // Clears the output of the previous case, so a message found below was printed by this
        // one.
        out.str("");
        // The second line would raise count if the script went on, which the check after the loop
        // rules out for all the cases together.
        ScenarioOutcome o = Run(std::string(c.line) + "\ncall Door ScriptTestTarget.Bump\n");
        EXPECT_TRUE(o.stopped) << c.line;
        // The stop itself counts as one failure, so a script without any expect line still ends
        // with exit code 1.
        EXPECT_EQ(o.failed, 1) << c.line;
        EXPECT_EQ(o.ExitCode(), 1) << c.line;
        EXPECT_TRUE(Printed(std::string("scenario: ERROR run.scenario:1: ") + c.line + ": ")) << out.str();
        EXPECT_TRUE(Printed(c.message)) << c.line << "\n" << out.str();
        EXPECT_TRUE(Printed("scenario: stopped at run.scenario:1")) << c.line;
    }
    EXPECT_EQ(target->count, 0) << "no line after a stop runs";
}

TEST_F(ScenarioRunTest, ClickDeliversPressReleaseAndClickToAnEnabledTarget) {
    // click and press do the same thing, so the sequence appears twice.
    EXPECT_TRUE(Run("click \"Canvas/Play Button\"\npress \"Canvas/Play Button\"").ok()) << out.str();
    EXPECT_EQ(button->events, "down up clickdown up click");
    button->SetEnabled(false);
    out.str("");
    // A disabled target stops the script instead of swallowing the click, and the button's record
    // stays as it was.
    EXPECT_TRUE(Run("click \"Canvas/Play Button\"").stopped);
    EXPECT_TRUE(Printed("has its pointer target disabled")) << out.str();
    EXPECT_EQ(button->events, "down up clickdown up click");
}

TEST_F(ScenarioRunTest, HoldsSetInputForTheirDurationThenLetGo) {
    ScenarioCommandSet commands = ScenarioCommandSet::Standard();
    // A probe command that records what Input says between the script's own commands.
    std::vector<std::string> seen;
    // The probe runs no frame of its own, so it reads the input exactly as the command before it
    // left it.
    commands.Add("look", "look",
                 [&seen](const ScenarioLine&, std::string&) -> std::optional<ScenarioCommandSet::Action> {
                     return ScenarioCommandSet::Action([&seen](ScenarioContext& ctx) {
                         Input& in = ctx.world().input();
                         seen.push_back(std::to_string(in.GetAxis("Horizontal")) +
                                        (in.GetKey(KeyCode::LeftShift) ? " shift" : "") +
                                        (in.GetKeyDown(KeyCode::Space) ? " space-down" : "") +
                                        (in.GetKeyUp(KeyCode::Space) ? " space-up" : ""));
                         return ScenarioFlow::Continue;
                     });
                 });
    ScenarioParseResult r = ScenarioScript::Parse("hold axis Horizontal 0.25 for 3f\nlook\nhold key LeftShift for "
                                                  "2f\nlook\nwait 1f\nlook\ntap key Space\nlook\nwait 1f\nlook",
                                                  "hold.scenario", commands);
    ASSERT_TRUE(r.script) << Joined(r.errors);
    int64_t before = world.frameCount();
    EXPECT_TRUE(r.script->Run(driver).ok());
    // The holds take 3 and 2 frames, the tap one and the two waits one each; the five looks add
    // none.
    EXPECT_EQ(world.frameCount() - before, 3 + 2 + 1 + 1 + 1);
    // The axis is back to 0 once its hold ends; a held key reads as held until the next frame.
    EXPECT_EQ(seen, (std::vector<std::string>{"0.000000", "0.000000 shift", "0.000000", "0.000000 space-down",
                                              "0.000000 space-up"}));
}

TEST_F(ScenarioRunTest, ChecksTheLogSoFar) {
    ScenarioOutcome o = Run("expect-no-errors\n"
                            "expect-log target complains\n"
                            "call Door ScriptTestTarget.Complain\n"
                            "expect-log target complains\n"
                            "expect-log \"target complains\"\n"
                            "expect-no-errors\n");
    EXPECT_EQ(o.passed, 3);
    EXPECT_EQ(o.failed, 2);
    EXPECT_TRUE(Printed("run.scenario:2: expect-log target complains: no log line so far contains 'target complains'"));
    EXPECT_TRUE(Printed("run.scenario:6: expect-no-errors: 1 error(s) logged, the first: target complains"));
    // The failures themselves are not game errors.
    EXPECT_EQ(driver.ErrorCount(), 1);
}

TEST_F(ScenarioRunTest, TimeScaleChangesScaledTimeOnly) {
    // A wait is measured in unscaled time. At half speed wait 1 still runs 60 frames but adds 0.5
    // s of scaled time; at scale 0 the ten frames add to the unscaled clock alone, and the wait
    // still ends.
    EXPECT_TRUE(Run("timescale 0.5\nwait 1\ntimescale 0\nwait 10f").ok());
    EXPECT_NEAR(world.time().time(), 0.5, 1e-6);
    EXPECT_NEAR(world.time().unscaledTime(), 1.0 + 10.0 / 60.0, 1e-6);
    EXPECT_EQ(world.time().timeScale(), 0.0f);
}

TEST_F(ScenarioRunTest, QuitEndsTheScriptAndAQuittingGameEndsItEarly) {
    ScenarioOutcome o = Run("quit\ncall Door ScriptTestTarget.Bump");
    EXPECT_TRUE(o.ok());
    // The script asked for this quit itself, so it is a normal end and not reported as the game
    // leaving early, although the application has the request in both cases.
    EXPECT_FALSE(o.gameQuit);
    EXPECT_TRUE(world.application().QuitRequested());
    EXPECT_EQ(target->count, 0);

    // A second driver is needed because the first world has already been asked to quit. It writes
    // to the same stream, so Printed can be used for both.
    HeadlessDriver other{WorldOptions{}, HeadlessDriverOptions{1.0 / 60.0, &out, true}};
    auto* t = other.world().CreateObject("Door").AddComponent<ScriptTestTarget>();
    ScenarioParseResult r = ScenarioScript::Parse(
        "call Door ScriptTestTarget.QuitGame\nwait 5\ncall Door ScriptTestTarget.Bump", "q.scenario");
    ASSERT_TRUE(r.script);
    ScenarioOutcome early = r.script->Run(other);
    EXPECT_TRUE(early.ok());
    EXPECT_TRUE(early.gameQuit);
    EXPECT_EQ(other.world().frameCount(), 0) << "a quitting game runs no more frames";
    EXPECT_EQ(t->count, 0);
    EXPECT_TRUE(Printed("scenario: the game quit; the commands from q.scenario:2 on did not run"));
}

TEST_F(ScenarioRunTest, AnInterruptEndsTheRunAsFailed) {
    // The type a signal handler may write to. The driver is given its address, so it has to stay
    // alive while the script runs. Being set beforehand, it ends the run before the first line.
    volatile std::sig_atomic_t flag = 1;
    driver.SetInterruptFlag(&flag);
    ScenarioOutcome o = Run("wait 1\ncall Door ScriptTestTarget.Bump");
    EXPECT_TRUE(o.interrupted);
    // No check has failed, yet the exit code is 1, so a run that was cut short cannot pass for a
    // success.
    EXPECT_EQ(o.ExitCode(), 1);
    EXPECT_EQ(world.frameCount(), 0);
    EXPECT_EQ(target->count, 0);
    EXPECT_TRUE(Printed("scenario: interrupted before run.scenario:1"));
}

TEST_F(ScenarioRunTest, TimelineLinesCarryScaledTimeAndFrame) {
    EXPECT_TRUE(Run("wait 75f\ncall Door ScriptTestTarget.Complain").ok());
    // 75 frames at 1/60 s are 1.25 s, so the error carries that time and frame number. The wait
    // line itself is printed before its frames run and so carries time 0 and frame 0, with its
    // script line number in front of the command.
    EXPECT_TRUE(Printed("[   1.250s f75] error: target complains")) << out.str();
    EXPECT_TRUE(Printed("[   0.000s f0] scenario: 1> wait 75f")) << out.str();
}

} // namespace
} // namespace engine
