#pragma once
// A row of joined, mutually exclusive segments, each with a title or an image. A click
// on a segment that is not selected selects it and emits valueChanged; setting the
// selection in code emits nothing. GUI thread.

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QToolButton;

namespace tavrine {

class SegmentedControl : public QWidget {
  Q_OBJECT
 public:
  static constexpr int noSegment = -1;
  explicit SegmentedControl(QWidget* parent = nullptr);
  int numberOfSegments() const { return static_cast<int>(segments_.size()); }
  void insertSegment(const QString& title, int index);
  // An image by the kit's asset name, shown instead of a title.
  void insertImageSegment(const std::string& imageName, int index);
  void removeSegment(int index);
  void removeAllSegments();
  void setTitle(const QString& title, int index);
  QString titleForSegment(int index) const;
  std::optional<std::string> imageForSegment(int index) const;
  void setWidth(int width, int index);
  int selectedSegmentIndex() const { return selected_; }
  void setSelectedSegmentIndex(int index);
  QToolButton* segmentButton(int index) const;

 signals:
  void valueChanged();

 private:
  void segmentClicked(QToolButton* button);
  void restyle();
  QHBoxLayout* row_;
  std::vector<QPointer<QToolButton>> segments_;
  std::vector<std::optional<std::string>> images_;
  int selected_ = noSegment;
};

}  // namespace tavrine
