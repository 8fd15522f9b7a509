#include "platform/registry.h"

#include "platform/process_runner.h"

namespace quenra::platform {

std::optional<QList<RegistryValue>> registryValues(const QString &key) {
    // There is no registry here: a `reg` on PATH stands in for one, as Windows' own would print.
    const ProcessResult result =
        runProcess(QStringLiteral("reg"), {QStringLiteral("query"), key}, {}, kShortToolTimeoutMs);
    if (!result.ok())
        return std::nullopt;
    return parseRegQuery(result.out);
}

} // namespace quenra::platform
