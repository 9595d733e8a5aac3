// The team road's deliveries, in the owner's real main window: human
// translation of a second language ordered from the project's actions against
// the translation and payment services (a declined card, then a good one), the
// translations the service delivers landing in the keys and the invoice saved
// as a file and read back; a Git integration set up against the Git host and
// run, its pull request holding the files an export of the project makes.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/billing/screens/BillingAddressScreens.h"
#include "Tavrine/billing/screens/PaymentScreens.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/e2e/DeliveryTestSupport.h"
#include "Tavrine/e2e/MainRoadTestSupport.h"
#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "Tavrine/e2e/TeamRoadDeliverySteps.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/git/screens/CreateGitIntegrationViewController.h"
#include "Tavrine/git/screens/GitIntegrationCell.h"
#include "Tavrine/git/screens/GithubIntStepViews.h"
#include "Tavrine/git/screens/IntegrationsViewController.h"
#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/modules/export/screens/CreateTemplateViewController.h"
#include "Tavrine/modules/export/screens/ExportCompleteViewController.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/export/templates/ExportTemplateViewModel.h"
#include "Tavrine/wizard/screens/FileFormatsViewController.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/modules/auth/screens/SignUpViewController.h"
#include "Tavrine/modules/auth/screens/VerifyEmailViewController.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "Tavrine/modules/import/adapters/ImportAdapter.h"
#include "Tavrine/modules/import/screens/ImportResultsViewController.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/orders/OrderMoney.h"
#include "Tavrine/modules/orders/screens/InvoiceFile.h"
#include "Tavrine/modules/orders/screens/ManageOrderScreens.h"
#include "Tavrine/modules/orders/screens/OrderCompleteScreen.h"
#include "Tavrine/modules/orders/screens/OrderScreens.h"
#include "Tavrine/modules/organizations/screens/CreateOrgViewController.h"
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/http/HttpClient.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace delivery_road {

using e2e::buttonWithText;
using e2e::click;
using e2e::describeScreen;
using e2e::eventually;
using e2e::fieldWithPlaceholder;
using e2e::valuesOf;
using e2e::typeInto;
using e2e::visibleWidgets;
using e2e::widgetShowing;
namespace fs = std::filesystem;


// The collection cell that holds the visible label showing `text` (whole, or
// a part of it when `part`), under `root` or in any window.
platform::ui::CollectionViewCell* cellShowing(const QString& text, QWidget* root = nullptr, bool part = false) {
  auto labels = visibleWidgets<QLabel>(root, [&](QLabel* l) {
    const QString shown = e2e::plainText(l);
    return e2e::onScreen(l) && (part ? shown.contains(text) : shown == text);
  });
  for (QLabel* label : labels)
    for (QWidget* w = label; w; w = w->parentWidget())
      if (auto* cell = qobject_cast<platform::ui::CollectionViewCell*>(w)) return cell;
  return nullptr;
}


// The owner's program on the road: what the steps drive, found in its own windows only.
struct Owner {
  std::shared_ptr<DIFactory> factory;
  MainWindow* window = nullptr;
  std::function<void(const std::string&)> shot;  // a numbered picture of the step
  std::function<std::vector<QWidget*>()> windows;  // its visible windows, sheets and dialogs
  fs::path folder;  // a folder of the test's own for the files the user saves
  std::function<void(const std::string&, QWidget*)> shotOfWindow;  // a picture of another of its windows
  std::shared_ptr<platform::docdb::Database> db;  // its client of the team server

  platform::ui::ViewController* center() const {
    return window->mainViewController()->layout()->model().topViewController(panels::Panel::center());
  }
  template <class T>
  T* centerIs(int seconds = 20) const {
    T* screen = nullptr;
    eventually([&] { return (screen = dynamic_cast<T*>(center())) != nullptr; }, seconds);
    return screen;
  }
  QWidget* showing(const QString& text) const {
    for (QWidget* w : windows())
      if (QWidget* found = widgetShowing(text, w)) return found;
    return nullptr;
  }
  QAbstractButton* button(const QString& text) const {
    for (QWidget* w : windows())
      if (QAbstractButton* found = buttonWithText(text, w)) return found;
    return nullptr;
  }
  template <class T>
  T* first() const {
    for (QWidget* w : windows()) {
      auto found = visibleWidgets<T>(w);
      if (!found.empty()) return found.front();
    }
    return nullptr;
  }
};

// The window toolbar's "Go back" until the project's actions show (the
// toolbar is set up again as screens settle, so a click may miss its button).
bool backToTheProjectsActions(const Owner& owner) {
  auto arrived = [&] { return owner.showing("Manage translations") != nullptr; };
  for (int tries = 0; tries < 6 && !arrived(); ++tries) {
    // A screen's own "Go back" first (a summary in the centre), else the toolbar's.
    auto own = visibleWidgets<QPushButton>(owner.window, [](QPushButton* b) {
      return e2e::shownText(b) == "Go back" && b->isEnabled() && e2e::onScreen(b);
    });
    if (!own.empty()) {
      click(own.front());
    } else {
      for (auto* toolbar : visibleWidgets<QToolBar>(owner.window))
        for (auto* button : visibleWidgets<QToolButton>(toolbar, [](QToolButton* b) { return b->text() == "Go back" && b->isEnabled(); })) {
          click(button);
          break;
        }
    }
    if (eventually(arrived, 3)) return true;
  }
  return arrived();
}

// ---- step 4: human translation ordered, paid, delivered, invoiced

// The order wizard's page once it is the one shown.
template <class T>
T* pageOf(CreateOrderViewController& wizard, std::shared_ptr<T> CreateOrderViewController::*member) {
  T* page = nullptr;
  eventually([&] {
    auto& shown = wizard.*member;
    page = shown && wizard.shownPage == shown ? shown.get() : nullptr;
    return page && page->view() && page->view()->isVisible();
  });
  return page;
}

// The primary button of a wizard page's bottom bar once it is enabled.
QPushButton* enabledPrimary(BaseViewController* page, int seconds = 20) {
  if (!page) return nullptr;
  QPushButton* button = nullptr;
  eventually([&] {
    button = page->macStyleBottomBar ? page->macStyleBottomBar->primaryButton.data() : nullptr;
    return button && button->isEnabled() && button->isVisible();
  }, seconds);
  return button && button->isEnabled() ? button : nullptr;
}

void orderHumanTranslation(Owner& owner, e2e::DeliveryServices& services, const QString& languageRow,
                           OrderViewModel& placed) {
  click(owner.showing("Order translations"));
  auto* orders = owner.centerIs<ManageOrdersViewController>();
  ROAD_STEP(orders);
  CreateNewCCell* create = nullptr;
  ROAD_STEP(eventually([&] {
    auto cards = visibleWidgets<CreateNewCCell>(orders->view());
    create = cards.empty() ? nullptr : cards.front();
    return create && create->createNewButtonContainer && e2e::onScreen(create->createNewButtonContainer);
  }));
  owner.shot("orders-empty");
  click(create->createNewButtonContainer);
  auto* wizard = owner.centerIs<CreateOrderViewController>();
  ROAD_STEP(wizard);

  // Every key of the project, no filter.
  auto* scope = pageOf(*wizard, &CreateOrderViewController::manageFiltersVC);
  ROAD_STEP(scope);
  QPushButton* next = wizard->pageNextButton;
  ROAD_STEP(eventually([&] { return next && next->isEnabled() && e2e::onScreen(next); })) << "every key is in the order's scope";
  owner.shot("order-scope");
  click(next);

  // The language to order.
  auto* languages = pageOf(*wizard, &CreateOrderViewController::projectLangsVC);
  ROAD_STEP(languages);
  platform::ui::CollectionViewCell* row = nullptr;
  ROAD_STEP(eventually([&] { return (row = cellShowing(languageRow, languages->view(), true)) != nullptr; }));
  // The order comes with every language ticked: a click unticks each other one, and ticks this one.
  platform::ui::CollectionView* cards = languages->mainCollectionView;
  const int section = static_cast<int>(ProjectLangsSection::projectLanguages);
  ROAD_STEP(eventually([&] { return !cards->indexPathsForSelectedItems().empty(); })) << "the default languages";
  for (int i = 0; i < cards->numberOfItems(section); ++i) {
    auto* cell = cards->cellForItem({section, i});
    if (cell && cards->isSelected({section, i}) != (cell == row)) click(cell);
  }
  ROAD_STEP(eventually([&] {
    const auto ticked = cards->indexPathsForSelectedItems();
    return ticked.size() == 1 && cards->cellForItem(ticked.front()) == row;
  })) << "the language alone is ticked";
  next = enabledPrimary(languages);
  ROAD_STEP(next);
  owner.shot("order-language");
  click(next);

  // No add-ons.
  auto* addons = pageOf(*wizard, &CreateOrderViewController::orderAddonsVC);
  ROAD_STEP(addons);
  next = enabledPrimary(addons);
  ROAD_STEP(next);
  owner.shot("order-addons");
  click(next);

  // The quote the service gives.
  auto* quote = pageOf(*wizard, &CreateOrderViewController::getQuoteVC);
  ROAD_STEP(quote);
  next = enabledPrimary(quote, 60);
  ROAD_STEP(next) << "the quote came";
  ASSERT_GE(services.translations.quotes(), 1);
  owner.shot("order-quote");
  click(next);

  // The billing address: the organisation's first, made on the form.
  auto* addresses = pageOf(*wizard, &CreateOrderViewController::manageAddressesVC);
  ROAD_STEP(addresses);
  CreateNewCCell* newAddress = nullptr;
  ROAD_STEP(eventually([&] {
    auto cards = visibleWidgets<CreateNewCCell>(addresses->view());
    newAddress = cards.empty() ? nullptr : cards.front();
    return newAddress && e2e::onScreen(newAddress->createNewButtonContainer);
  }));
  owner.shot("order-billing-addresses");
  click(newAddress->createNewButtonContainer);
  CreateAddressViewController* form = nullptr;
  ROAD_STEP(eventually([&] {
    auto* nav = addresses->navigationController();
    form = nav ? dynamic_cast<CreateAddressViewController*>(nav->topViewController()) : nullptr;
    if (!form) form = dynamic_cast<CreateAddressViewController*>(owner.center());
    return form && form->view() && form->view()->isVisible();
  }));
  // Typed as the owner would; the country comes from the desktop's locale, or is picked.
  auto fill = [&](const QString& placeholder, const QString& text) {
    QLineEdit* field = nullptr;
    EXPECT_TRUE(eventually([&] { return (field = fieldWithPlaceholder(placeholder, form->view())) != nullptr; }))
        << placeholder.toStdString() << "\n" << describeScreen();
    if (field) typeInto(field, text);
  };
  fill("Address", "Harvard Computation Lab");
  fill("Invoicing e-mail", "accounts@example.com");
  QLineEdit* country = fieldWithPlaceholder("Country", form->view());
  ROAD_STEP(country);
  if (country->text().isEmpty()) {
    // The desktop's locale names no country: picked from the list, searched for.
    click(country);
    QLineEdit* search = nullptr;
    ROAD_STEP(eventually([&] {
      search = nullptr;
      for (QWidget* w : owner.windows())
        for (auto* field : visibleWidgets<QLineEdit>(w, [](QLineEdit* e) { return e->placeholderText() == "Search"; }))
          search = field;
      return search != nullptr;
    }));
    QPointer<QWidget> sheet = search->window();
    typeInto(search, "United States");
    QTest::qWait(800);
    // The row once the list shows the search's results, clicked; again when the list was redone under the click.
    bool picked = false;
    for (int tries = 0; tries < 5 && !picked; ++tries) {
      QWidget* row = nullptr;
      ROAD_STEP(eventually([&] {
        auto found = visibleWidgets<QLabel>(sheet, [](QLabel* l) { return e2e::plainText(l).trimmed() == "United States"; });
        row = found.empty() ? nullptr : found.front()->parentWidget();
        return row != nullptr || !sheet || !sheet->isVisible();
      }));
      if (row) click(row);
      QTest::qWait(300);
      if (tries == 0) owner.shot("order-billing-country");
      for (const char* done : {"Done", "Save", "Select"})
        if (sheet && sheet->isVisible())
          if (auto* button = buttonWithText(done, sheet)) click(button);
      picked = eventually([&] { return country->text().contains("United States"); }, 2);
    }
    ROAD_STEP(eventually([&] { return country->text().contains("United States"); }));
  }
  fill("Address line 1", "1 Oxford Street");
  fill("City", "Cambridge");
  QPushButton* save = enabledPrimary(form);
  ROAD_STEP(save) << "the address is complete";
  owner.shot("order-billing-address-form");
  click(save);
  ROAD_STEP(eventually([&] { return wizard->shownPage == wizard->manageAddressesVC && addresses->view()->isVisible(); }));
  ROAD_STEP(eventually([&] { return cellShowing("Harvard Computation Lab", addresses->view()) != nullptr; }));
  // The new address chosen with a click on its card.
  click(cellShowing("Harvard Computation Lab", addresses->view()));
  ROAD_STEP(eventually([&] { return !addresses->manageAddressesAdapter->chosenAddresses().empty(); }))
      << "the new address is chosen";
  next = enabledPrimary(addresses);
  ROAD_STEP(next);
  owner.shot("order-billing-address");
  click(next);

  // The card: a declined one first, then a good one.
  auto* payment = pageOf(*wizard, &CreateOrderViewController::stripePaymentContainer);
  ROAD_STEP(payment);
  PaymentOptionsViewController* options = nullptr;
  ROAD_STEP(eventually([&] {
    auto* sheet = dynamic_cast<platform::ui::NavigationController*>(payment->presentedViewController());
    options = sheet ? dynamic_cast<PaymentOptionsViewController*>(sheet->topViewController()) : nullptr;
    return options && options->cardNumber && options->cardNumber->isVisible();
  }, 30)) << "the payment options open by themselves";
  auto typeCard = [&](const char* number) {
    typeInto(options->cardNumber, number);
    typeInto(options->cardExpiry, "10/29");
    typeInto(options->cardCvc, "321");
    click(options->addCardButton);
  };
  typeCard(e2e::FakePaymentService::declinedCard);
  ROAD_STEP(eventually([&] { return options->statusLabel->text() == "Your card was declined."; }, 30));
  EXPECT_TRUE(services.payments.cards().empty()) << "the declined card is kept nowhere";
  owner.shot("order-card-declined");
  typeCard("4242424242424242");
  ROAD_STEP(eventually([&] {
    return !options->savedMethods->findItems("Visa 4242", Qt::MatchContains).isEmpty() && options->doneButton->isEnabled();
  }, 30));
  owner.shot("order-card-added");
  // Done closes the options (the sheet and its widgets go with it) and the
  // wizard goes on to the review by itself: the payment page is not clicked
  // again, it may be leaving the window under the pointer.
  click(options->doneButton);
  options = nullptr;
  ROAD_STEP(eventually([&] { return payment->presentedViewController() == nullptr; }));
  ROAD_STEP(eventually([&] { return payment->instructionLabel->text() == "Pay with Visa 4242"; }, 10))
      << "the page names the card chosen";

  // The review: Submit pays and places the order.
  auto* review = pageOf(*wizard, &CreateOrderViewController::reviewOrderVC);
  ROAD_STEP(review) << "the wizard went on to the review once the card was chosen";
  QPushButton* submit = enabledPrimary(review, 30);
  ROAD_STEP(submit);
  ROAD_STEP(submit->text() == "Submit");
  owner.shot("order-review");
  click(submit);
  auto* complete = pageOf(*wizard, &CreateOrderViewController::orderCompleteVC);
  ROAD_STEP(complete) << "the order was paid and placed; shown:\n" << [&] {
    std::string shown;
    for (QWidget* w : owner.windows())
      for (auto* l : visibleWidgets<QLabel>(w)) shown += e2e::plainText(l).toStdString() + "\n";
    return shown;
  }();
  placed = wizard->createOrderAdapter->formOrder();
  owner.shot("order-complete");
  // Only the language clicked was ordered, and quoted.
  ASSERT_EQ(placed.requestedTranslations.size(), 1u);
  EXPECT_NE(QString::fromStdString(placed.requestedTranslations[0].localizedNameAndIdentifier).indexOf(languageRow), -1)
      << placed.requestedTranslations[0].localizedNameAndIdentifier;
  EXPECT_FALSE(placed.serviceProviderOrderId.empty());
  EXPECT_FALSE(placed.confirmationCode.empty());
  // One hold for the order, captured once the service took it, never released.
  const auto intents = services.payments.intents();
  ASSERT_EQ(intents.size(), 1u);
  EXPECT_EQ(intents[0].status, "succeeded");
  EXPECT_EQ(intents[0].captures, 1);
  EXPECT_EQ(intents[0].cancellations, 0);
  EXPECT_EQ(intents[0].amount, DecimalToCentConverterImpl().cents(placed.amount));
  EXPECT_EQ(intents[0].paymentMethod, services.payments.cards().at(0).id);
  EXPECT_EQ(services.payments.declinedAttempts(), 1);
  EXPECT_FALSE(services.translations.jobs().empty());
  EXPECT_EQ(services.translations.refusedRequests(), 0);
  EXPECT_EQ(services.payments.refusedRequests(), 0);
  QPushButton* finish = enabledPrimary(complete);
  ROAD_STEP(finish);
  click(finish);
  ROAD_STEP(eventually([&] { return owner.center() == orders; })) << "the wizard closed on the list of orders";
  ROAD_STEP(eventually([&] { return cellShowing(QString::fromStdString(placed.confirmationCode), orders->view(), true); }))
      << "the order's card";
  owner.shot("orders");
}

// The translator's texts come back to the team's backend, which puts them in
// the order; the list of orders writes them into the keys.
void translationsArrive(Owner& owner, e2e::DeliveryServices& services) {
  // The order the owner's program stored after the placing reaches the team
  // server long before a translator is done; on a busy machine its write may
  // still be on the way when the step begins, and a callback for an order
  // the server does not hold yet is refused.
  ROAD_STEP(eventually([&] { return owner.db->pendingWriteCount() == 0; }, 30)) << "the order reached the team server";
  auto client = owner.factory->httpClient;
  std::string refused;
  const int taken = services.translations.deliverJobs([client, &refused](const std::string& url, const std::string& body) {
    platform::http::HttpRequest request;
    request.method = platform::http::Method::post;
    request.url = url;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = body;
    request.minStatus = 0;
    request.maxStatus = 999;
    try {
      const auto answer = client->perform(std::move(request));
      if (answer.status < 200 || answer.status >= 300)
        refused += std::to_string(answer.status) + " " + answer.body + "\n";
      return answer.status;
    } catch (const std::exception& e) {
      refused += std::string(e.what()) + "\n";
      return 0;
    }
  });
  ASSERT_EQ(taken, static_cast<int>(services.translations.jobs().size())) << "every callback is taken; refused:\n" << refused;
}

// The invoice of the placed order, saved into a folder and read back.
void invoiceReadBack(Owner& owner, const OrderViewModel& placed) {
  auto* orders = owner.centerIs<ManageOrdersViewController>();
  ROAD_STEP(orders);
  QWidget* card = nullptr;
  ROAD_STEP(eventually([&] { return (card = cellShowing(QString::fromStdString(placed.confirmationCode), orders->view(), true)) != nullptr; }));
  click(card);
  DragInvoiceFileCell* receipt = nullptr;
  ROAD_STEP(eventually([&] {
    receipt = owner.first<DragInvoiceFileCell>();
    return receipt && receipt->browseFile && e2e::onScreen(receipt->browseFile);
  }, 30)) << "the order's summary shows its receipt";
  owner.shot("order-summary");
  const fs::path folder = owner.folder / "invoice";
  fs::create_directories(folder);
  e2e::answerNextFolderDialog(QString::fromStdString(folder.string()));
  click(receipt->browseFile);
  fs::path pdf;
  ROAD_STEP(eventually([&] {
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".pdf" && fs::file_size(e.path()) > 0) pdf = e.path();
    return !pdf.empty();
  }, 30)) << "the invoice is saved";
  QAbstractButton* ok = nullptr;
  ROAD_STEP(eventually([&] { return (ok = owner.button("OK")) != nullptr; })) << "the save is confirmed";
  owner.shot("order-invoice-saved");
  click(ok);
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(pdf.string()));
  ASSERT_TRUE(doc) << pdf;
  ASSERT_EQ(doc->pages(), 1);
  std::unique_ptr<poppler::page> page(doc->create_page(0));
  const auto utf8 = page->text().to_utf8();
  const std::string text(utf8.begin(), utf8.end());
  EXPECT_NE(text.find(placed.confirmationCode), std::string::npos) << text;
  EXPECT_NE(text.find("Harvard Computation Lab"), std::string::npos) << text;
}

// Every key's value of `language` is the service's translation of its base value.
void translationsLandInTheKeys(Owner& owner, e2e::DeliveryServices& services, const std::string& language) {
  ROAD_STEP(backToTheProjectsActions(owner));
  click(owner.showing("Manage translations"));
  ManageKeysViewController* keyList = nullptr;
  ROAD_STEP(eventually([&] {
    keyList = owner.first<ManageKeysViewController>();
    return keyList && !keyList->currentSnapshot().keys.empty();
  }));
  std::map<std::string, std::string> delivered;  // the service's texts by source
  for (const auto& job : services.translations.jobs()) delivered[job.source] = job.translation;
  ASSERT_FALSE(delivered.empty());
  ROAD_STEP(eventually([&] {
    int landed = 0;
    for (const auto& [key, values] : valuesOf(*keyList))
      for (const auto& [id, text] : values)
        if (id.rfind(language + "|", 0) == 0 && text.rfind("[" + language + "] ", 0) == 0) ++landed;
    return landed >= static_cast<int>(delivered.size());
  }, 30)) << [&] {
    std::string shown;
    for (const auto& [key, values] : valuesOf(*keyList))
      for (const auto& [id, text] : values) shown += key + " " + id + " = " + text + "\n";
    for (const auto& job : services.translations.jobs())
      shown += "job " + job.number + " " + job.customData + ": " + job.source + " -> " + job.translation + "\n";
    return shown;
  }();
  owner.shot("order-translations-in-the-keys");
}


// ---- step 5: a Git integration set up and run

// An export template made from the project's exports: a string catalog of
// every language at `path`, delivered as `delivery`; a zip archive is run at
// the wizard's end and saved into `saveInto`.
void makeExportTemplate(Owner& owner, const std::string& name, ExportFileDelivery delivery, const fs::path& saveInto) {
  auto* templates = owner.centerIs<ExportTemplatesViewController>();
  ROAD_STEP(templates);
  ROAD_STEP(eventually([&] { return templates->createNewCard && e2e::onScreen(templates->createNewCard); }));
  click(templates->createNewCard);
  auto* wizard = owner.centerIs<CreateTemplateViewController>();
  ROAD_STEP(wizard);
  auto& v = wizard->views;
  auto reached = [&](WizardStep step) {
    return eventually([&] { return wizard->shownStep == step && v.stepPage && v.stepPage->isVisible(); });
  };
  auto next = [&](WizardStep step) {
    EXPECT_TRUE(eventually([&] { return v.nextButton && v.nextButton->isEnabled(); })) << describeScreen();
    click(v.nextButton);
    return reached(step);
  };
  ROAD_STEP(reached(WizardStep::chooseFileFormat));
  auto* formats = dynamic_cast<FileFormatsViewController*>(wizard->stepScreen.get());
  ROAD_STEP(formats);
  platform::ui::CollectionView* formatList = formats->mainCollectionView;
  QWidget* formatRow = nullptr;
  const QString catalog = QString::fromStdString(exportFormatName(SupportedExportFile::xcodeStringCatalog));
  ROAD_STEP(eventually([&] {
    for (int section = 0; section < formatList->numberOfSections() && !formatRow; ++section)
      for (int item = 0; item < formatList->numberOfItems(section) && !formatRow; ++item) {
        formatList->scrollToItem({section, item});
        auto* row = dynamic_cast<OptionWCheckmarkCell*>(formatList->cellForItem({section, item}));
        if (row && row->optionLabel->text() == catalog) formatRow = row;
      }
    return formatRow != nullptr;
  }));
  click(formatRow);
  ROAD_STEP(eventually([&] {
    return formats->fileFormatsAdapter->selectedFileFormatRelay.value() == SupportedExportFile::xcodeStringCatalog &&
           v.nextButton->isEnabled();
  }));
  ROAD_STEP(next(WizardStep::selectScope));
  ROAD_STEP(next(WizardStep::selectLanguage));
  ROAD_STEP(next(WizardStep::fileDeliveryOptions));
  ROAD_STEP(e2e::choose(QString::fromStdString(deliveryName(delivery)), v.stepPage));
  ROAD_STEP(reached(WizardStep::fileDeliveryOptions));
  if (auto* path = v.stepPage->findChild<QLineEdit*>("dynamicPath")) typeInto(path, "Resources/Localizable.xcstrings");
  owner.shot(name + "-template-delivery");
  ROAD_STEP(next(WizardStep::exportOptions));
  ROAD_STEP(next(WizardStep::nameTemplate));
  typeInto(v.stepPage->findChild<QLineEdit*>("templateName"), QString::fromStdString(name));
  ROAD_STEP(next(WizardStep::wizardComplete));
  if (delivery == ExportFileDelivery::zipArchive) {
    ExportCompleteViewController* run = wizard->exportCompleteScreen.get();
    ROAD_STEP(run);
    ROAD_STEP(eventually([&] { return run->views.browseButtonMac && e2e::onScreen(run->views.browseButtonMac); }));
    fs::create_directories(saveInto);
    e2e::answerNextFolderDialog(QString::fromStdString(saveInto.string()));
    click(run->views.browseButtonMac);
    QAbstractButton* ok = nullptr;
    ROAD_STEP(eventually([&] { return (ok = owner.button("OK")) != nullptr; }));
    click(ok);
    ROAD_STEP(fs::is_regular_file(saveInto / "tavrine.zip"));
  }
  owner.shot(name + "-template-done");
  ROAD_STEP(eventually([&] { return v.nextButton && v.nextButton->isEnabled(); }));
  click(v.nextButton);
  ROAD_STEP(eventually([&] { return dynamic_cast<ExportTemplatesViewController*>(owner.center()) == templates; }));
}

// The files of a zip archive by path.
std::map<std::string, std::string> unzipped(const fs::path& archive, const fs::path& into) {
  std::map<std::string, std::string> files;
  QString said;
  EXPECT_EQ(e2e::runTool("unzip", {"-q", "-o", QString::fromStdString(archive.string()), "-d",
                                   QString::fromStdString(into.string())}, &said), 0)
      << said.toStdString();
  for (const auto& entry : fs::recursive_directory_iterator(into)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), into).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// From the project's actions: the export templates "Catalog to Git" and
// "Catalog as a zip" (run once, its files in `exported`), and the Git
// integration "Release delivery" over the first, set up against the host.
// Afterwards the integrations list shows its card.
void setUpGitIntegration(Owner& owner, e2e::DeliveryServices& services, const std::string& backendUrl,
                         std::map<std::string, std::string>& exported) {
  // The rule the integration exports by, and the same export as a zip archive to compare with.
  click(owner.showing("Manage exports"));
  ASSERT_NO_FATAL_FAILURE(makeExportTemplate(owner, "Catalog to Git", ExportFileDelivery::gitRepository, {}));
  const fs::path zipped = owner.folder / "export";
  ASSERT_NO_FATAL_FAILURE(makeExportTemplate(owner, "Catalog as a zip", ExportFileDelivery::zipArchive, zipped));
  exported = unzipped(zipped / "tavrine.zip", owner.folder / "export-unzipped");
  ASSERT_FALSE(exported.empty());
  owner.shot("export-templates");
  ROAD_STEP(backToTheProjectsActions(owner));

  click(owner.showing("Git integrations"));
  auto* integrations = owner.centerIs<IntegrationsViewController>();
  ROAD_STEP(integrations);
  CreateNewCCell* create = nullptr;
  ROAD_STEP(eventually([&] {
    auto cards = visibleWidgets<CreateNewCCell>(integrations->view());
    create = cards.empty() ? nullptr : cards.front();
    return create && e2e::onScreen(create->createNewButtonContainer);
  }));
  owner.shot("git-integrations-empty");
  click(create->createNewButtonContainer);
  auto* w = owner.centerIs<CreateGitIntegrationViewController>();
  ROAD_STEP(w);
  ROAD_STEP(eventually([&] { return w->step0View && w->step0View->isVisible(); }));
  owner.shot("git-wizard-provider");
  click(w->step0View->nextButton);
  ROAD_STEP(eventually([&] { return w->step1View && w->step1View->isVisible(); }));
  // The installation page comes with the program's own settings.
  ROAD_STEP(w->step1View->instructions->text().contains("href=\"https://")) << w->step1View->instructions->text().toStdString();
  click(w->step1View->stepCompletedButton);
  ROAD_STEP(eventually([&] { return w->step2View && w->step2View->isVisible(); }));
  click(w->step2View->accountTypeSegment->segmentButton(1));  // a personal account
  click(w->step2View->nextButton);
  ROAD_STEP(eventually([&] { return w->step3View && w->step3View->isVisible(); }));
  typeInto(w->step3View->accountName, QString::fromStdString(services.git.owner));
  owner.shot("git-wizard-account");
  QTest::keyClick(w->step3View->accountName, Qt::Key_Return);
  // Not connected to the organisation yet: the owner signs in with the host,
  // whose browser comes back to the team's backend with the code and state.
  ROAD_STEP(eventually([&] { return w->step3View->connectButton->isVisible(); }, 30)) << "the account is connected first";
  owner.shot("git-wizard-not-connected");
  std::string signIn;
  w->openSignInPage = [&](const std::string& url) { signIn = url; };
  click(w->step3View->connectButton);
  ROAD_STEP(eventually([&] { return !signIn.empty(); }, 30));
  // The browser opens the backend's address, which gives it the sign-in's
  // cookie and sends it on to the host.
  ROAD_STEP(signIn.rfind("https://localhost/api/github/v1/connections/callback/open?", 0) == 0) << signIn;
  platform::http::HttpRequest opening;
  opening.url = backendUrl + signIn.substr(std::string("https://localhost").size());
  opening.minStatus = 0;
  opening.maxStatus = 999;
  const auto sent = owner.factory->httpClient->perform(std::move(opening));
  ROAD_STEP(sent.status == 303) << sent.status << " " << sent.body;
  std::string cookie = sent.header("Set-Cookie").value_or("");
  cookie = cookie.substr(0, cookie.find(';'));
  const std::string back = services.git.signInAsOwner(sent.header("Location").value_or(""));
  ROAD_STEP(!back.empty()) << sent.header("Location").value_or("");
  platform::http::HttpRequest callback;
  callback.url = backendUrl + "/api/github/v1/connections/callback?" + back;
  callback.setHeader("Cookie", cookie);
  callback.minStatus = 0;
  callback.maxStatus = 999;
  const auto asked = owner.factory->httpClient->perform(std::move(callback));
  ROAD_STEP(asked.status == 200) << asked.status << " " << asked.body;
  // The owner confirms the organisation the page names, as the browser posts its form.
  const std::string mark = "name=\"confirmation\" value=\"";
  const auto from = asked.body.find(mark);
  ROAD_STEP(from != std::string::npos) << asked.body;
  platform::http::HttpRequest confirm;
  confirm.method = platform::http::Method::post;
  confirm.url = backendUrl + "/api/github/v1/connections/callback/confirm";
  confirm.body = "confirmation=" + asked.body.substr(from + mark.size(), asked.body.find('"', from + mark.size()) - from - mark.size());
  confirm.setHeader("Content-Type", "application/x-www-form-urlencoded");
  confirm.setHeader("Cookie", cookie);
  confirm.minStatus = 0;
  confirm.maxStatus = 999;
  const auto page = owner.factory->httpClient->perform(std::move(confirm));
  ROAD_STEP(page.status == 200) << page.status << " " << page.body;
  click(w->step3View->verifyButton);
  ROAD_STEP(eventually([&] { return w->step4View && w->step4View->isVisible(); }, 30)) << "the host knows the account";
  ROAD_STEP(w->step4View->repositorySelector->text() == QString::fromStdString(services.git.repository));
  owner.shot("git-wizard-repository");
  click(w->step4View->nextButton);
  ROAD_STEP(eventually([&] { return w->step5View && w->step5View->isVisible(); }, 30));
  GithubIntStep5View* pr = w->step5View;
  ROAD_STEP(pr->selectBranchButton->text() == "main");
  typeInto(pr->prTitleTextField, "Translations from Tavrine");
  typeInto(pr->newBranchTextField, "tavrine_l10n");
  typeInto(pr->labelsTextField, "l10n");
  ROAD_STEP(eventually([&] { return pr->nextButton->isEnabled(); }));
  owner.shot("git-wizard-pull-request");
  click(pr->nextButton);
  ROAD_STEP(eventually([&] { return w->step6View && w->step6View->isVisible(); }));
  click(w->step6View->selectTemplateButton);
  ExportTemplatesViewController* picker = nullptr;
  ROAD_STEP(eventually([&] { return (picker = dynamic_cast<ExportTemplatesViewController*>(owner.center())) != nullptr; }));
  ROAD_STEP(eventually([&] {
    for (auto& c : picker->cards)
      if (c && c->viewModel && c->viewModel->name == "Catalog to Git") return true;
    return false;
  }));
  for (auto& c : picker->cards)
    if (c && c->viewModel && c->viewModel->name == "Catalog to Git") {
      click(c->cardBackground);
      break;
    }
  ROAD_STEP(eventually([&] { return owner.center() == w && w->step6View->templateContainer->isVisible(); }));
  owner.shot("git-wizard-export-rule");
  click(w->step6View->nextButton);
  ROAD_STEP(eventually([&] { return w->step7View && w->step7View->isVisible(); }));
  typeInto(w->step7View->integrationNameTextField, "Release delivery");
  QTest::keyClick(w->step7View->integrationNameTextField, Qt::Key_Return);
  ROAD_STEP(eventually([&] { return w->step8View && w->step8View->isVisible(); }));
  QPushButton* done = w->macStyleBottomBar->primaryButton;
  ROAD_STEP(eventually([&] { return done->isEnabled(); }));
  owner.shot("git-wizard-done");
  click(done);
  ROAD_STEP(eventually([&] {
    auto cards = visibleWidgets<GitIntegrationCell>(integrations->view());
    return owner.center() == integrations && !cards.empty() && cards.front()->runButton &&
           e2e::onScreen(cards.front()->runButton);
  }));
}

void deliverToGit(Owner& owner, e2e::DeliveryServices& services, const std::string& backendUrl) {
  std::map<std::string, std::string> exported;
  ASSERT_NO_FATAL_FAILURE(setUpGitIntegration(owner, services, backendUrl, exported));
  // The integration's card, run.
  auto* integrations = owner.centerIs<IntegrationsViewController>();
  ROAD_STEP(integrations);
  GitIntegrationCell* card = nullptr;
  ROAD_STEP(eventually([&] {
    auto cards = visibleWidgets<GitIntegrationCell>(integrations->view());
    card = cards.empty() ? nullptr : cards.front();
    return card && card->runButton && e2e::onScreen(card->runButton);
  }));
  ROAD_STEP(card->integrationTitle->text() == "Release delivery");
  owner.shot("git-integrations");
  click(card->runButton);
  ROAD_STEP(eventually([&] { return !services.git.pullRequests().empty(); }, 60)) << "the pull request is made; shown:\n" << [&] {
    std::string shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      for (auto* l : visibleWidgets<QLabel>(w)) shown += e2e::plainText(l).toStdString() + "\n";
    return shown;
  }();
  // The run's window (a window of its own, not one of the main window's)
  // links the pull request once it is made, and says nothing went wrong.
  auto labelWith = [&](const QString& part) -> QLabel* {
    for (QWidget* w : QApplication::topLevelWidgets())
      for (QLabel* l : visibleWidgets<QLabel>(w))
        if (l->text().contains(part)) return l;
    return nullptr;
  };
  QLabel* link = nullptr;
  ROAD_STEP(eventually([&] { return (link = labelWith("/pull/1")) != nullptr; }, 30));
  EXPECT_FALSE(labelWith("does not know")) << describeScreen();
  owner.shot("git-integration-run");
  if (owner.shotOfWindow) owner.shotOfWindow("git-integration-progress", link->window());
  const auto pulls = services.git.pullRequests();
  ASSERT_EQ(pulls.size(), 1u);
  EXPECT_EQ(pulls[0].title, "Translations from Tavrine");
  EXPECT_EQ(pulls[0].head, "tavrine_l10n");
  EXPECT_EQ(pulls[0].base, "main");
  // The pull request's files are the export's, byte for byte.
  EXPECT_EQ(pulls[0].files, exported);
  EXPECT_EQ(services.git.refusedRequests(), 0);
}

// Another organisation's owner, with a project of their own on the same team
// server, reaches neither the Git account the owner connected nor its repository.
void anotherOrganisationIsRefused(e2e::RoadProgram& stranger, const e2e::RoadServer& server,
                                  e2e::DeliveryServices& services, const QString& email, const QString& password) {
  ASSERT_NO_FATAL_FAILURE(stranger.signUp(server, "Jean", "Bartik", email, password));
  HomeViewController* home = stranger.createOrganization("ENIAC Programmers");
  ROAD_STEP(home);
  ASSERT_NO_FATAL_FAILURE(stranger.createProject(home, "Firing Tables", {"German (de)"}));
  ASSERT_NO_FATAL_FAILURE(stranger.openProject(home, "Firing Tables"));
  const auto& settings = *stranger.factory->userSettingsProvider;
  ROAD_STEP(settings.selectedProject());
  const std::string theirProject = settings.selectedProject()->id;
  const std::string token = stranger.idToken();
  ROAD_STEP(!token.empty());
  auto call = [&](platform::http::Method method, const std::string& path, const std::string& body) {
    platform::http::HttpRequest request;
    request.method = method;
    request.url = server.backendUrl() + path;
    request.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
    request.body = body;
    request.minStatus = 0;
    request.maxStatus = 999;
    return stranger.factory->httpClient->perform(std::move(request));
  };
  const auto pullsBefore = services.git.pullRequests().size();
  const std::string repository = std::to_string(e2e::FakeGitHost::repositoryId);
  const nlohmann::json pull{{"repositoryId", e2e::FakeGitHost::repositoryId}, {"sourceBranchName", "main"},
                            {"newBranchName", "their_l10n"}, {"prTitle", "Not theirs"},
                            {"zippedFilePath", "git_integration/2026-12-28/projects/" + theirProject + "/integration_id/x.zip"}};
  struct Case {
    const char* what;
    platform::http::HttpResponse answer;
  };
  const std::vector<Case> refused{
      {"the account's repositories", call(platform::http::Method::get,
                                          "/api/github/v1/repos/user/" + services.git.owner + "?projectId=" + theirProject, "")},
      {"the repository's branches",
       call(platform::http::Method::get, "/api/github/v1/branches/" + repository + "?projectId=" + theirProject, "")},
      {"a pull request into it", call(platform::http::Method::post, "/api/github/v1/pull_requests/create", pull.dump())},
  };
  for (const auto& c : refused) EXPECT_EQ(c.answer.status, 403) << c.what << ": " << c.answer.body;
  EXPECT_EQ(services.git.pullRequests().size(), pullsBefore);
}

// The end of the team server's log, for a step that failed.
std::string lastLines(const std::string& log, std::size_t lines = 40) {
  std::size_t at = log.size();
  for (std::size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n) at = log.rfind('\n', at - 1);
  return "team server's log:\n" + (at == std::string::npos ? log : log.substr(at + 1));
}

Owner ownerOf(e2e::RoadProgram& program, const fs::path& folder) {
  Owner o;
  o.factory = program.factory;
  o.window = program.window;
  o.shot = [&program](const std::string& name) { program.shot(name); };
  QPointer<MainWindow> window = program.window;
  o.windows = [window] { return window ? e2e::windowsOf(window) : std::vector<QWidget*>{}; };
  o.db = program.db;
  o.folder = folder;
  fs::create_directories(folder);
  return o;
}

void setUpGitDelivery(e2e::RoadProgram& program, e2e::DeliveryServices& services, const std::string& backendUrl,
                      const fs::path& folder) {
  auto owner = ownerOf(program, folder);
  std::map<std::string, std::string> exported;
  ASSERT_NO_FATAL_FAILURE(setUpGitIntegration(owner, services, backendUrl, exported));
  ROAD_STEP(backToTheProjectsActions(owner));
}

}  // namespace delivery_road

// A suite of its own, so that ctest runs it beside the road's other steps.
class TeamRoadDelivery : public TeamRoad {};

// Step 4: the owner orders French from the translation service, pays after a
// declined card, and the service's translations land in the keys; the
// invoice is saved as a PDF and read back.
TEST_F(TeamRoadDelivery, TheOwnerOrdersHumanTranslationPaysAndTheDeliveredTextsLandInTheKeys) {
  e2e::DeliveryServices delivery;
  ASSERT_NO_FATAL_FAILURE(ownerWithAProject(delivery.backendSettingsJson()));
  owner->activate();
  auto o = delivery_road::ownerOf(*owner, dir / "owner-files");
  OrderViewModel placed;
  ASSERT_NO_FATAL_FAILURE(delivery_road::orderHumanTranslation(o, delivery, "French", placed));
  ASSERT_NO_FATAL_FAILURE(delivery_road::translationsArrive(o, delivery)) << delivery_road::lastLines(server->log());
  ASSERT_NO_FATAL_FAILURE(delivery_road::invoiceReadBack(o, placed));
  ASSERT_NO_FATAL_FAILURE(delivery_road::translationsLandInTheKeys(o, delivery, "fr")) << delivery_road::lastLines(server->log());
}

// Step 5: the owner sets up a Git integration against the Git host and runs
// it; the pull request holds the files an export of the project makes. The
// owner of another organisation on the same server reaches none of it.
TEST_F(TeamRoadDelivery, TheOwnerDeliversTheProjectToGitAsAPullRequestOfTheExportsFiles) {
  e2e::DeliveryServices delivery;
  ASSERT_NO_FATAL_FAILURE(ownerWithAProject(delivery.backendSettingsJson()));
  owner->activate();
  // The owner's program runs the export and Git windows.
  owner->factory->exports().registerExportScenes();
  owner->factory->git().registerProgressScene();
  auto o = delivery_road::ownerOf(*owner, dir / "owner-files");
  o.shotOfWindow = [this](const std::string& name, QWidget* window) { pictures.take("owner-" + name, window); };
  ASSERT_NO_FATAL_FAILURE(delivery_road::deliverToGit(o, delivery, server->backendUrl())) << delivery_road::lastLines(server->log());
  colleague->activate();
  ASSERT_NO_FATAL_FAILURE(delivery_road::anotherOrganisationIsRefused(*colleague, *server, delivery, kColleagueEmail,
                                                                     kColleaguePassword))
      << delivery_road::lastLines(server->log());
}

}  // namespace tavrine
