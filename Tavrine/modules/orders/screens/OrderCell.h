#pragma once
// The card of one human-translation order: its name with the confirmation
// code, its keys and words, its status, the ordered languages as chips (two to
// a row, at most eight: seven and a "plus n more" chip), who ordered it and
// when, and, while it runs or once completed, its progress with a percentage.
// A click opens the order while orders are managed; a selection circle or a
// remove mark follow the other workflows. GUI thread.

#include <QPointer>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Tavrine/orders/OrderViewModel.h"
#include "Tavrine/settings/screens/EntityCard.h"

class QGridLayout;
class QHBoxLayout;
class QProgressBar;

namespace tavrine {

class TavrineLabel;
class TavrineView;

// The chips of an order's languages: all of them up to eight, else seven and a text.
std::vector<std::variant<KnownLanguage, std::string>> orderedLanguageChips(const std::vector<KnownLanguage>& languages);

// One language chip: the name on a rounded background.
class OrderedLangCellView : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit OrderedLangCellView(QWidget* parent = nullptr);
  QPointer<TavrineLabel> languageName;
  QPointer<TavrineView> corneredView;
  void configure(const KnownLanguage& language);
  void configure(const std::string& text);
};

// A language name for fixed layouts.
class OrderedLangView : public QWidget {
  Q_OBJECT
 public:
  explicit OrderedLangView(QWidget* parent = nullptr);
  QPointer<QWidget> contentView;
  QPointer<TavrineLabel> languageName;
};

class OrderCell : public EntityCard {
  Q_OBJECT
 public:
  explicit OrderCell(QWidget* parent = nullptr);

  QPointer<TavrineLabel> orderName, orderScope, currentStatus, orderedLanguages;
  QPointer<TavrineLabel> orderedByTitle, orderedBy, orderDateTitle, orderDate, progressPercentage;
  QPointer<TavrineView> orderedByContainer, orderDateContainer;
  QPointer<QWidget> progressViewContainer, languagesCollectionView;
  QPointer<QProgressBar> progressView;
  std::optional<OrderViewModel> viewModel;

  void configure(const OrderViewModel& order, std::optional<float> progress, std::optional<std::string> progressText,
                 const UiState& state, std::weak_ptr<EntityInteractionDelegate2> delegate);
  void applyLanguagesSnapshot();
  // The chips shown now, in order.
  std::vector<OrderedLangCellView*> chips() const;
  void prepareForReuse() override;
  // The keyboard's current card shows the selection colour at its edge.
  void setSelected(bool selected) override;

 protected:
  // Orders are neither edited nor deleted from a menu.
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void clear();
  QPointer<QGridLayout> chipGrid_;
};

}  // namespace tavrine
