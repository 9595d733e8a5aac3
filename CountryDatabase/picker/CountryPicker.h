#pragma once
// The module's country picker screen and its rows: a search field, a pinned
// header, the country table (Worldwide row, explanations, countries), a pinned
// footer and a bottom bar with Cancel and Done. Thin: the presenter decides,
// the screen marks rows, reports to its caller and leaves. GUI thread.

#include <QLabel>
#include <QPointer>
#include <QVariant>
#include <memory>
#include <vector>

#include "CountryDatabase/picker/CountryPickerPresenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/ViewController.h"

class QAbstractButton;
class QFrame;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace tavrine::countries {

// A host's toolbar search field posts its text here under the search bar event's name.
class PickerNotificationCenter : public QObject {
  Q_OBJECT
 public:
  static PickerNotificationCenter& defaultCenter();
  void post(const std::string& name, const QVariant& object) { emit posted(QString::fromStdString(name), object); }
 signals:
  void posted(const QString& name, const QVariant& object);
};

// One country: flag and name; the selection shown as a check mark or a coloured
// row, by the current configuration's theme.
class CountryCell : public QWidget {
  Q_OBJECT
 public:
  explicit CountryCell(QWidget* parent = nullptr);
  QPointer<QLabel> countryFlag;
  QPointer<QLabel> countryName;
  QPointer<QLabel> checkMark;
  CountryCellSelectionStyle cellSelectionStyle = CountryCellSelectionStyle::checkMark;
  void configure(const Country& country, const std::optional<HighlightedText>& highlightedName);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  void prepareForReuse();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_ = false;
  std::optional<QColor> selectedBackground_;
};

class FooterCell : public QWidget {
  Q_OBJECT
 public:
  explicit FooterCell(QWidget* parent = nullptr);
  QPointer<QLabel> footerNote;
  void configure(const FooterViewModel& model);
  void prepareForReuse();
};

class CountryPickerDelegate {
 public:
  virtual ~CountryPickerDelegate() = default;
  virtual void didSelectCountry(const std::shared_ptr<Country>& country) = 0;
  virtual void didDeselectCountry(const std::shared_ptr<Country>& country) = 0;
  virtual void didFinishCountrySelection(const std::vector<std::shared_ptr<Country>>& countries) = 0;
  virtual void didCancelCountrySelection() = 0;
};

class CountryPicker : public platform::ui::ViewController {
  Q_OBJECT
 public:
  // A presenter of its own over the module's provider, unless one is given (tests).
  explicit CountryPicker(std::shared_ptr<CountryProvider> provider = nullptr);
  ~CountryPicker() override;

  QPointer<QLineEdit> searchBar;
  QPointer<QListWidget> pickerView;
  QPointer<QLabel> pinnedHeaderDirections, pinnedFooterDirections;
  QPointer<QFrame> headerDirectionsContainer, footerDirectionsContainer;
  QPointer<QFrame> bottomToolbar, bottomToolbarSeparator;
  QPointer<QHBoxLayout> horizontalButtonStack;
  QPointer<QPushButton> defaultCancelButton, defaultDoneButton;
  std::shared_ptr<CountryPickerPresenter> presenter;

  const platform::rx::PublishRelay<std::pair<std::shared_ptr<Country>, bool>> countrySelectionRelay;
  const platform::rx::PublishRelay<std::vector<std::shared_ptr<Country>>> countrySelectionFinishedRelay;
  const platform::rx::PublishRelay<bool> countrySelectionWasCanceled;
  std::shared_ptr<CountryPickerDelegate> delegate;

  // Set before the view loads; the margins and bottom bar come from the first,
  // everything else from the second (setting the first sets both).
  const CountryPickerConfiguration& countryPickerConfiguration() const { return countryPickerConfiguration_; }
  void setCountryPickerConfiguration(CountryPickerConfiguration c);
  CountryPickerConfiguration pickerConfiguration;

  std::vector<std::shared_ptr<Country>> selectedCountries() const;
  Q_INVOKABLE void didSelectDone();
  Q_INVOKABLE void didSelectBack();
  Q_INVOKABLE void clearSelections();
  void userPerformedSearch(const QVariant& object);

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  class TableSource;
  void applyEdgeInsets();
  void configureBottomToolbar();
  void configurePinnedTexts();
  void makePresenter();
  void applyTheme();
  void bindPresenter();
  void configureTableView();
  void configureSearchBar();
  void observeSearchNotification();
  void dismissOrPop();
  void handle(const CellSelectionMeta& meta);
  void showSnapshot(const CountryPickerSnapshot& snapshot);
  void tableSelectionChanged(const std::vector<int>& selectedRows, const std::vector<int>& deselectedRows);

  std::shared_ptr<CountryProvider> provider_;
  CountryPickerConfiguration countryPickerConfiguration_;
  platform::rx::DisposeBag cancellables_;
  std::shared_ptr<TableSource> tableSource_;
  std::vector<IndexPath> rowPaths_;
  bool markingRows_ = false;
  QPointer<QVBoxLayout> content_;
};

}  // namespace tavrine::countries
