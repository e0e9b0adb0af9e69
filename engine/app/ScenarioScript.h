#pragma once
// Scenario scripts: plain-text QA runs of the game. One command a line; a line starting with '#'
// is a comment (comments take whole lines, so values may hold '#').
//
//   load Kitchen                     (switches at the end of a frame, as in play, and runs that frame)
//   wait 0.5                         (driver seconds, so it ends at time scale 0 too)
//   wait 30 frames                   (or "wait 30f")
//   hold axis Vertical 1 for 2       (back to 0 afterwards)
//   hold key LeftShift for 0.5       (a KeyCode name or number)
//   tap key Space                    (runs the frame that sees the press)
//   click Canvas/PlayButton          (press, release and click on its PointerTarget; "press" is the same)
//   call Door DoorInteractable.Open
//   call Door DoorInteractable.SetLocked true   (the argument is JSON; bare words are strings)
//   set Door DoorInteractable.isLocked false
//   print Player Transform.position
//   expect Door GameObject.active == true       (also !=, and < <= > >= for numbers)
//   timescale 0.5
//   expect-log Door opened           (some log line so far contains the text)
//   expect-no-errors
//   quit
//
// Paths with spaces go in double quotes. The whole script is parsed before anything runs, so a
// malformed line fails the run at once, naming its file and line. A failed expectation is reported
// and the script goes on; a command that cannot run stops it. The command table is open:
// other layers add commands (a screenshot, say) through ScenarioCommandSet::Add.

#include "engine/core/DataValue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class HeadlessDriver;
class World;
struct TypeInfo;

// One line of a script, split for the command parsers.
struct ScenarioLine {
    std::string file;
    int number = 0;
    std::string text; // the line as written, without surrounding blanks
    std::string verb;
    std::vector<std::string> words; // after the verb, split at blanks; "double quotes" keep blanks
    std::vector<size_t> wordEnds;   // where each word ends in `text`

    // The raw text after the first `count` words, trimmed: for a JSON value or free text.
    std::string RestAfter(size_t count) const;
    // "file:line".
    std::string Where() const;
};

enum class ScenarioFlow {
    Continue, // go on with the next command
    Stop,     // a command could not run; the script ends as failed
    End,      // the script asked to end ("quit")
};

class ScenarioContext;

// The commands a script may use. Each parser checks its line and returns what to do when the
// line's turn comes, or fills `error` (without file and line; the caller adds them).
class ScenarioCommandSet {
public:
    using Action = std::function<ScenarioFlow(ScenarioContext&)>;
    using Parser = std::function<std::optional<Action>(const ScenarioLine& line, std::string& error)>;

    // The built-in commands.
    static ScenarioCommandSet Standard();

    // Adds or replaces a command; `usage` is shown when a line misuses it.
    void Add(std::string verb, std::string usage, Parser parser);

    struct Command {
        std::string usage;
        Parser parser;
    };
    const Command* Find(std::string_view verb) const;
    std::vector<std::string> Verbs() const;

private:
    std::map<std::string, Command, std::less<>> commands_;
};

// What a command sees while it runs: the driver, the world, and where to report.
class ScenarioContext {
public:
    explicit ScenarioContext(HeadlessDriver& driver) : driver_(driver) {}

    HeadlessDriver& driver() { return driver_; }
    World& world();
    // The line being run; the script sets it before each command.
    const ScenarioLine& line() const { return *current_; }
    void SetLine(const ScenarioLine& line) { current_ = &line; }

    // A check that held.
    void Pass(std::string_view what);
    // A check that did not hold; the script goes on and ends as failed.
    void Fail(std::string_view why);
    // The command could not run; returns Stop for the command to hand back.
    ScenarioFlow Error(std::string_view why);
    // A line on the timeline.
    void Note(std::string_view text);

    // Steps frames of the driver's frame time; fewer when the game quits or the run is interrupted.
    int64_t RunFrames(int64_t count);

    // An object by '/'-path from a root, inactive ones included; null with `error` filled.
    GameObject* FindObject(std::string_view path, std::string& error);

    // A component of the object by registered type name (or "GameObject" / "Transform", whose
    // fields are built in): its description and the pointer its fields and operations take.
    struct Target {
        const TypeInfo* type = nullptr;
        void* self = nullptr;
    };
    std::optional<Target> FindTarget(GameObject& object, std::string_view typeName, std::string& error);

    int passed() const { return passed_; }
    int failed() const { return failed_; }

private:
    HeadlessDriver& driver_;
    const ScenarioLine* current_ = nullptr;
    int passed_ = 0;
    int failed_ = 0;
};

struct ScenarioOutcome {
    int passed = 0;
    int failed = 0;
    bool stopped = false;     // a command could not run
    bool interrupted = false; // Ctrl-C
    bool gameQuit = false;    // the game quit before the script's end
    bool ok() const { return failed == 0 && !stopped && !interrupted; }
    int ExitCode() const { return ok() ? 0 : 1; }
};

struct ScenarioParseResult;

class ScenarioScript {
public:
    struct Step {
        ScenarioLine line;
        ScenarioCommandSet::Action action;
    };

    // Component, field and operation names are checked against the registered types, so register
    // them first.
    static ScenarioParseResult Parse(std::string_view text, std::string fileName,
                                     const ScenarioCommandSet& commands = ScenarioCommandSet::Standard());

    const std::vector<Step>& steps() const { return steps_; }

    // Runs every command in order, then prints "scenario: N passed, M failed".
    ScenarioOutcome Run(HeadlessDriver& driver) const;

private:
    std::string file_;
    std::vector<Step> steps_;
};

struct ScenarioParseResult {
    std::optional<ScenarioScript> script;
    std::vector<std::string> errors; // "file:line: message", one per bad line
    bool empty = false;              // no line holds a command: nothing would run, which is a failure
};

// ---- pieces the commands share, public so they can be tested and reused ----

// A value as a script writes it: JSON (numbers, true/false/null, [arrays], {objects}, "strings"),
// or else a bare word taken as a string. Text that starts like JSON must be valid JSON.
bool ParseScenarioValue(std::string_view text, DataValue& out, std::string& error);

// Equality as expectations see it: numbers within 1e-4 (relative for large values), arrays and
// objects element by element, everything else exactly.
bool ScenarioValuesMatch(const DataValue& actual, const DataValue& expected);

// A key by KeyCode name (Space, LeftShift, A, Alpha1, F5, Mouse1; any case) or number.
std::optional<int> ParseScenarioKey(std::string_view text);

} // namespace engine
