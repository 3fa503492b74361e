// The desktop front end: SDL window (or headless surface), input, fonts, images, sound and the
// localization tables behind ui::Frontend.

#include <SDL.h>

#include <algorithm>

#include "backends/sdl/SdlAudioDevice.h"
#include "backends/sdl/SdlCore.h"
#include "backends/sdl/SdlRenderer.h"
#include "backends/sdl/SilentAudioDevice.h"
#include "platform/audio/Audio.h"
#include "platform/audio/RecordingAudioDevice.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/localization/Localization.h"
#include "platform/ui/Frontend.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiRuntime.h"

namespace sdl {

namespace {

// Start builds the parts in the order they depend on each other, and the destructor takes them
// down again. In a window, a hook in the engine's Input phase empties SDL's event queue each frame
// and hands presses, moves, wheel turns and the back key to the UI runtime. Headless runs install
// no such hook. The renderer's viewport ties the rest together: FitScreenToWindow sets it from the
// window's size, and InScreen and ToScreen read it to place the pointer, so it has to be fitted
// again whenever the window changes size.
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class SdlFrontend final : public ui::Frontend {
public:
    SdlFrontend(engine::Engine& engine, const ui::FrontendOptions& options)
        : m_engine(engine), m_options(options) {}

    // The order matters: the hook's callback uses m_ui, and the runtime holds a raw pointer to the
    // renderer, so the hook goes first, then the runtime, then the renderer. It also runs after a
    // Start that gave up halfway, when some of these members are still null.
    ~SdlFrontend() override {
        if (m_inputHook)
            m_engine.RemoveFrameHook(m_inputHook);
        m_ui.reset();
        // Only this object's own device is withdrawn; one installed since by someone else stays in
        // place.
        if (audio::Audio::Device() == m_audio.get())
            audio::Audio::SetDevice(nullptr);
        localization::Localization::SetPreferences(nullptr);
        m_audio.reset();
        m_renderer.reset();
    }

    // On false the object is only partly built and fit for nothing but destruction, as Create does
    // with it.
    bool Start(std::string& error) {
        const auto& o = m_options;
        ui::Screen::Set(o.width, o.height, o.dpi);
        if (o.safeArea) {
            ui::Screen::SetSafeArea(*o.safeArea);
        } else {
            ui::Screen::ResetSafeArea();
        }
        ui::Resources::Clear();
        ui::Resources::SetAssetsDir(o.assetsDir);

        auto core = o.headless ? Core::CreateHeadless(o.width, o.height, error)
                               : Core::CreateWindowed(o.title, o.width, o.height, o.vsync, error);
        if (!core)
            return false;
        m_renderer = std::make_unique<SdlRenderer>(core);
        // The window manager may not give the size asked for.
        if (!o.headless) {
            // Replaces the size set at the top of Start with the one that fits the real window, so
            // it needs the renderer to exist.
            FitScreenToWindow();
            if (!o.iconPath.empty())
                core->SetWindowIcon(o.iconPath);
        }
        m_ui = std::make_unique<ui::UiRuntime>(m_engine, m_renderer.get());
        m_ui->SetPresentChanges(!o.headless);
        m_ui->SetResizeHandler(
            [this](int w, int h, std::string& resizeError) { return Resize(w, h, resizeError); });

        ui::Resources::SetDefaultFont(o.defaultFont.empty() ? kDefaultFont : o.defaultFont);
        // The font is asked for now so that a bad path fails the start with a message.
        if (!ui::Resources::DefaultFont()) {
            error = ui::Resources::Errors().empty() ? "The default font can't be loaded"
                                                    : ui::Resources::Errors().back();
            return false;
        }

        localization::Localization::Clear();
        if (!localization::Localization::LoadFolder(o.assetsDir + "/localization", error))
            return false;
        localization::Localization::SetPreferences(o.prefs);
        localization::Localization::ChooseStartLanguage(o.language);

        std::string audioError;
        if (o.headless) {
            m_audio = std::make_unique<SilentAudioDevice>();
        } else {
            m_audio = SdlAudioDevice::Open(/*silent=*/false, audioError);
        }
        // Only the windowed branch can leave this null. Failing to open sound is not fatal: the
        // reason is logged and a recording device, timed by the engine's clock, stands in.
        if (!m_audio) {
            engine::Log::Warning(audioError);
            m_audio =
                std::make_unique<audio::RecordingAudioDevice>([] { return engine::Time::Now(); });
        }
        // Audio gets a raw pointer while m_audio keeps ownership, which is why the destructor
        // withdraws it before freeing the device.
        audio::Audio::SetDevice(m_audio.get());

        if (!o.headless)
            m_inputHook =
                m_engine.AddFrameHook(engine::FramePhase::Input, [this] { PollEvents(); });
        m_engine.SetFrameInterval(DisplayFrameInterval());
        return true;
    }

    bool Screenshot(const std::string& path, std::string& error) override {
        return m_ui->Screenshot(path, error);
    }

    std::optional<std::string> AssetError() const override {
        const auto& errors = ui::Resources::Errors();
        if (errors.empty())
            return std::nullopt;
        return errors.front();
    }

    bool IsHeadless() const override { return m_options.headless; }
    // Valid only after Start has succeeded, since m_ui is null until then; Screenshot depends on
    // it too.
    ui::UiRuntime& Ui() override { return *m_ui; }

private:
    // The phone's screen keeps the shape it was asked for whatever the window's size: it is the
    // largest such rectangle in the window, with bars beside it or above and below.
    void FitScreenToWindow() {
        int w = 0, h = 0;
        m_renderer->WholeOutputSize(w, h);
        // Asked for 400x800 in a 1000x1000 window, the fit is 500x1000 with a bar 250 wide on each
        // side.
        ui::Rect fit = ui::Screen::Letterbox(w, h, m_options.width, m_options.height);
        // SDL counts rows from the top; the rectangle is centred, so the same numbers serve.
        const SDL_Rect viewport{static_cast<int>(fit.x), static_cast<int>(fit.y),
                                static_cast<int>(fit.width), static_cast<int>(fit.height)};
        m_renderer->SetViewport(viewport);
        ui::Screen::Set(viewport.w, viewport.h, m_options.dpi);
        if (m_options.safeArea) {
            // The safe area was given for the size asked for, so it is scaled with the screen. One
            // factor does for both axes because the shape is kept: 500 over 400 gives 1.25, and an
            // inset of 40 becomes 50. The max keeps a zero width from dividing by zero.
            const float k = fit.width / static_cast<float>(std::max(m_options.width, 1));
            const ui::Rect& s = *m_options.safeArea;
            ui::Screen::SetSafeArea({s.x * k, s.y * k, s.width * k, s.height * k});
        }
    }

    bool InScreen(int x, int y) const {
        SDL_Point p{x, y};
        return SDL_PointInRect(&p, &m_renderer->Viewport());
    }

    // The display's refresh period; headless runs pretend to a common display.
    double DisplayFrameInterval() const {
        constexpr double kCommonRate = 60;
        SDL_Window* window = m_renderer->GetCore()->window;
        SDL_DisplayMode mode{};
        // A rate of 0 means SDL doesn't know it; that case, like having no window, falls through
        // to 60 Hz.
        if (window && SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0)
            return 1.0 / mode.refresh_rate;
        return 1.0 / kCommonRate;
    }

    // SDL's window coordinates run down from the top and include the bars; the UI's run up from
    // the screen's lower-left corner.
    ui::Vec2 ToScreen(int x, int y) const {
        const SDL_Rect& viewport = m_renderer->Viewport();
        // The half aims at the pixel's centre. With a viewport at x 250, 500 wide and 1000 high,
        // the window's pixel (250, 0) becomes (0.5, 999.5), and row 999 becomes 0.5. Nothing is
        // clamped, so a point on a bar comes out beyond the screen's edges.
        return {static_cast<float>(x - viewport.x) + 0.5f,
                static_cast<float>(viewport.y + viewport.h - y) - 0.5f};
    }

    bool Resize(int width, int height, std::string& error) {
        if (m_options.headless) {
            if (!m_renderer->ResizeHeadless(width, height, error))
                return false;
            ui::Screen::Set(width, height, m_options.dpi);
            return true;
        }
        SDL_SetWindowSize(m_renderer->GetCore()->window, width, height);
        // The size-changed event comes in a later frame; the layout follows at once all the same.
        FitScreenToWindow();
        m_ui->RequestPresent();
        int w = 0, h = 0;
        SDL_GetWindowSize(m_renderer->GetCore()->window, &w, &h);
        // False here means the window has another size than asked for, not that nothing happened:
        // the layout has already been fitted again.
        if (w != width || h != height) {
            error = "the window is " + std::to_string(w) + "x" + std::to_string(h) +
                    " instead of " + std::to_string(width) + "x" + std::to_string(height);
            return false;
        }
        return true;
    }

    void PollEvents() {
        ui::EventSystem& events = m_ui->Events();
        SDL_Event e;
        // Takes everything waiting, so input doesn't pile up from frame to frame.
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    engine::Application::Quit();
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    // A press on a bar is outside the phone.
                    if (e.button.button == SDL_BUTTON_LEFT && InScreen(e.button.x, e.button.y))
                        events.PointerDown(ToScreen(e.button.x, e.button.y));
                    break;
                case SDL_MOUSEBUTTONUP:
                    // No InScreen test, unlike the press: a drag that began on the screen may end
                    // on a bar, and its release must still arrive.
                    if (e.button.button == SDL_BUTTON_LEFT)
                        events.PointerUp(ToScreen(e.button.x, e.button.y));
                    break;
                case SDL_MOUSEMOTION:
                    events.PointerMove(ToScreen(e.motion.x, e.motion.y));
                    break;
                case SDL_KEYDOWN:
                    // Escape is the desktop's back button; a held key counts once.
                    if (!e.key.repeat &&
                        (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                        events.Back();
                    break;
                case SDL_MOUSEWHEEL: {
                    int x = 0, y = 0;
                    SDL_GetMouseState(&x, &y);
                    // preciseY keeps the fractions of a step that smooth wheels and touchpads
                    // report.
                    if (InScreen(x, y))
                        events.Scroll(ToScreen(x, y), e.wheel.preciseY);
                    break;
                }
                case SDL_WINDOWEVENT:
                    // Separate tests rather than a chain, because a size change must both refit
                    // the screen here and ask for a present below.
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                        FitScreenToWindow();
                    if (e.window.event == SDL_WINDOWEVENT_LEAVE)
                        events.PointerLeft();
                    // Moving from a 60 Hz display to a 144 Hz one shortens the interval from about
                    // 16.7 ms to 6.9 ms.
                    if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
                        m_engine.SetFrameInterval(DisplayFrameInterval());
                    // What the window showed may be gone: draw it again even if nothing changed.
                    if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                        e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                        e.window.event == SDL_WINDOWEVENT_SHOWN ||
                        e.window.event == SDL_WINDOWEVENT_RESTORED) {
                        m_ui->RequestPresent();
                    }
                    break;
                default:
                    break;
            }
        }
    }

    engine::Engine& m_engine;
    // Width and height stay as first asked for, even after Resize: FitScreenToWindow takes the
    // screen's shape from them each time.
    ui::FrontendOptions m_options;
    std::unique_ptr<SdlRenderer> m_renderer;
    std::unique_ptr<ui::UiRuntime> m_ui;
    std::unique_ptr<audio::AudioDevice> m_audio;
    // 0 means no hook is installed, as in headless runs.
    int m_inputHook = 0;
};

}  // namespace

}  // namespace sdl

namespace ui {

// Returns null when a step of Start fails, with that step's message in error; the half-built front
// end is destroyed on the way out.
std::unique_ptr<Frontend> Frontend::Create(engine::Engine& engine, const FrontendOptions& options,
                                           std::string& error) {
    auto frontend = std::make_unique<sdl::SdlFrontend>(engine, options);
    if (!frontend->Start(error))
        return nullptr;
    return frontend;
}

}  // namespace ui
