#pragma once

#include <QMainWindow>

namespace tavrine {

// The program's main window; the panels and toolbar fill it in later.
class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace tavrine
