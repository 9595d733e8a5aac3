#pragma once
// The view the last cell report pointed at (a status mark, a link, a help
// button): a cell sets it just before it reports, and the screen shows the
// adapter's answer there, the adapters knowing no widget. GUI thread.

#include <QPointer>
#include <QWidget>

namespace tavrine {

class ReportAnchor {
 public:
  void set(QWidget* view) { view_ = view; }
  // None once the view is gone.
  QWidget* view() const { return view_; }

 private:
  QPointer<QWidget> view_;
};

}  // namespace tavrine
