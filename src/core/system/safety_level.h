#pragma once

#include <QString>

namespace quenra {

// How safe deleting a target is. The order matters: a level's position picks its badge.
enum class SafetyLevel { safe, caution, risky };

inline QString safetyLevelName(SafetyLevel level) {
    switch (level) {
    case SafetyLevel::safe:
        return QStringLiteral("safe");
    case SafetyLevel::caution:
        return QStringLiteral("caution");
    case SafetyLevel::risky:
        return QStringLiteral("risky");
    }
    return {};
}

} // namespace quenra
