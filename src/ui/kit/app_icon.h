#pragma once

#include <QPixmap>

namespace quenra::ui {

// The application icon at a size with rounded corners; a null pixmap when the image cannot be
// loaded, so that each place draws its own stand-in.
QPixmap roundedAppIcon(int size, qreal radius, qreal devicePixelRatio);

} // namespace quenra::ui
