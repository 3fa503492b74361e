// One GET through the real web layer, for its peak memory under /usr/bin/time -v: the body the
// request holds, as the platform's limits and an optional kept start allow.
// Usage: web_body_peak URL [KEPT_BYTES]

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "backends/curl/CurlTransport.h"
#include "platform/web/WebRequest.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL [KEPT_BYTES]\n", argv[0]);
        return 2;
    }
    web::CurlTransport::GlobalInit();
    web::WebLimits limits = web::GetLimits();
    limits.stallTimeoutSeconds = 60;
    web::SetLimits(limits);
    web::SetTransport(std::make_shared<web::CurlTransport>());
    auto request = web::WebRequest::Get(argv[1]);
    if (argc > 2)
        request->SetKeptBodyBytes(std::strtoull(argv[2], nullptr, 10));
    request->SendWebRequest();
    request->WaitBlocking();
    std::printf("%s: %s; %llu bytes long, %zu held (capacity %zu)\n",
                web::Describe(request->Result()), request->Error().c_str(),
                static_cast<unsigned long long>(request->BodyLength()), request->Bytes().size(),
                request->Bytes().capacity());
    web::SetTransport(nullptr);
    return 0;
}
