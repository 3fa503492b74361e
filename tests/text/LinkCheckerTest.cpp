// LinkChecker and MultipleLinkChecker on a text-mesh label: what a tap on each link opens. The
// label is 200 × 100 with its top-left corner at screen (400, 1050); glyphs are 5 wide, lines 10.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/ui/Input.h"
#include "platform/ui/UiTestSupport.h"
#include "text/LinkChecker.h"
#include "text/MultipleLinkChecker.h"

namespace {

using ui::Vec2;

// On one line: AAAA at x 400–420, BBBB 425–445, mail 450–470, Mail 475–495, then plain text.
constexpr const char* kText =
    R"(<link=\"site\">AAAA</link> <link=other>BBBB</link> <link=email>mail</link> )"
    R"(<link=Email>Mail</link> plain)";
// Each point lies 2 units into the first glyph of its run and halfway down the first line, whose
// top is 1050 and bottom 1040. A run starts 5 glyphs after the one before it, four letters and a
// space: 400, 425, 450, 475, 500. Changing the text or the font size in the label means working
// these out again.
constexpr Vec2 kSite{402, 1045};
constexpr Vec2 kOther{427, 1045};
constexpr Vec2 kEmail{452, 1045};
constexpr Vec2 kEmailCapital{477, 1045};
constexpr Vec2 kPlain{502, 1045};

// The list of opened addresses belongs to the application, not to the scene, so it outlives a
// fixture. It is emptied on loading, before each tap and on teardown, which keeps one test's
// addresses out of the next.
struct LinkHandlers : uitest::UiFixture {
    // `handler` is one JSON component object. It is placed on the same object as the label, after
    // it in the component list.
    void LoadLabel(const std::string& handler) {
        engine::Application::ClearOpenedUrls();
        // The text is pasted into a JSON string. The raw literal keeps the backslashes around the
        // first id, and the JSON reader turns them into plain quotes, so this label also covers a
        // quoted id beside three unquoted ones.
        Load(R"([{"name": "Cam", "components": [{"type": "Camera"}]},
                 {"name": "UI", "components": [{"type": "Canvas"}], "children": [
                    {"name": "L", "rect": {"sizeDelta": [200, 100]}, "components": [
                       {"type": "TextMeshLabel", "fontSize": 10, "text": ")" +
             std::string(kText) + R"("}, )" + handler + "]}]}]");
    }
    ~LinkHandlers() override { engine::Application::ClearOpenedUrls(); }
    // The addresses one tap at `at` opened.
    std::vector<std::string> TapAt(Vec2 at) {
        // Emptying the list first makes the result this tap's alone, so an empty result means that
        // the tap itself opened nothing.
        engine::Application::ClearOpenedUrls();
        runtime->Events().Tap(at);
        return engine::Application::OpenedUrls();
    }
};

using Urls = std::vector<std::string>;

TEST_F(LinkHandlers, LinkCheckerOpensOneAddressForEveryLink) {
    LoadLabel(R"({"type": "LinkChecker", "targetUrl": "team@example.com"})");
    // The one target address serves each link. The id decides just its form: exactly "email" gives
    // the mailto address with empty subject and body, while "Email" opens the address as it
    // stands.
    const struct {
        const char* what;
        Vec2 at;
        Urls opened;
    } cases[] = {
        {"a link", kSite, {"team@example.com"}},
        {"another link, the same address", kOther, {"team@example.com"}},
        {"the id email: the mail form", kEmail, {"mailto:team@example.com?subject=&body="}},
        {"ids are case-sensitive", kEmailCapital, {"team@example.com"}},
        {"no link", kPlain, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TapAt(c.at), c.opened) << c.what;
}

// Here the component's own entries map an id to an address. Two entries share "site" to fix that
// the first in list order wins, and the entry for the id "email" has the type Url to fix that the
// id has no special meaning for this component.
TEST_F(LinkHandlers, MultipleLinkCheckerOpensTheFirstEntryOfTheLinksId) {
    LoadLabel(R"({"type": "MultipleLinkChecker", "links": [
        {"linkId": "site", "type": "Url", "targetUrl": "https://first.example"},
        {"linkId": "site", "type": "Url", "targetUrl": "https://second.example"},
        {"linkId": "other", "type": "Email", "targetUrl": "other@example.com"},
        {"linkId": "email", "type": "Url", "targetUrl": "https://not-mail.example"}]})");
    const struct {
        const char* what;
        Vec2 at;
        Urls opened;
    } cases[] = {
        {"two entries for one id: the first", kSite, {"https://first.example"}},
        {"an Email entry: the mail form", kOther, {"mailto:other@example.com?subject=&body="}},
        {"the type decides, not the id", kEmail, {"https://not-mail.example"}},
        {"an id differing in case has no entry", kEmailCapital, {}},
        {"no link", kPlain, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TapAt(c.at), c.opened) << c.what;
}

TEST_F(LinkHandlers, ATapThatOpensNothingWritesNothing) {
    LoadLabel(R"({"type": "MultipleLinkChecker", "links": []})");
    // The capture starts after the label is loaded, so lines written while loading don't count.
    // The two taps below cover both ways to open nothing: a link whose id has no entry, and text
    // that is no link.
    engine::ScopedLogCapture log;
    EXPECT_EQ(TapAt(kSite), Urls{});
    EXPECT_EQ(TapAt(kPlain), Urls{});
    EXPECT_TRUE(log->Lines().empty());
}

// The handler is called directly so that the event and the input can disagree. First the event is
// on a link and the pointer on plain text, then the other way round; an address opens just in the
// second case.
TEST_F(LinkHandlers, TheInputsPointerDecidesNotTheEventsPosition) {
    LoadLabel(R"({"type": "LinkChecker", "targetUrl": "https://example.com"})");
    auto& checker = Get<LinkChecker>("UI/L");
    ui::PointerEventData event;
    event.position = kSite;
    ui::Input::SetPointer(kPlain, false);
    checker.OnPointerClick(event);
    EXPECT_EQ(engine::Application::OpenedUrls(), Urls{});
    event.position = kPlain;
    ui::Input::SetPointer(kSite, false);
    checker.OnPointerClick(event);
    EXPECT_EQ(engine::Application::OpenedUrls(), Urls{"https://example.com"});
}

TEST_F(LinkHandlers, WithoutALabelATapDoesNothing) {
    Load(R"([{"name": "UI", "components": [{"type": "Canvas"}], "children": [
                {"name": "L", "components": [{"type": "LinkChecker", "targetUrl": "x"},
                                             {"type": "MultipleLinkChecker"}]}]}])");
    // The pointer is put at the object's centre, so a handler that does nothing here does so for
    // want of a label and not because the tap missed.
    ui::Input::SetPointer({500, 1000}, false);
    Get<LinkChecker>("UI/L").OnPointerClick({});
    Get<MultipleLinkChecker>("UI/L").OnPointerClick({});
    EXPECT_EQ(engine::Application::OpenedUrls(), Urls{});
}

}  // namespace
