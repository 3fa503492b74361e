#include "backends/desktop/AddonArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kManifest = "manifest.json";
constexpr size_t kChunk = 64 * 1024;

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// The pack root a manifest entry names, or nothing if the entry is not a manifest.
std::optional<std::string> ManifestRoot(std::string_view name) {
    if (name == kManifest)
        return std::string();
    if (name.size() > kManifest.size() && name.ends_with(kManifest) &&
        name[name.size() - kManifest.size() - 1] == '/') {
        return std::string(name.substr(0, name.size() - kManifest.size() - 1));
    }
    return std::nullopt;
}

bool IsWithin(std::string_view name, std::string_view root) {
    return root.empty() ||
           (name.size() > root.size() && name.starts_with(root) && name[root.size()] == '/');
}

// Reads a whole entry; the size comes from the data, not from what the archive claims.
bridge::Result<std::string> ReadEntry(zip_t* zip, zip_uint64_t index) {
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file)
        return bridge::Result<std::string>::Fail(zip_strerror(zip));
    std::string text;
    char buffer[kChunk];
    for (;;) {
        zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            std::string error = zip_file_strerror(file);
            zip_fclose(file);
            return bridge::Result<std::string>::Fail(error);
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    if (int code = zip_fclose(file); code != 0) {
        return bridge::Result<std::string>::Fail(ZipErrorText(code));
    }
    return bridge::Result<std::string>::Ok(std::move(text));
}

std::optional<std::string> ManifestType(const std::string& text) {
    auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false,
                                      /*ignore_comments=*/true);
    if (!json.is_object())
        return std::nullopt;
    auto header = json.find("header");
    auto modules = json.find("modules");
    if (header == json.end() || !header->is_object())
        return std::nullopt;
    if (modules == json.end() || !modules->is_array() || modules->empty())
        return std::nullopt;
    const auto& first = modules->front();
    if (!first.is_object())
        return std::nullopt;
    auto type = first.find("type");
    if (type == first.end() || !type->is_string())
        return std::nullopt;
    return type->get<std::string>();
}

}  // namespace

struct AddonArchive::Archive {
    zip_t* zip = nullptr;
    std::string fileName;
    ~Archive() {
        if (zip)
            zip_discard(zip);
    }
};

AddonArchive::AddonArchive(std::unique_ptr<Archive> archive) : m_archive(std::move(archive)) {}
AddonArchive::AddonArchive(AddonArchive&&) noexcept = default;
AddonArchive& AddonArchive::operator=(AddonArchive&&) noexcept = default;
AddonArchive::~AddonArchive() = default;

bool AddonArchive::IsSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bridge::Result<AddonArchive> AddonArchive::Open(const fs::path& path) {
    using R = bridge::Result<AddonArchive>;
    const std::string file = path.filename().string();

    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return R::Fail("cannot read " + path.string() + ": " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode))
        return R::Fail("cannot read " + path.string() + ": not a file");

    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip) {
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS) {
            return R::Fail(file + " is not an add-on archive: " + ZipErrorText(code));
        }
        return R::Fail("cannot read " + path.string() + ": " + ZipErrorText(code));
    }
    auto archive = std::make_unique<Archive>();
    archive->zip = zip;
    archive->fileName = file;

    std::vector<std::string> roots;
    std::vector<zip_uint64_t> manifests;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (!name)
            return R::Fail(file + ": " + zip_strerror(zip));
        if (!IsSafeEntryName(name)) {
            return R::Fail(file + ": entry \"" + name + "\" would leave the target folder");
        }
        if (auto root = ManifestRoot(name)) {
            roots.push_back(std::move(*root));
            manifests.push_back(static_cast<zip_uint64_t>(i));
        }
    }
    if (roots.empty())
        return R::Fail(file + " is not an add-on archive: no pack manifest");

    // A manifest inside another pack's folder belongs to that pack.
    std::vector<size_t> order(roots.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return roots[a].size() < roots[b].size(); });
    AddonArchive result(std::move(archive));
    for (size_t index : order) {
        const std::string& root = roots[index];
        bool nested = std::any_of(result.m_packs.begin(), result.m_packs.end(),
                                  [&](const AddonPack& pack) { return IsWithin(root, pack.root); });
        if (nested)
            continue;
        const std::string entry = root.empty() ? std::string(kManifest) : root + "/manifest.json";
        auto text = ReadEntry(zip, manifests[index]);
        if (!text)
            return R::Fail(file + ": " + entry + ": " + text.Error());
        auto type = ManifestType(text.Value());
        if (!type)
            return R::Fail(file + ": " + entry + " is not a pack manifest");
        std::string stem = path.stem().string();
        std::string folder = !root.empty() ? root : (IsPlainName(stem) ? stem : "pack");
        result.m_packs.push_back(AddonPack{root, std::move(folder), std::move(*type)});
    }
    return R::Ok(std::move(result));
}

bridge::Result<void> AddonArchive::ExtractPacks(const fs::path& folder) const {
    using R = bridge::Result<void>;
    zip_t* zip = m_archive->zip;
    const std::string& file = m_archive->fileName;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    std::vector<char> buffer(kChunk);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* entryName = zip_get_name(zip, index, 0);
        if (!entryName)
            return R::Fail(file + ": " + zip_strerror(zip));
        const std::string name = entryName;
        auto pack = std::find_if(m_packs.begin(), m_packs.end(),
                                 [&](const AddonPack& p) { return IsWithin(name, p.root); });
        if (pack == m_packs.end())
            continue;
        const std::string relative = pack->root.empty() ? name : name.substr(pack->root.size() + 1);
        if (relative.empty() || relative == "/")
            continue;
        const fs::path target = folder / pack->folder / relative;
        std::error_code error;
        if (name.back() == '/') {
            fs::create_directories(target, error);
            if (error)
                return R::Fail("cannot write " + target.string() + ": " + error.message());
            continue;
        }
        fs::create_directories(target.parent_path(), error);
        if (error) {
            return R::Fail("cannot write " + target.parent_path().string() + ": " +
                           error.message());
        }

        zip_file_t* in = zip_fopen_index(zip, index, 0);
        if (!in)
            return R::Fail(file + ": " + name + ": " + zip_strerror(zip));
        std::FILE* out = std::fopen(target.c_str(), "wb");
        if (!out) {
            std::string reason = std::strerror(errno);
            zip_fclose(in);
            return R::Fail("cannot write " + target.string() + ": " + reason);
        }
        std::string failure;
        for (;;) {
            zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
            if (n < 0) {
                failure = file + ": " + name + ": " + zip_file_strerror(in);
                break;
            }
            if (n == 0)
                break;
            if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) !=
                static_cast<size_t>(n)) {
                failure = "cannot write " + target.string() + ": " + std::strerror(errno);
                break;
            }
        }
        if (int code = zip_fclose(in); code != 0 && failure.empty()) {
            failure = file + ": " + name + ": " + ZipErrorText(code);
        }
        if (std::fclose(out) != 0 && failure.empty()) {
            failure = "cannot write " + target.string() + ": " + std::strerror(errno);
        }
        if (!failure.empty())
            return R::Fail(failure);
    }
    return R::Ok();
}

}  // namespace desktop
