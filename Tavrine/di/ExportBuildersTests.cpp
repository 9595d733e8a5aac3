// The export wiring over inputs of the test's own: the templates list, the
// template wizard and the run screen it builds, and what they read of the inputs.

#include <gtest/gtest.h>

#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/modules/export/adapters/ExportCompleteAdapter.h"
#include "Tavrine/modules/export/screens/CreateTemplateViewController.h"
#include "Tavrine/modules/export/screens/ExportCompleteViewController.h"
#include "Tavrine/modules/export/screens/ExportErrorsViewController.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/modules/export/adapters/CreateTemplateAdapter.h"
#include "Tavrine/modules/export/adapters/ExportTemplatesAdapter.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace export_builders {

// The templates list is the project's for its member; the wizard it opens
// shows the format and language steps given, takes its record ids from the
// generator given and reads the saved filters once; every run screen is new
// over the settings given, and the screens hold the wiring weakly.
TEST(ExportBuilders, AWiringOverGivenInputsShowsTheStepsTheyGive) {
  platform::rx::bindMainSchedulerToQt();
  ExportInputs in;
  in.genericScheduler = test::now();
  in.networkScheduler = test::now();
  in.computationScheduler = test::now();
  auto settings = std::make_shared<test::SettingsScope>();
  in.listSettings = settings;
  in.entityIdGenerator = std::make_shared<test::FixedIds>();
  int keys = 0, milestones = 0, filters = 0, templates = 0, applicators = 0, formats = 0, languages = 0;
  int placeholders = 0;
  in.keys = test::counting<TranslationKeyProvider2>(keys);
  in.milestones = test::counting<MilestoneProvider>(milestones);
  in.filters = test::counting<FilterProvider2>(filters);
  in.exportTemplates = test::counting<ExportTemplateProvider>(templates);
  in.makeFilterApplicator = test::counting<FilterApplicator>(applicators);
  in.fileFormatsPage = test::counting<FileFormatsViewController>(formats);
  in.languagesPage = test::counting<ProjectLangsViewController>(languages);
  in.makeDummyProvider = test::counting<DummyProvider>(placeholders);
  auto wiring = std::make_shared<ExportWiring>(std::move(in));

  ProjectViewModel project;
  project.id = "p1";
  UserViewModel member;
  member.id = "u1";
  auto list = wiring->makeExportTemplatesViewController(project, member);
  EXPECT_EQ(list->manageTemplatesAdapter->currentProject.id, "p1");
  EXPECT_EQ(templates, 1);
  ASSERT_TRUE(list->createTemplateVCFactory);
  auto wizard = list->createTemplateVCFactory();
  ASSERT_TRUE(wizard);
  EXPECT_EQ(wizard->createTemplateAdapter->currentProject().id, "p1");
  EXPECT_EQ(wizard->createTemplateAdapter->dependencies.newDocumentId(), "NEWENTITY00000000001");
  EXPECT_EQ((std::vector<int>{keys, milestones, filters, applicators}), (std::vector<int>{1, 1, 1, 1}))
      << "the wizard's keys, milestones, saved filters and filters of its own";
  wizard->fileFormatsVCFactory();
  wizard->projectLangsVCFactory();
  EXPECT_EQ(formats, 1);
  EXPECT_EQ(languages, 1);

  keys = milestones = applicators = 0;
  auto run = wizard->exportCompleteVCFactory();
  ASSERT_TRUE(run);
  EXPECT_EQ((std::vector<int>{keys, milestones, applicators}), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(run->exportCompleteAdapter->dependencies.userSettingsProvider, settings);
  EXPECT_NE(run, wiring->makeExportCompleteViewController());
  EXPECT_NE(wiring->makeExportCompleteViewController()->exportCompleteAdapter,
            wiring->makeExportCompleteViewController()->exportCompleteAdapter);
  ASSERT_TRUE(run->exportErrorsVcFactory);
  auto issues = run->exportErrorsVcFactory();
  ASSERT_TRUE(issues);
  EXPECT_EQ(placeholders, 1) << "the issues list's placeholder provider";
  EXPECT_EQ(issues->exportErrorsAdapter->userSettingsProvider, settings);
  wiring.reset();
  EXPECT_FALSE(wizard->exportCompleteVCFactory()) << "the wizard holds its wiring weakly";
  EXPECT_FALSE(run->exportErrorsVcFactory());
  EXPECT_FALSE(list->createTemplateVCFactory());
}

}  // namespace export_builders
}  // namespace tavrine
