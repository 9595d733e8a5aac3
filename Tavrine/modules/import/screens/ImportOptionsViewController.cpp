/*
 * Builds the options form of one import file and rebuilds it whole each time the adapter publishes
 * its groups. loadView makes an empty scrolling column, and configureBindings then ties three
 * adapter streams to the Save buttons, the help button and render(). A click or an edit goes
 * straight back to the adapter with its group's section, so the choices live there and not in this
 * screen. On Save the adapter builds the file from them, and importOptionSelectionObserver
 * receives it before the screen leaves.
 */
#include "Tavrine/modules/import/screens/ImportOptionsViewController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <vector>

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/modules/import/screens/ImportRows.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/controls/LinkLabel.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using K = ImportOptionsGroup::Kind;

namespace {
// Unscaled pixels, compared with the summed size hints of a group's radio buttons plus 12 for
// each. Three buttons of 150 make 486 and share a line; four make 648 and are stacked.
constexpr int kChoicesLineWidth = 520;
}  // namespace

ImportOptionsViewController::ImportOptionsViewController(rx::SchedulerPtr genericScheduler,
                                                         std::shared_ptr<ImportOptionsAdapter> adapter)
    : BaseViewController(std::move(genericScheduler), "GenericCreateCollectionVC"), importOptionAdapter(std::move(adapter)) {
  // Read from the member, not the parameter: adapter was moved from in the initializer list and is
  // empty by now.
  nonSpecializedAdapter = importOptionAdapter;
}

void ImportOptionsViewController::loadView() {
  auto v = makeScrollingScreenView(15);
  // A negative spacing gives the rows the style's own distance back, in place of the 0 that
  // makeScrollingScreenView sets.
  v.rows->setSpacing(-1);
  scrollArea = v.scrollArea;
  form = v.content;
  addBottomBar(v);
  macStyleBottomBar = v.bottomBar;
  hasBottomBarHeightOutlet = true;
  setView(v.root);
}

void ImportOptionsViewController::setupViews() {
  setTitle(platform::strings::localized("file_specifications"));
  addCloseButton(false, true, true);
  addPrimaryActionButton(true, PrimaryActionType::save, false, false);
}

void ImportOptionsViewController::configureBindings() {
  // The subscriptions sit in this screen's own disposeBag, so a strong capture would keep the
  // screen alive through itself. Each handler locks the pointer and does nothing once the screen
  // is gone. shared_from_this() needs the screen to be held by a shared_ptr already.
  std::weak_ptr<BaseViewController> weakBase = std::static_pointer_cast<BaseViewController>(shared_from_this());
  auto self = [weakBase] { return std::static_pointer_cast<ImportOptionsViewController>(weakBase.lock()); };
  const auto main = rx::MainScheduler::instance();
  auto& a = *importOptionAdapter;
  a.shouldShowSaveButton.asObservable().observeOn(main).subscribe([self](bool enabled) {
    auto me = self();
    if (!me) return;
    if (me->primaryActionBarButton) me->primaryActionBarButton->setEnabled(enabled);
    if (me->macStyleBottomBar && me->macStyleBottomBar->primaryButton) me->macStyleBottomBar->primaryButton->setEnabled(enabled);
  }).disposed(disposeBag);
  a.helpButtonUrlRelay.asObservable().observeOn(main).subscribe([self](const std::optional<std::string>& url) {
    auto me = self();
    // The first address wins: once importOptionsUrl is set, later values are dropped, so the help
    // button is not added a second time.
    if (!me || !url || me->importOptionsUrl) return;
    me->importOptionsUrl = url;
    me->addHelpButton();
  }).disposed(disposeBag);
  a.groupsRelay.asObservable().observeOn(main).subscribe([self](const std::vector<ImportOptionsGroup>& groups) {
    if (auto me = self()) me->render(groups);
  }).disposed(disposeBag);
  // Comes after the subscriptions, so that whatever it publishes finds its handlers in place.
  a.formReady();
}

void ImportOptionsViewController::render(const std::vector<ImportOptionsGroup>& groups) {
  // The cast is unchecked and relies on makeScrollingScreenView giving the content widget a
  // QVBoxLayout.
  auto* rows = static_cast<QVBoxLayout*>(form->layout());
  // Old controls are hidden and detached at once but deleted later, so a rebuild set off by a
  // control's own signal does not free that control while it is still emitting.
  clearRows(*rows);
  // The handlers below live as long as their widgets; a weak pointer keeps them from prolonging
  // the adapter's life.
  std::weak_ptr<ImportOptionsAdapter> weak = importOptionAdapter;
  for (const auto& g : groups) {
    const auto section = g.section;
    switch (g.kind) {
      case K::header: {
        auto* label = new QLabel(QString::fromStdString(g.title), form);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        if (g.info) label->setToolTip(QString::fromStdString(*g.info));
        label->setMinimumHeight(int(macIdiomScale(75)) / 2);
        label->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
        rows->addWidget(label);
        break;
      }
      case K::choices: {
        auto* box = new QWidget(form);
        auto* group = new QButtonGroup(box);
        std::vector<QRadioButton*> radios;
        int width = 0;
        for (std::size_t i = 0; i < g.choices.size(); ++i) {
          auto* radio = new QRadioButton(QString::fromStdString(g.choices[i]), box);
          // A selected value that matches no index, such as -1, leaves the whole group unchecked.
          radio->setChecked(static_cast<int>(i) == g.selected);
          // The button's id is its index in g.choices, which is what idClicked later hands to
          // didSelectOption.
          group->addButton(radio, static_cast<int>(i));
          radios.push_back(radio);
          width += radio->sizeHint().width() + 12;
        }
        // Side by side while they fit the form's narrowest width, else one a line.
        const bool oneLine = width <= kChoicesLineWidth;
        QBoxLayout* line = oneLine ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        for (auto* radio : radios) {
          radio->setMinimumHeight(oneLine ? int(macIdiomScale(45)) : int(macIdiomScale(30)));
          line->addWidget(radio);
        }
        if (oneLine) line->addStretch(1);
        // idClicked comes from the user's clicks only, so the setChecked calls above report
        // nothing to the adapter.
        connect(group, &QButtonGroup::idClicked, box, [weak, section](int id) {
          if (auto a = weak.lock()) a->didSelectOption(section, id);
        });
        rows->addWidget(box);
        break;
      }
      case K::text: {
        auto* field = new QLineEdit(QString::fromStdString(g.text), form);
        // Zero or less keeps QLineEdit's default limit. With a positive limit, a starting text
        // that is longer is cut to it.
        if (g.maxNumberOfChars > 0) field->setMaxLength(g.maxNumberOfChars);
        // textEdited, unlike textChanged, stays silent when code sets the text, so only the user's
        // edits reach the adapter.
        connect(field, &QLineEdit::textEdited, field, [weak, section](const QString& t) {
          if (auto a = weak.lock()) a->didChangeText(section, t.toStdString());
        });
        rows->addWidget(field);
        break;
      }
      case K::check: {
        auto* check = new QCheckBox(QString::fromStdString(g.title), form);
        check->setChecked(g.selected == 1);
        check->setMinimumHeight(int(macIdiomScale(45)));
        // Ticking and unticking make the same call, with option 0. The new state is not passed on,
        // so the adapter has to go by the value it holds.
        connect(check, &QCheckBox::clicked, check, [weak, section](bool) {
          if (auto a = weak.lock()) a->didSelectOption(section, 0);
        });
        rows->addWidget(check);
        break;
      }
      case K::description: {
        // Its link is a Tab stop of its own (LinkLabel).
        auto* label = new LinkLabel(QString::fromStdString(g.title), form);
        label->setWordWrap(true);
        if (g.link) {
          label->setTextFormat(Qt::RichText);
          label->setText(label->text() + QStringLiteral(" <a href=\"%1\">%2</a>")
                                             .arg(QString::fromStdString(*g.link),
                                                  QString::fromStdString(platform::strings::localized("common_learn_more"))));
          // Copied into the handler, which then needs nothing of the screen. An opener set after
          // this point is picked up only at the next render.
          auto opener = externalLinkOpener;
          connect(label, &QLabel::linkActivated, label, [opener](const QString& href) {
            if (opener) opener->open(href.toStdString());
          });
        }
        rows->addWidget(label);
        break;
      }
    }
  }
  // Takes the spare height, so that a short form stays at the top. clearRows removes it with the
  // rows.
  rows->addStretch(1);
}

void ImportOptionsViewController::didSelectDone() {
  // Without an observer the file is not even built.
  if (importOptionSelectionObserver) importOptionSelectionObserver(importOptionAdapter->buildImportFile());
}

void ImportOptionsViewController::didTapSaveAndDismissButton() {
  didSelectDone();
  dismissOrPop();
}

void ImportOptionsViewController::didSelectHelp(QObject*) {
  if (importOptionsUrl && externalLinkOpener) externalLinkOpener->open(*importOptionsUrl);
}

void ImportOptionsViewController::viewWillDismiss() {
  BaseViewController::viewWillDismiss();
  // Assigning a fresh bag disposes of the subscriptions the adapter kept in the old one.
  importOptionAdapter->disposeBag = rx::DisposeBag();
}

}  // namespace tavrine
