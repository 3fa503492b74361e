#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"

namespace engine {

class GameObject;
class Scene;

// One parsed line of a script: the command and its arguments (the rest of the line, trimmed, is
// also kept whole for commands such as expect-log whose argument may contain spaces).
struct ScriptLine {
    int number = 0;
    std::string command;
    std::string rest;
};

struct ScriptParseResult {
    bool ok = true;
    std::string error;
    std::vector<ScriptLine> lines;
};

// `#` starts a comment; blank lines are skipped; a UTF-8 byte order mark at the start is read
// past. Unknown commands, a text over kMaxScriptBytes and a line over kMaxScriptLineBytes are
// errors at parse time: a script is a page of commands, never megabytes.
constexpr std::size_t kMaxScriptBytes = 1024 * 1024;
constexpr std::size_t kMaxScriptLineBytes = 4096;
ScriptParseResult ParseScript(std::string_view text);
// Reads and parses a script file; the error names the file. Only a regular file is read.
ScriptParseResult ParseScriptFile(const std::string& path);

// What a command asks the runner to do next.
struct ScriptStep {
    // Again: run the same command once more in the next frame.
    enum class Kind { Continue, WaitSeconds, WaitFrames, Fail, Quit, Again };
    Kind kind = Kind::Continue;
    float seconds = 0;
    int frames = 0;
    std::string message;  // for Fail
    int exitStatus = 1;   // for Fail: 1 for a failed expectation, 2 for an output not written

    static ScriptStep Next() { return {}; }
    static ScriptStep Wait(float s) { return {Kind::WaitSeconds, s, 0, {}}; }
    static ScriptStep Frames(int n) { return {Kind::WaitFrames, 0, n, {}}; }
    static ScriptStep Failure(std::string m) { return {Kind::Fail, 0, 0, std::move(m)}; }
    // A file the script asked for can't be written: bad data, as the same option's failure is.
    static ScriptStep OutputFailure(std::string m) { return {Kind::Fail, 0, 0, std::move(m), 2}; }
    static ScriptStep Stop() { return {Kind::Quit, 0, 0, {}}; }
    static ScriptStep NextFrameAgain() { return {Kind::Again, 0, 0, {}}; }
};

// Script commands by name. The engine has wait, quit and expect-log; other layers (input, UI,
// rendering) add theirs from their own code.
class ScriptCommands {
public:
    using Handler = std::function<ScriptStep(const ScriptLine&)>;
    static void Register(std::string name, Handler handler);
    static const Handler* Find(std::string_view name);
    static bool IsKnown(std::string_view name);

private:
    static std::map<std::string, Handler, std::less<>>& Table();
};

// Resolves a script's object path: "A/B/C", "@Type.field" (the object that field of the scene's
// component of that type refers to) or "@Type.Operation" (the button the scene binds to it).
GameObject* ResolveScriptPath(const Scene& scene, std::string_view path, std::string& error);

// Runs a parsed script as a frame task; when it ends (or fails) it records the exit status and
// asks the app to quit.
class ScriptRunner : public Component {
    ENGINE_COMPONENT(ScriptRunner)

public:
    // Starts keeping every log line for expect-log; call before anything is logged.
    static void StartLogCapture();
    void Run(std::vector<ScriptLine> lines, bool quitWhenDone);
    bool IsFinished() const { return m_finished; }
    // 0 done, 1 an expectation failed.
    int ExitStatus() const { return m_exitStatus; }
    const std::string& FailureMessage() const { return m_failure; }

private:
    Task Execute(std::vector<ScriptLine> lines, bool quitWhenDone);

    bool m_finished = false;
    int m_exitStatus = 0;
    std::string m_failure;
};

}  // namespace engine
