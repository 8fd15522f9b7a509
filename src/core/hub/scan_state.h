#pragma once

namespace quenra {

// One feature's scan: idle until its first run, then scanning and done; never idle again.
enum class ScanState { idle, scanning, done };

} // namespace quenra
