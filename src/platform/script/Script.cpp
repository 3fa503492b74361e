/*
 * Turns script text into a list of commands and plays them one by one as a frame task. Parsing
 * checks each command against the handler table, so handlers have to be registered before a script
 * is parsed, and the runner relies on that check when it looks them up again. A handler answers
 * with a ScriptStep, which Execute turns into a wait, a retry, a failure or the end of the script.
 * The captured log is shared between the runner, which installs it, and expect-log, which searches
 * it. Object paths are resolved separately, by walking the scene's components and visiting their
 * reflected fields.
 */
#include "platform/script/Script.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/engine/Application.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/storage/Files.h"
#include "platform/ui/Button.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(ScriptRunner);

namespace {

// Retries after the first call, one per frame: a command that keeps answering Again is called 1 +
// 8 = 9 times, then fails a frame later.
constexpr int kMaxAgain = 8;

std::string TooLarge() {
    return "script line 1: the script is larger than " + std::to_string(kMaxScriptBytes >> 10) +
           " KiB";
}

// Returns a view into the same characters, so the text must outlive it. Stripping '\r' lets files
// with CRLF line ends parse like the others.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Lines logged so far, for expect-log. Installed once, when the first runner starts.
std::shared_ptr<CaptureLogSink>& ScriptLog() {
    // Null until StartLogCapture fills it, so users must test it first.
    static std::shared_ptr<CaptureLogSink> sink;
    return sink;
}

bool RegisterBuiltins() {
    ScriptCommands::Register("wait", [](const ScriptLine& line) {
        float seconds = 0;
        auto text = Trim(line.rest);
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // The whole argument must be consumed: "1.5s" stops at the 's' and is refused. from_chars
        // also accepts "inf" and "nan", hence the isfinite test.
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
            seconds < 0) {
            return ScriptStep::Failure("wait: expected a number of seconds, got '" + line.rest +
                                       "'");
        }
        return ScriptStep::Wait(seconds);
    });
    ScriptCommands::Register("quit", [](const ScriptLine&) { return ScriptStep::Stop(); });
    ScriptCommands::Register("expect-log", [](const ScriptLine& line) {
        // Looks only at what is already captured and doesn't wait for a line to arrive. Without a
        // sink it fails like a missing line.
        if (ScriptLog() && ScriptLog()->Contains(line.rest))
            return ScriptStep::Next();
        return ScriptStep::Failure("expect-log: no line '" + line.rest + "' has been logged");
    });
    return true;
}

const bool s_builtins = RegisterBuiltins();

}  // namespace

std::map<std::string, ScriptCommands::Handler, std::less<>>& ScriptCommands::Table() {
    // A function-local static is built on first use, so code in other files can register during
    // static initialisation, whatever the order. std::less<> lets Find search by string_view
    // without making a string.
    static std::map<std::string, Handler, std::less<>> table;
    return table;
}

void ScriptCommands::Register(std::string name, Handler handler) {
    // Registering a name again replaces its earlier handler.
    Table()[std::move(name)] = std::move(handler);
}

const ScriptCommands::Handler* ScriptCommands::Find(std::string_view name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : &it->second;
}

bool ScriptCommands::IsKnown(std::string_view name) {
    return Find(name) != nullptr;
}

ScriptParseResult ParseScript(std::string_view text) {
    (void)s_builtins;
    ScriptParseResult result;
    // Parsing is all or nothing: the lines read so far are dropped, so the start of a broken
    // script can't be run.
    auto fail = [&result](int number, std::string message) {
        result.ok = false;
        result.error = "script line " + std::to_string(number) + ": " + std::move(message);
        result.lines.clear();
        return result;
    };
    if (text.size() > kMaxScriptBytes) {
        result.ok = false;
        result.error = TooLarge();
        return result;
    }
    // Editors on some systems start a UTF-8 file with a byte order mark.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    int number = 0;
    // The number == 0 test gives empty text one pass, which ends as a valid script with no lines.
    // The breaks below stop after a final newline, so "quit\n" is one line, not two.
    while (!text.empty() || number == 0) {
        ++number;
        size_t newline = text.find('\n');
        std::string_view raw = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        // Measured before trimming, so comments, indentation and a trailing '\r' count towards the
        // limit too.
        if (raw.size() > kMaxScriptLineBytes) {
            return fail(number, "longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
        }
        std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') {
            if (text.empty())
                break;
            continue;
        }
        // "expect-log  two words" gives the command "expect-log" and the rest "two words". Only a
        // leading '#' makes a comment: "wait 1 # x" keeps "1 # x" as its rest.
        size_t space = line.find_first_of(" \t");
        ScriptLine parsed;
        parsed.number = number;
        parsed.command = std::string(line.substr(0, space));
        parsed.rest =
            space == std::string_view::npos ? "" : std::string(Trim(line.substr(space + 1)));
        if (!ScriptCommands::IsKnown(parsed.command))
            return fail(number, "unknown command '" + parsed.command + "'");
        result.lines.push_back(std::move(parsed));
        if (text.empty())
            break;
    }
    return result;
}

ScriptParseResult ParseScriptFile(const std::string& path) {
    ScriptParseResult result;
    auto fail = [&](std::string why) {
        result.ok = false;
        result.error = "Script '" + path + "' can't be read: " + std::move(why);
        return result;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return fail(ec ? ec.message() : "not a regular file");
    const auto bytes = Files::ReadAllBytes(path, &ec, kMaxScriptBytes);
    // Handled apart from other read errors so that an oversized file gives the same message as
    // oversized text.
    if (!bytes && ec == std::errc::file_too_large) {
        result.ok = false;
        result.error = path + ": " + TooLarge();
        return result;
    }
    if (!bytes)
        return fail(ec.message());
    // The view ends with bytes, but the parsed lines hold their own strings, so the result may
    // outlive it.
    result = ParseScript(Files::AsText(*bytes));
    if (!result.ok)
        result.error = path + ": " + result.error;
    return result;
}

namespace {

// Finds the object a named reference field refers to, or the button bound to an operation.
class PathFieldFinder final : public FieldVisitor {
public:
    // Keeps a view, not a copy: the name must outlive the finder.
    explicit PathFieldFinder(std::string_view name) : m_name(name) {}
    void Visit(std::string_view, bool&) override {}
    void Visit(std::string_view, int&) override {}
    void Visit(std::string_view, float&) override {}
    void Visit(std::string_view, std::string&) override {}
    void Visit(std::string_view, Vec2&) override {}
    void Visit(std::string_view, Color&) override {}
    void VisitEnum(std::string_view, int&, std::span<const std::string_view>) override {}
    void VisitReference(std::string_view name, ReferenceSlot& slot) override {
        if (name != m_name || m_found)
            return;
        // Set even if the slot is empty, so the resolver can tell an unset field from one that
        // doesn't exist.
        m_found = true;
        if (Object* target = slot.Current()) {
            if (auto* object = dynamic_cast<GameObject*>(target)) {
                m_object = object;
            } else if (auto* component = dynamic_cast<Component*>(target)) {
                m_object = &component->GetGameObject();
            }
        }
    }
    void VisitRecord(std::string_view, const std::function<void(FieldVisitor&)>&) override {}
    void VisitList(std::string_view, ListAccess&) override {}
    void VisitCalls(std::string_view, PersistentCalls&) override {}
    // Only notes that the operation exists; the callback is not run.
    void Operation(std::string_view name, const std::function<void()>&) override {
        if (name == m_name)
            m_isOperation = true;
    }

    bool m_found = false;
    bool m_isOperation = false;
    GameObject* m_object = nullptr;

private:
    std::string_view m_name;
};

}  // namespace

namespace {
// Appends rather than concatenating temporaries, which trips a false -Wrestrict in GCC 12.
std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    quoted += text;
    quoted += '\'';
    return quoted;
}
}  // namespace

GameObject* ResolveScriptPath(const Scene& scene, std::string_view path, std::string& error) {
    if (path.empty()) {
        error = "an object path is missing";
        return nullptr;
    }
    if (path.front() != '@') {
        GameObject* object = scene.Find(path);
        if (!object)
            error = "no object at '" + std::string(path) + "'";
        return object;
    }
    std::string_view spec = path.substr(1);
    // Splits at the first dot: "@Menu.start" gives type "Menu" and member "start".
    size_t dot = spec.find('.');
    if (dot == std::string_view::npos) {
        error = Quoted(path) + ": expected @Type.field or @Type.Operation";
        return nullptr;
    }
    std::string_view type = spec.substr(0, dot);
    std::string_view member = spec.substr(dot + 1);
    Component* owner = nullptr;
    // The first component of the type decides; later ones aren't tried, even if its field is
    // empty.
    for (Component* c : scene.AllComponents()) {
        if (c->TypeName() == type) {
            owner = c;
            break;
        }
    }
    if (!owner) {
        error = Quoted(path) + ": the scene has no " + std::string(type) + " component";
        return nullptr;
    }
    PathFieldFinder finder(member);
    owner->Reflect(finder);
    // A reference field wins over an operation of the same name.
    if (finder.m_found) {
        if (!finder.m_object)
            error = Quoted(path) + " refers to nothing";
        return finder.m_object;
    }
    if (finder.m_isOperation) {
        for (Component* c : scene.AllComponents()) {
            auto* button = dynamic_cast<ui::Button*>(c);
            if (button && button->PersistentListeners().Targets(type, member))
                return &button->GetGameObject();
        }
        error = Quoted(path) + ": no button is bound to that operation";
        return nullptr;
    }
    error = Quoted(path) + ": " + std::string(type) + " has no reference field or operation '" +
            std::string(member) + "'";
    return nullptr;
}

void ScriptRunner::StartLogCapture() {
    // Run calls this as well, so the check keeps a second sink from being added.
    if (!ScriptLog()) {
        ScriptLog() = std::make_shared<CaptureLogSink>();
        Log::AddSink(ScriptLog());
    }
}

void ScriptRunner::Run(std::vector<ScriptLine> lines, bool quitWhenDone) {
    StartLogCapture();
    StartTask(Execute(std::move(lines), quitWhenDone));
}

// The lines are taken by value because the coroutine outlives the call to Run; a reference would
// dangle after the first co_await.
Task ScriptRunner::Execute(std::vector<ScriptLine> lines, bool quitWhenDone) {
    // Let the scene's start steps run before the first command.
    co_await NextFrame{};
    for (const ScriptLine& line : lines) {
        // Used without a null check: the lines must come from ParseScript, which admits only
        // registered commands.
        const ScriptCommands::Handler* handler = ScriptCommands::Find(line.command);
        ScriptStep step = (*handler)(line);
        // A command waits at most a few frames for its turn, so a faulty one can't hang the run.
        for (int tries = 0; step.kind == ScriptStep::Kind::Again; ++tries) {
            co_await NextFrame{};
            step = tries < kMaxAgain ? (*handler)(line)
                                     : ScriptStep::Failure(line.command + ": never got its turn");
        }
        if (step.kind == ScriptStep::Kind::Fail) {
            m_exitStatus = step.exitStatus;
            m_failure = "script line " + std::to_string(line.number) + ": " + step.message;
            Log::Error(m_failure);
            break;
        }
        // Ends the script, not necessarily the app: that is decided after the loop.
        if (step.kind == ScriptStep::Kind::Quit)
            break;
        if (step.kind == ScriptStep::Kind::WaitSeconds)
            co_await Seconds{step.seconds};
        // Zero frames, as Next() gives, lets the next command run in the same frame.
        for (int i = 0; i < step.frames; ++i)
            co_await NextFrame{};
    }
    // Also set after a failure, so it means ended, not succeeded. A failure quits the app even if
    // quitWhenDone is false.
    m_finished = true;
    if (quitWhenDone || m_exitStatus != 0)
        Application::Quit();
}

}  // namespace engine
