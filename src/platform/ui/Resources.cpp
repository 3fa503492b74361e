/*
 * Keeps one process-wide state behind static calls: the renderer, the assets folder, two caches
 * and the list of errors. A texture or font request goes through the shared cache template, which
 * resolves the path, loads through the current renderer and stores the result. Until a renderer is
 * set, requests that miss the cache give null and leave no entry, so they can be repeated later.
 */
#include "platform/ui/Resources.h"

#include <map>

#include "platform/engine/Log.h"

namespace ui {

namespace {
struct State {
    render::Renderer* renderer = nullptr;
    std::string assetsDir;
    std::string defaultFont;
    std::map<std::string, std::shared_ptr<render::Texture>, std::less<>> textures;
    std::map<std::string, std::shared_ptr<render::Font>, std::less<>> fonts;
    std::vector<std::string> errors;
};
// Built at the first call, so it doesn't depend on the order in which static objects are
// initialised.
State& S() {
    static State state;
    return state;
}

template <class T, class Load>
std::shared_ptr<T> Cached(std::map<std::string, std::shared_ptr<T>, std::less<>>& cache,
                          const std::string& path, Load load) {
    if (path.empty())
        return nullptr;
    // The key is the path as given, before the assets folder is joined to it; a hit may be a null
    // from an earlier failure.
    if (auto it = cache.find(path); it != cache.end())
        return it->second;
    render::Renderer* renderer = S().renderer;
    if (!renderer)
        return nullptr;
    std::string error;
    std::shared_ptr<T> loaded = load(*renderer, Resources::ResolvePath(path), error);
    if (!loaded)
        Resources::ReportError(error.empty() ? "Can't load '" + path + "'" : error);
    // Failures are cached too, so a missing file is reported once and not read every frame.
    cache.emplace(path, loaded);
    return loaded;
}
}  // namespace

void Resources::SetRenderer(render::Renderer* renderer) {
    if (renderer == S().renderer)
        return;
    // Cached objects came from the old renderer, so they go before the new one is stored; setting
    // the same one keeps them.
    S().textures.clear();
    S().fonts.clear();
    S().renderer = renderer;
}

render::Renderer* Resources::GetRenderer() {
    return S().renderer;
}

void Resources::SetAssetsDir(std::string dir) {
    S().assetsDir = std::move(dir);
}

std::string Resources::ResolvePath(const std::string& path) {
    // With the folder "data", "ui/a.png" becomes "data/ui/a.png", while "/tmp/a.png" stays as it
    // is.
    if (path.empty() || path.front() == '/' || S().assetsDir.empty())
        return path;
    return S().assetsDir + "/" + path;
}

std::shared_ptr<render::Texture> Resources::Texture(const std::string& path) {
    return Cached(S().textures, path,
                  [](render::Renderer& r, const std::string& p, std::string& e) {
                      return r.LoadTexture(p, e);
                  });
}

std::shared_ptr<render::Font> Resources::Font(const std::string& path) {
    return Cached(S().fonts, path, [](render::Renderer& r, const std::string& p, std::string& e) {
        return r.LoadFont(p, e);
    });
}

void Resources::SetDefaultFont(std::string path) {
    S().defaultFont = std::move(path);
}

std::shared_ptr<render::Font> Resources::DefaultFont() {
    return Font(S().defaultFont);
}

const std::vector<std::string>& Resources::Errors() {
    return S().errors;
}

void Resources::ReportError(const std::string& error) {
    engine::Log::Error(error);
    S().errors.push_back(error);
}

void Resources::ClearErrors() {
    S().errors.clear();
}

void Resources::Clear() {
    S().textures.clear();
    S().fonts.clear();
    S().errors.clear();
}

}  // namespace ui
