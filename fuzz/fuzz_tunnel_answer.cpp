// A tunnel back-end's answer: parsed, then checked that a token kept is one a command may hold.
#include "store/json_parse.h"
#include "tunnel/tunnel_checks.h"
#include "tunnel/tunnel_status.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace quenra;
    const JsonParse parsed = parseJson(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!parsed.ok())
        return 0;
    QString error;
    const std::optional<TunnelStatus> status = TunnelStatus::fromJson(parsed.value, &error);
    if (status && status->tunnelToken && !tunnelTokenProblem(*status->tunnelToken).isEmpty())
        std::abort();
    if (status) {
        for (const TunnelUrl &url : status->urls)
            static_cast<void>(browserAddressProblem(url.fullUrl));
    }
    return 0;
}
