// The standard row of a list: optional icon, text, secondary text and a trailing
// accessory (checkmark or disclosure), with an optional separator line.
#pragma once

#include <string>

#include "platform/ui/CollectionViewCell.h"

class QLabel;

namespace platform::ui {

class ListCell : public CollectionViewCell {
  Q_OBJECT
 public:
  enum class Accessory { none, checkmark, disclosure };
  explicit ListCell(QWidget* parent = nullptr);

  void setText(const std::string& text);
  void setSecondaryText(const std::string& text);
  void setSymbol(const std::string& symbolName);
  void setAccessory(Accessory accessory);
  void setShowsSeparator(bool shows);
  std::string text() const;
  std::string secondaryText() const;
  void setSelected(bool selected) override;
  void prepareForReuse() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refreshColours();
  QLabel* icon_;
  QLabel* text_;
  QLabel* secondary_;
  QLabel* accessory_;
  std::string symbol_;
  Accessory accessoryKind_ = Accessory::none;
  bool separator_ = false;
};

}  // namespace platform::ui
