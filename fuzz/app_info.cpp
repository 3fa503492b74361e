// An asset folder's app.json of arbitrary bytes: read within its limits, never a crash, and an
// identity only when it is whole (a reverse-DNS id, both names, a version).

#include <fstream>

#include "FuzzSupport.h"
#include "app/AppInfo.h"
#include "app/Showcase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::TempFolder folder;
    {
        std::ofstream out(folder.Path() / "app.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    auto info = showcase::ReadAppInfo(folder.Path(), error);
    fuzz::Check(info.has_value() == error.empty(), "an app.json is read, or says why not");
    if (info) {
        fuzz::Check(showcase::IsReverseDns(info->id), "an identity's id is reverse DNS");
        fuzz::Check(!info->nameEn.empty() && !info->nameRu.empty() && info->versionCode > 0,
                    "an identity has both names and a version");
        fuzz::Check(size <= 64 * 1024, "an app.json over 64 KB is refused");
    }
    return 0;
}
