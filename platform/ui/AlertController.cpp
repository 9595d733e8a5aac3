#include "platform/ui/AlertController.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace platform::ui {

namespace {

// The answer the keyboard starts on shows its ring at once, as one reached by Tab does:
// Qt's own style rings the focus only in a window the keyboard has moved in.
class RingWhenFocused final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn && watched->isWidgetType() &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
      auto* w = static_cast<QWidget*>(watched);
      w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
      w->update();
    }
    return false;
  }
};

}  // namespace

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message, Style style)
    : title_(std::move(title)), message_(std::move(message)), style_(style) {
  modalPresentationStyle = PresentationStyle::formSheet;
  if (title_) setTitle(*title_);
}

void AlertController::addAction(AlertAction action) { actions_.push_back(std::move(action)); }

void AlertController::addTextField(std::function<void(QLineEdit&)> configure) {
  fieldConfigs_.push_back(std::move(configure));
}

std::vector<AlertAction> AlertController::displayedActions() const {
  std::vector<AlertAction> list = actions_;
  const bool sideBySide = style_ == Style::alert && list.size() == 2 && fieldConfigs_.empty();
  auto isCancel = [](const AlertAction& a) { return a.style == AlertAction::Style::cancel; };
  if (sideBySide)
    std::stable_partition(list.begin(), list.end(), isCancel);
  else
    std::stable_partition(list.begin(), list.end(), [&](const AlertAction& a) { return !isCancel(a); });
  return list;
}

void AlertController::loadView() {
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(20, 18, 20, 16);
  layout->setSpacing(10);
  if (title_) {
    auto* t = new QLabel(QString::fromStdString(*title_), root);
    QFont f = t->font();
    f.setBold(true);
    t->setFont(f);
    t->setWordWrap(true);
    layout->addWidget(t);
  }
  if (message_) {
    auto* m = new QLabel(QString::fromStdString(*message_), root);
    m->setWordWrap(true);
    layout->addWidget(m);
  }
  if (!listed_.empty()) {
    listView_ = new QListWidget(root);
    listView_->setObjectName(QStringLiteral("alertListedLines"));
    listView_->setAccessibleName(QString::fromStdString(title_.value_or(message_.value_or(""))));
    listView_->setWordWrap(true);
    listView_->setTextElideMode(Qt::ElideNone);
    listView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listView_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView_->setAlternatingRowColors(true);
    QStringList lines;
    lines.reserve(int(listed_.size()));
    for (const auto& line : listed_) lines.push_back(QString::fromStdString(line));
    listView_->addItems(lines);
    layout->addWidget(listView_, 1);
  }
  for (auto& configure : fieldConfigs_) {
    auto* field = new QLineEdit(root);
    if (configure) configure(*field);
    layout->addWidget(field);
    textFields_.push_back(field);
  }
  auto displayed = displayedActions();
  const bool row = style_ == Style::alert && displayed.size() <= 2 && fieldConfigs_.empty();
  auto* buttons = new QBoxLayout(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (row) buttons->addStretch(1);
  for (const auto& action : displayed) {
    auto* b = new QPushButton(QString::fromStdString(action.title), root);
    b->setEnabled(action.enabled);
    if (action.style == AlertAction::Style::destructive)
      b->setStyleSheet(QStringLiteral("color: #d70015"));
    else if (tintColor)
      b->setStyleSheet(QStringLiteral("color: %1").arg(QColor::fromRgb(*tintColor).name()));
    if (action.style == AlertAction::Style::defaultStyle && displayed.size() <= 2) b->setDefault(true);
    std::string title = action.title;
    QObject::connect(b, &QPushButton::clicked, this, [this, title] { tapAction(title); });
    buttons->addWidget(b);
    buttons_.emplace_back(action.title, b);
  }
  layout->addLayout(buttons);
  // The keyboard starts on the default answer (a field's alert: on its first field), so
  // Return gives it and Tab walks on from there, whether or not the window is active yet.
  QWidget* first = textFields_.empty() ? nullptr : static_cast<QWidget*>(textFields_.front());
  for (auto& [t, b] : buttons_)
    if (!first && b->isDefault() && b->isEnabled()) first = b;
  if (first) first->setFocus(Qt::OtherFocusReason);
  // However the keyboard comes to an answer (placed by the alert or by its screen), it shows.
  for (QLineEdit* field : textFields_) field->installEventFilter(new RingWhenFocused(field));
  for (auto& [t, b] : buttons_) b->installEventFilter(new RingWhenFocused(b));
  setView(root);
  preferredContentSize = root->sizeHint().expandedTo(QSize(320, 0));
  // A list takes the room a screen of 800 x 600 leaves, and scrolls within it.
  if (listView_) preferredContentSize = QSize(560, std::min(460, 200 + 24 * int(listed_.size())));
}

QPushButton* AlertController::buttonFor(const std::string& title) {
  view();
  for (auto& [t, b] : buttons_)
    if (t == title) return b;
  return nullptr;
}

bool AlertController::tapAction(const std::string& title) {
  auto it = std::find_if(actions_.begin(), actions_.end(), [&](const AlertAction& a) { return a.title == title; });
  if (it == actions_.end() || !it->enabled) return false;
  run(*it);
  return true;
}

void AlertController::run(const AlertAction& action) {
  AlertAction copy = action;
  auto keep = weak_from_this().lock();
  if (copy.rebuildsTheOpenersRow) leavesWithAChoice = true;
  dismiss(true);
  emit answered(copy.style);
  if (copy.handler) copy.handler(copy);
}

bool AlertController::pressesBegan(const KeyPress& press) {
  if (!press.isEscape()) return false;
  // Escape always closes: through the cancel button, else through the only
  // button there is (an "OK" that its caller may wait on), else without an answer.
  auto it = std::find_if(actions_.begin(), actions_.end(),
                         [](const AlertAction& a) { return a.style == AlertAction::Style::cancel; });
  if (it == actions_.end() && actions_.size() == 1) it = actions_.begin();
  if (it != actions_.end()) {
    run(*it);
  } else {
    auto keep = weak_from_this().lock();
    dismiss(true);
  }
  return true;
}

}  // namespace platform::ui
