#pragma once
// The generic screens most screens derive from: a form on a table view, a form on a
// collection view, a list on a collection view, and the read-only text screen.

#include <QPointer>

#include "Tavrine/ui_kit/BaseViewController.h"

class QLabel;

namespace tavrine {

// Screens that can sit in the inspector panel answer the toolbar's inspector item.
class ActsAsInspectorView {
 public:
  virtual ~ActsAsInspectorView() = default;
  virtual void didClickOnInspectorButton(QObject* sender) = 0;
};

class KeysInScopeViewDelegate {
 public:
  virtual ~KeysInScopeViewDelegate() = default;
  virtual void didClickOnScopeNotice() = 0;
};

// Shared behaviour of the two generic form screens.
class GenericFormScreen : public BaseViewController, public ActsAsInspectorView, public KeysInScopeViewDelegate {
  Q_OBJECT
 public:
  using BaseViewController::BaseViewController;
  QPointer<QWidget> keysInScopeView;
  void setupViews() override;
  void closeView(QObject* sender) override;
  Q_INVOKABLE void didClickOnInspectorButton(QObject* sender) override;
  Q_INVOKABLE void didClickOnScopeNotice() override {}

 protected:
  void buildForm(bool table);
};

class GenericCreateTableVC : public GenericFormScreen {
  Q_OBJECT
 public:
  explicit GenericCreateTableVC(platform::rx::SchedulerPtr scheduler)
      : GenericFormScreen(std::move(scheduler), "GenericCreateTableVC") {}

 protected:
  void loadView() override { buildForm(true); }
};

class GenericCreateCollectionVC : public GenericFormScreen {
  Q_OBJECT
 public:
  explicit GenericCreateCollectionVC(platform::rx::SchedulerPtr scheduler)
      : GenericFormScreen(std::move(scheduler), "GenericCreateCollectionVC") {}
  QPointer<QLabel> macTitleView;
  void setupViews() override;

 protected:
  void loadView() override;
};

class GenericCollectionVC : public BaseViewController {
  Q_OBJECT
 public:
  explicit GenericCollectionVC(platform::rx::SchedulerPtr scheduler)
      : BaseViewController(std::move(scheduler), "GenericCollectionVC") {}
  QPointer<QWidget> allOrNoneSelector;
  QPointer<QWidget> twoChoiceRadioButtonSelector;

 protected:
  void loadView() override;
};

class FreeFormTextViewController : public BaseViewController {
  Q_OBJECT
 public:
  explicit FreeFormTextViewController(platform::rx::SchedulerPtr scheduler)
      : BaseViewController(std::move(scheduler), "FreeFormTextViewController") {}
  std::shared_ptr<platform::ui::BarButtonItem> closeButton;
  QPointer<QLabel> freeFormText;
  std::string textToDisplay;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
};

}  // namespace tavrine
