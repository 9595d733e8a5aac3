#pragma once
// Where a long task stands: the progress bar with its percentage, and one stop of a
// vertical step indicator (a marker with connectors to the steps above and below).
// GUI thread.

#include <QPointer>
#include <QWidget>

#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"

class QLabel;
class QProgressBar;

namespace tavrine {

class TavrineProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit TavrineProgressBar(QWidget* parent = nullptr);
  QPointer<QWidget> contentView;
  QPointer<QLabel> percentageIndicator;
  QPointer<QProgressBar> progressBar;
  // Where the percentage sits: pinned to the leading edge (required) rather than
  // centred or trailing (low priority).
  int invisibleTrackersLeading = 0;
  int percentageLeadingPriority = 1000;
  int percentageTrailingPriority = 250;
  int percentageCenterXPriority = 250;
  QSize sizeHint() const override { return {150, 26}; }
};

// A state of a step: the first and the last may use the terminal marker.
struct StepState {
  enum class Kind { last, first, middle, none };
  Kind kind = Kind::none;
  bool usesTerminalMarker = false;
  static StepState last(bool terminal) { return {Kind::last, terminal}; }
  static StepState first(bool terminal) { return {Kind::first, terminal}; }
  static StepState middle() { return {Kind::middle, false}; }
  static StepState none() { return {Kind::none, false}; }
};

class StepView : public QWidget {
  Q_OBJECT
 public:
  explicit StepView(QWidget* parent = nullptr);
  QPointer<QWidget> contentView;
  QPointer<TavrineLabel> stepLabel;
  QPointer<ImageView> topStepExtension, topStep, topStepTerminal;
  QPointer<ImageView> bottomStepExtension, bottomStep, bottomStepTerminal;
  QString stepContents() const { return stepContents_; }
  void setStepContents(const QString& text);
  // Only the parts listed for a state change; the others keep what they had.
  void setStepState(StepState state);
  // The part is drawn (label colour) rather than blank (clear).
  static bool isDrawn(const ImageView* part);
  QSize sizeHint() const override { return {90, 90}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString stepContents_ = "Step";
};

}  // namespace tavrine
