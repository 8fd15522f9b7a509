#include "platform/registry.h"

#include <QRegularExpression>

namespace quenra::platform {

QList<RegistryValue> parseRegQuery(const QString &output) {
    static const QRegularExpression lineEnds(QStringLiteral("\\r\\n|\\r|\\n"));
    // The first REG_ word that stands between runs of two or more blanks (or ends the line).
    static const QRegularExpression typeColumn(QStringLiteral("\\s{2,}(REG_[A-Z0-9_]+)(?:\\s{2,}|\\s*$)"));
    QList<RegistryValue> values;
    for (const QString &raw : output.split(lineEnds)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("HKEY_")))
            continue;
        // Padded so that the type column is found the same way whatever the name.
        const QString padded = QStringLiteral("  ") + line;
        const QRegularExpressionMatch match = typeColumn.match(padded);
        if (!match.hasMatch())
            continue;
        RegistryValue value;
        value.name = padded.left(match.capturedStart()).trimmed();
        value.type = match.captured(1);
        const QString data = padded.mid(match.capturedEnd());
        if (value.type == u"REG_BINARY")
            value.bytes = QByteArray::fromHex(data.toLatin1());
        else if (value.type == u"REG_SZ" || value.type == u"REG_EXPAND_SZ")
            value.text = data;
        values.push_back(value);
    }
    return values;
}

} // namespace quenra::platform
