// The floor of a start: a Qt Widgets window of a few widgets, saved as an
// image once it is shown, then the program ends.
//
//   startup_bare_window FILE.bmp
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString out = QString::fromLocal8Bit(argv[1]);
  QMainWindow window;
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(new QLabel("Sign in"));
  layout->addWidget(new QPushButton("Continue"));
  window.setCentralWidget(central);
  window.resize(900, 700);
  window.show();
  QTimer::singleShot(0, &app, [&] {
    window.grab().save(out);
    QApplication::quit();
  });
  return app.exec();
}
