#pragma once

#include <QString>

namespace quenra {

// One shared location read from the back-end; only the location is kept.
struct CommunityPath {
    QString path;
};

} // namespace quenra
