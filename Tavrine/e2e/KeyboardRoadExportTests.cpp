// The keyboard road through every export kind, from the wizard's first step to its result.

#include "Tavrine/e2e/KeyboardRoadTestSupport.h"

namespace tavrine {
namespace keyboard_road {

// An export kind the wizard offers: its format and where its files go.
struct ExportKind {
  const char* name;
  SupportedExportFile format;
  ExportFileDelivery delivery;
};

class KeyboardRoadExport : public KeyboardRoad, public ::testing::WithParamInterface<ExportKind> {
 protected:
  // The notices told on the way, in a log of their own: a screen change clears `told`.
  std::unique_ptr<test::AccessibleEventLog> notices;
  // The result of a run shown on `run`: told as a notice, and the keyboard on its first button or on it.
  void resultHeard(ExportCompleteViewController* run, const char* what) {
    const QString success = QString::fromStdString(localized("title_success"));
    const QString issues = QString::fromStdString(localized("title_finished_with_issues"));
    ROAD_STEP(eventually([&] {
      for (const QString& n : notices->noticesShown())
        if (n.contains(success) || n.contains(issues)) return true;
      return false;
    }, 30)) << what << ": the result is told; notices: " << notices->noticesShown().join(" | ").toStdString();
    ROAD_STEP(eventually([&] {
      QWidget* f = focused();
      return f && f->isVisible() && run->view()->isAncestorOf(f) && told->lastFocusSpoken() == test::spokenFocus();
    })) << what << ": the result has the keyboard, " << describeFocus().toStdString();
    focusIsNamed(what);
  }
};

// Every export kind by keys from the wizard's first step to its Complete step, each key heard:
// the folder asked for (a zip's, or the folder a file-system template has none of) and the
// result told with the keyboard on it; a file-system template run again from its card in the
// export window without the folder dialog; then the list of exports and Home.
TEST_P(KeyboardRoadExport, EveryKeyOfAnExportToItsResultAndHomeIsHeard) {
  const ExportKind& kind = GetParam();
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  told = std::make_unique<test::AccessibleEventLog>();
  notices = std::make_unique<test::AccessibleEventLog>();
  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage exports"));
  auto* templates = centerIs<ExportTemplatesViewController>();
  ROAD_STEP(templates);
  ROAD_STEP(eventually([&] { return templates->createNewCard && templates->createNewCard->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(tabHeardUntil([&](QWidget* w) { return w == templates->createNewCard.data(); }, "to the new template"));
  ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Return, "the new template"));
  auto* wizard = centerIs<CreateTemplateViewController>();
  ROAD_STEP(wizard);
  auto& v = wizard->views;
  platform::ui::CollectionView* formatList = nullptr;
  ROAD_STEP(eventually([&] {
    formatList = qobject_cast<platform::ui::CollectionView*>(focused());
    return wizard->shownStep == WizardStep::chooseFileFormat && v.stepPage && formatList && v.stepPage->isAncestorOf(formatList);
  }));
  ROAD_STEP(formatList) << describeFocus().toStdString();
  const QString format = QString::fromStdString(exportFormatName(kind.format));
  ROAD_STEP(downUntil(formatList, [&](QWidget* cell) { return showsText(cell, format); })) << format.toStdString();
  ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Space, "the format chosen"));
  const auto isNext = [&](QWidget* w) { return w == v.nextButton.data() && v.nextButton->isEnabled(); };
  // The steps, whichever the format has: the delivery chosen by arrows, the name typed, else Next.
  const QString delivery = QString::fromStdString(deliveryName(kind.delivery));
  const fs::path folder = dir / "export" / kind.name;
  fs::create_directories(folder);
  for (int steps = 0; steps < 10 && wizard->shownStep != WizardStep::wizardComplete; ++steps) {
    ROAD_STEP(eventually([&] { return v.stepPage && focused() && v.stepPage->isAncestorOf(focused()); }))
        << "the step has the keyboard: " << describeFocus().toStdString();
    if (wizard->shownStep == WizardStep::nameTemplate) {
      ROAD_STEP(focused()->objectName() == "templateName") << describeFocus().toStdString();
      type(QStringLiteral("Flow-Matic %1").arg(kind.name));
      changingScreen();
      press(Qt::Key_Return);
      break;
    }
    if (wizard->shownStep == WizardStep::fileDeliveryOptions) {
      const auto onDelivery = [&] {
        auto* b = qobject_cast<QAbstractButton*>(focused());
        return b && e2e::shownText(b) == delivery;
      };
      for (int i = 0; i < 6 && !onDelivery(); ++i) {
        ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Right, "a delivery"));
      }
      ROAD_STEP(onDelivery()) << delivery.toStdString() << ": " << describeFocus().toStdString();
      if (!qobject_cast<QAbstractButton*>(focused())->isChecked()) {
        ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Space, "the delivery"));
      }
      QTest::qWait(200);
      // The files' folder: the row's own, in place of the user's documents.
      for (const char* name : {"dynamicPath", "baseDynamicPath"}) {
        auto* field = v.stepPage->findChild<QLineEdit*>(name);
        const QString documents = QString::fromStdString(DynamicPathHelperImpl::desktopDocumentsPrefix());
        if (!field || !field->isVisible() || !field->text().startsWith(documents)) continue;
        ASSERT_NO_FATAL_FAILURE(tabHeardUntil([&](QWidget* w) { return w == field; }, name));
        const QString path = field->text().replace(0, documents.size(), QString::fromStdString(folder.string()) + "/");
        press(Qt::Key_A, Qt::ControlModifier);
        type(path);
      }
    }
    ASSERT_NO_FATAL_FAILURE(tabHeardUntil(isNext, "to Next"));
    const auto step = wizard->shownStep;
    ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Return, "Next"));
    ROAD_STEP(eventually([&] { return wizard->shownStep != step; })) << "Next moved on";
  }

  // The Complete step.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::wizardComplete && wizard->exportCompleteScreen; }));
  ExportCompleteViewController* run = wizard->exportCompleteScreen.get();
  landedOn(std::string("export-complete-") + kind.name, run->view());
  ROAD_STEP(eventually([&] { return run->views.browseButtonMac && run->views.browseButtonMac->isVisible(); }, 30));
  if (kind.delivery == ExportFileDelivery::fileSystem) {
    // No folder of its own: "Permissions needed" told, the keyboard on Browse files.
    const QString needed = QString::fromStdString(localized("title_permissions_needed"));
    ROAD_STEP(eventually([&] { return notices->noticesShown().join("|").contains(needed); }))
        << notices->noticesShown().join(" | ").toStdString();
    EXPECT_FALSE(notices->noticesShown().join("|").contains("<b")) << "heard as words, not markup";
    ROAD_STEP(eventually([&] { return focused() == run->views.browseButtonMac.data(); })) << describeFocus().toStdString();
  } else {
    ASSERT_NO_FATAL_FAILURE(tabHeardUntil([&](QWidget* w) { return w == run->views.browseButtonMac.data(); }, "to Browse files"));
  }
  shot(std::string("export-kind-") + kind.name + "-asks");
  answerNextFolderDialogByKeyboard(QString::fromStdString(folder.string()));
  if (kind.delivery == ExportFileDelivery::zipArchive) {
    press(Qt::Key_Return);
    // The archive saved: its notice's OK has the keyboard, Return takes the notice away.
    ROAD_STEP(eventually([&] {
      auto* b = qobject_cast<QAbstractButton*>(focused());
      return b && e2e::shownText(b) == QString::fromStdString(localized("common_ok")) &&
             told->lastFocusSpoken() == test::spokenFocus();
    })) << "the saved archive's OK is heard: " << describeFocus().toStdString();
    ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Return, "OK"));
    ROAD_STEP(fs::is_regular_file(folder / "tavrine.zip"));
  } else {
    ASSERT_NO_FATAL_FAILURE(heardKey(Qt::Key_Return, "Browse files"));
    ASSERT_NO_FATAL_FAILURE(resultHeard(run, "the run after the folder dialog"));
  }
  shot(std::string("export-kind-") + kind.name + "-done");

  // The list of exports by Next (Done), then the file-system template again from its card.
  ASSERT_NO_FATAL_FAILURE(tabHeardUntil(isNext, "to Done"));
  changingScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return dynamic_cast<ExportTemplatesViewController*>(center()) == templates && templates->cards.size() == 1; }));
  landedOn(std::string("export-templates-after-") + kind.name, templates->view());
  if (kind.delivery == ExportFileDelivery::fileSystem) {
    ASSERT_NO_FATAL_FAILURE(tabHeardUntil([](QWidget* w) { return w->objectName() == "exportButton"; }, "to the card's Export"));
    press(Qt::Key_Return);
    ExportCompleteViewController* again = nullptr;
    ROAD_STEP(eventually([&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !w->isVisible()) continue;
        for (auto* view : w->findChildren<QWidget*>()) {
          auto* c = view->property("platform.ui.controller").value<QObject*>();
          if (auto* screen = dynamic_cast<ExportCompleteViewController*>(c)) again = screen;
        }
      }
      return again != nullptr;
    }, 20)) << "the export window";
    notices->clear();
    ASSERT_NO_FATAL_FAILURE(resultHeard(again, "the run without a folder dialog"));
    shot(std::string("export-kind-") + kind.name + "-again");
    QPointer<QWidget> exportWindow = again->view()->window();
    // The window has no control past its result; it goes by its frame's close button.
    exportWindow->close();
    ROAD_STEP(eventually([&] { return !exportWindow || !exportWindow->isVisible(); })) << describeScreen();
    window->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(window));
  }

  // Home.
  QStringList passed;
  ROAD_STEP(tabUntil(windowsGoBack(), &passed, 40, true)) << passed.join(", ").toStdString();
  changingScreen();
  press(Qt::Key_Space);
  ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
  landedOn("project-actions-after-an-export", actions->view());
  ASSERT_NO_FATAL_FAILURE(homeFromProjectActions("home-after-an-export"));
}

// Two instantiations, a ctest entry each, so that the kinds run side by side.
const auto exportKindName = [](const ::testing::TestParamInfo<ExportKind>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(
    Zips, KeyboardRoadExport,
    ::testing::Values(ExportKind{"AppleStringsZip", SupportedExportFile::appleStrings, ExportFileDelivery::zipArchive},
                      ExportKind{"CsvZip", SupportedExportFile::csv, ExportFileDelivery::zipArchive},
                      ExportKind{"ResourcesZip", SupportedExportFile::visualStudioResources, ExportFileDelivery::zipArchive}),
    exportKindName);
INSTANTIATE_TEST_SUITE_P(
    Folders, KeyboardRoadExport,
    ::testing::Values(ExportKind{"StringCatalogFiles", SupportedExportFile::xcodeStringCatalog, ExportFileDelivery::fileSystem},
                      ExportKind{"JsonFiles", SupportedExportFile::json, ExportFileDelivery::fileSystem},
                      ExportKind{"PoFiles", SupportedExportFile::unrealEnginePo, ExportFileDelivery::fileSystem},
                      ExportKind{"AndroidFiles", SupportedExportFile::androidXml, ExportFileDelivery::fileSystem},
                      ExportKind{"XliffFiles", SupportedExportFile::unityXliff, ExportFileDelivery::fileSystem}),
    exportKindName);

}  // namespace keyboard_road
}  // namespace tavrine
