#include "Tavrine/app/MainWindow.h"

#include <QLabel>

namespace tavrine {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle("Tavrine");
  setMinimumSize(1024, 786);
  auto* label = new QLabel("Tavrine", this);
  label->setAlignment(Qt::AlignCenter);
  setCentralWidget(label);
}

}  // namespace tavrine
