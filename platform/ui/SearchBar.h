// A search field with the delegate calls screens use (text changed, search pressed,
// cancel, end of editing) and an optional debounced text callback. GUI thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QLineEdit;
class QTimer;

namespace platform::ui {

class SearchBar : public QWidget {
  Q_OBJECT
 public:
  explicit SearchBar(QWidget* parent = nullptr);

  std::string text() const;
  void setText(const std::string& text);
  void setPlaceholder(const std::string& text);
  QLineEdit* field() const { return field_; }
  bool autocapitalizes = false;  // kept for callers that set it; desktop fields never capitalise

  std::function<void(const std::string&)> textDidChange;
  std::function<void()> searchButtonClicked;  // Return
  std::function<void()> cancelButtonClicked;  // Escape or the clear button
  std::function<void()> textDidEndEditing;
  // Called with the text once it has not changed for `debounceMs` (0 turns it off).
  std::function<void(const std::string&)> debouncedTextDidChange;
  void setDebounceMs(int ms);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* field_;
  QTimer* debounce_;
};

}  // namespace platform::ui
