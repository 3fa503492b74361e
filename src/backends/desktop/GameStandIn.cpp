#include "backends/desktop/GameStandIn.h"

#include <random>
#include <system_error>

#include "backends/desktop/AddonArchive.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A sibling that no other import uses, hidden so a half-made one never looks like an add-on.
fs::path FreshSibling(const fs::path& folder, const std::string& name, const char* purpose) {
    std::random_device device;
    return folder / ("." + name + "." + purpose + "-" + std::to_string(device()));
}

}  // namespace

bool GameStandIn::IsInstalled() const {
    std::error_code ignored;
    return !m_switchedOff.load(std::memory_order_relaxed) && fs::is_directory(m_folder, ignored);
}

bridge::Result<fs::path> GameStandIn::Import(const fs::path& archivePath,
                                             std::string installName) const {
    using R = bridge::Result<fs::path>;
    if (!IsInstalled())
        return R::Fail("Minecraft is not installed");
    if (installName.empty())
        installName = archivePath.stem().string();
    if (!IsPlainName(installName))
        return R::Fail("invalid save-file name \"" + installName + "\"");

    auto archive = AddonArchive::Open(archivePath);
    if (!archive)
        return R::Fail(archive.Error());

    std::error_code error;
    const fs::path staging = FreshSibling(m_folder, installName, "import");
    if (!fs::create_directory(staging, error)) {
        return R::Fail("cannot write " + staging.string() + ": " +
                       (error ? error.message() : "exists"));
    }
    auto cleanUp = [&] {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
    };
    if (auto extracted = archive.Value().ExtractPacks(staging); !extracted) {
        cleanUp();
        return R::Fail(extracted.Error());
    }

    // The previous import is set aside first and removed only once the new one is in place.
    const fs::path target = m_folder / installName;
    const fs::path previous = FreshSibling(m_folder, installName, "previous");
    const bool hadPrevious = fs::exists(fs::symlink_status(target));
    if (hadPrevious) {
        fs::rename(target, previous, error);
        if (error) {
            cleanUp();
            return R::Fail("cannot replace " + target.string() + ": " + error.message());
        }
    }
    fs::rename(staging, target, error);
    if (error) {
        std::error_code ignored;
        if (hadPrevious)
            fs::rename(previous, target, ignored);
        cleanUp();
        return R::Fail("cannot write " + target.string() + ": " + error.message());
    }
    if (hadPrevious)
        fs::remove_all(previous, error);
    return R::Ok(target);
}

}  // namespace desktop
