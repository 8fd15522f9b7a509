#pragma once

class QWidget;

namespace quenra::ui {

class HomeScreen;

// Makes the screen of one destination anew. Screens reach the hub and the home screen's
// lasting values (path texts, tunnel flag, switching destination) through home.
QWidget *makeScreen(int index, HomeScreen *home);

} // namespace quenra::ui
