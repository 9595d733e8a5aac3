#pragma once
// Views that frame screens: the title views of navigation items, one column of the
// main window's split view, and the document picker that carries a tag saying what the
// picked documents are for. GUI thread.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/ColumnPosition.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/ui/FilePicker.h"

namespace platform::ui {
class NavigationItem;
}

namespace tavrine {

class NavBarView : public QWidget {
  Q_OBJECT
 public:
  static NavBarView* loadFromNib();
  QPointer<TavrineLabel> titleLabel;
  QPointer<ImageView> titleImage;
  int titleImageWidth() const;
  // Without keepsTitleImage the image is dropped and the title stands alone.
  void setTitle(const std::string& title, bool keepsTitleImage);

 private:
  explicit NavBarView(QWidget* parent = nullptr);
};

// The title view of the screens that stand for the program itself (home, welcome,
// the terms reader): the program's logo.
class NavBarWithLogoView : public QWidget {
  Q_OBJECT
 public:
  static NavBarWithLogoView* loadFromNib();
  // A new logo view as the item's title view, kept by `owner` until a bar shows it.
  static void installAsTitleView(platform::ui::NavigationItem& item, QWidget* owner);
  QPointer<ImageView> titleImage;

 private:
  explicit NavBarWithLogoView(QWidget* parent = nullptr);
};

// The bounds of a column's width; the split view reads and writes them while the user
// drags a separator.
struct ColumnWidth {
  int minWidth = 0;
  int maxWidth = 0;
  int currentWidth = 0;
};

class ColumnView : public QWidget {
  Q_OBJECT
 public:
  explicit ColumnView(QWidget* parent = nullptr) : QWidget(parent) {}
  QPointF originalCenter;
  QRect originalFrame;
  std::string purpose;
  // Which of the split view's columns it is, by the split view's own numbering.
  std::optional<int> column;
  std::optional<ColumnWidth> widthConstraints;
  ColumnPosition position = ColumnPosition::center;
};

// Opens documents for one purpose, named by its tag; the picked paths come back with
// the picker so the presenter can read the tag.
class TavrineDocumentPicker {
 public:
  // Content types are file extensions without dots; documents are opened in place.
  TavrineDocumentPicker(std::vector<std::string> contentTypes, bool asCopy);
  std::string tag;
  bool allowsMultipleSelection = false;
  const platform::ui::FilePickerRequest& request() const { return request_; }
  using Callback = std::function<void(const TavrineDocumentPicker& picker, const std::vector<std::string>& paths)>;
  void present(QWidget* parent, Callback didPickDocuments) const;

 private:
  platform::ui::FilePickerRequest request_;
};

}  // namespace tavrine
