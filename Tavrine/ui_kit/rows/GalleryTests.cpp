// Every control and row once, configured as a form would, in one window; saved as
// controls-gallery.png when TAVRINE_SCREENSHOT_DIR names a folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/KitImages.h"
#include "Tavrine/shared/ui/AttributedTextFormatter.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/ui_kit/rows/DisplayRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "Tavrine/ui_kit/rows/DropdownRows.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/ResultViews.h"
#include "Tavrine/ui_kit/rows/SwitchRows.h"
#include "Tavrine/ui_kit/rows/WizardRows.h"
#include "Tavrine/ui_kit/Spinners.h"
#include "Tavrine/shared/HexColor.h"
#include "Tavrine/ui_kit/controls/Avatar.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/ui_kit/controls/Progress.h"
#include "Tavrine/ui_kit/controls/DashedBorderView.h"

using namespace tavrine;

namespace {

// Loads a cell of the wanted type, fixes its height and appends it to a column. The pointer comes
// back so that the caller can configure the cell in the same expression; it does not own the cell,
// because addWidget hands the cell to the window whose layout the column belongs to.
template <typename Cell>
Cell* galleryCell(QVBoxLayout* column, int height) {
  Cell* cell = loadCellFromNib<Cell>();
  cell->setFixedHeight(height);
  column->addWidget(cell);
  return cell;
}

}  // namespace

// Fills four columns with controls and rows, shows the window, lets it settle and grabs it as an
// image. The checks cover that the window appears, that the image has the expected pixel size and
// that a requested file can be written; how the rows look is left to whoever opens the picture.
// Widgets made with plain new get their parent from the layouts, so the window deletes them when
// it leaves scope.
TEST(GalleryTest, EveryControlAndRowRendersOnce) {
  QWidget window;
  window.setWindowTitle("Controls");
  auto* columns = new QHBoxLayout(&window);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  auto* third = new QVBoxLayout;
  auto* fourth = new QVBoxLayout;
  // Equal stretch factors share out the width: of 1760 px each column gets a little under 440 px
  // once margins and spacing are taken off, unless the minimum width of some row asks for more.
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  columns->addLayout(third, 1);
  columns->addLayout(fourth, 1);

  auto* buttons = new QHBoxLayout;
  auto* save = new TavrineButton("Save");
  save->setNormalBackgroundColor(kitColor("color_primary_blue"));
  save->setTextColor(Qt::white);
  save->setCornerRadius(6);
  auto* hovered = new TavrineButton("Hovered");
  hovered->setBorderWidth(1);
  hovered->setBorderColor(kitColor("color_label_border"));
  hovered->setHighlightedBackgroundColor(kitColor("color_highlighted_cell"));
  hovered->hovering(StateColoredButton::HoverState::began);
  auto* mac = new TavrineButtonMac;
  mac->setText("Shadowed");
  mac->hasShadows = true;
  mac->setCornerRadius(6);
  mac->applyStyle();
  auto* off = new TavrineButton("Disabled");
  off->setEnabled(false);
  buttons->addWidget(save);
  buttons->addWidget(hovered);
  buttons->addWidget(mac);
  buttons->addWidget(off);
  buttons->addWidget(new TavrineButton2(nullptr, static_cast<int>(PrebuiltButtonStyle::help)));
  auto* popup = new MultiSelectButton;
  popup->buttonWithoutTitle->setText("All languages");
  buttons->addWidget(popup);
  // The buttons were added while this row stood alone. Joining it to a column that belongs to the
  // window is what gives them a parent.
  left->addLayout(buttons);

  auto* chips = new QHBoxLayout;
  auto* card = new TavrineView;
  card->setFixedSize(80, 40);
  card->setCornerRadius(10);
  card->setBorderWidth(1);
  card->setBorderColor(kitColor("color_label_border"));
  card->roundBottomLeftCorner = false;
  card->setBackgroundColor(kitColor("color_card_background"));
  card->applyStyle();
  chips->addWidget(card);
  auto* padded = new PaddedTavrineLabel;
  padded->configure("Padded label", std::nullopt, kitColor("color_pale_blue"), DirectionalInsets{4, 8, 4, 8});
  chips->addWidget(padded);
  auto* images = new QLabel;
  // Four slots of 22 px make a strip 88 px wide. Each icon is asked for at size 20, so they start
  // at x = 0, 22, 44 and 66 with a gap of 2 px between them.
  QPixmap strip(4 * 22, 20);
  // A new QPixmap holds undefined pixels, so it is cleared before icons that may not cover their
  // whole slot are drawn over it.
  strip.fill(Qt::transparent);
  {
    // The block ends the painter before setPixmap copies the strip; a pixmap should not be copied
    // while a painter is still active on it.
    QPainter p(&strip);
    int x = 0;
    for (const char* name : {"icon_radio_button_selected", "icon_radio_button_not_selected", "icon_selected_square",
                             "icon_not_selected_square"}) {
      p.drawPixmap(x, 0, kitImage(name, 20));
      x += 22;
    }
  }
  images->setPixmap(strip);
  chips->addWidget(images);
  auto* drop = new DashedBorderTavrineView;
  drop->setFixedSize(60, 40);
  drop->dashWidth = 1.5;
  drop->dashColor = kitColor("color_label_border");
  drop->dashLength = 6;
  drop->betweenDashesSpace = 4;
  drop->setCornerRadius(6);
  chips->addWidget(drop);
  left->addLayout(chips);

  auto* field = new TavrineTextField;
  field->setPlaceholderText("Inset text field");
  left->addWidget(field);
  auto* area = new TavrineTextView;
  area->setBorderWidth(1);
  area->setBorderColor(kitColor("color_label_border"));
  area->setPlainText("A text view that is not editable now");
  area->setDisabledBackgroundColor(kitColor("color_disabled_background"));
  area->applyStyle();
  // Interaction goes off last, after the text, the disabled colour and the style are set, so the
  // view ends up disabled with its sample text in place.
  area->setUserInteractionEnabled(false);
  area->setFixedHeight(50);
  left->addWidget(area);

  galleryCell<HeaderCCell>(left, 36)->configure({"Section header", std::string("info"), true, std::string("Add"), 1, {}});
  galleryCell<JumboHeaderCCell>(left, 48)->configure({"Jumbo header", {}, false, {}, 0, {}});
  TextEntryViewModel entry;
  entry.text = "ab";
  entry.placeholder = "Code";
  entry.errorText = "At least three characters";
  entry.textEntryContext = "Letters and digits only";
  galleryCell<FreeFormCCell>(left, 80)->configure(entry, {});
  TextEntryViewModel first, second;
  first.placeholder = "First name";
  second.text = "Doe";
  galleryCell<DoubleFreeFormCCell>(left, 40)->configure(first, second, {});
  TextEntryViewModel description;
  description.placeholder = "Describe the key";
  galleryCell<EditableTextAreaCell>(left, 60)->configure(description, {});
  galleryCell<DropdownCCell>(left, 50)->configure(
      {"Base language", "", DropdownIntent::selectLanguage, UserInteractionStatus::interactionEnabled, true});
  galleryCell<DropdownCCell>(left, 50)->configure(
      {"Country", "Norway", DropdownIntent::selectCountry, UserInteractionStatus::interactionEnabled, true});
  // With no icon the image label is hidden, and the action makes the button visible. No delegate
  // is passed, so the default empty one applies and a press would have no effect.
  galleryCell<EmptyResultCCell>(left, 100)->configure({"No keys yet", std::nullopt, EmptyResultAction::addNewKey});
  // Takes up the height left below the rows. Without it the column would spread the spare space
  // between them instead of keeping them packed at the top.
  left->addStretch(1);

  galleryCell<EntityNameCCell>(right, 50)->configure(
      {"Checkout", "Name", TextFieldPurpose::name, UserInteractionStatus::interactionEnabled}, {});
  galleryCell<SemanticNameCCell>(right, 50)->configure(
      {"Major", "Minor", "Patch", "2", "1", "", UserInteractionStatus::interactionEnabled}, {});
  galleryCell<EntityIdCCell>(right, 50)->configure({"KEY-42", "Identifier"}, {});
  galleryCell<SeparatorCCell>(right, 12)->setSeparatorAlignment(SeparatorAlignment::verticalCenter);
  auto* chip = galleryCell<LabelCCell>(right, 30);
  chip->label->setText("iOS");
  FooterViewModel footer;
  footer.callout = "A footer explains the section above it.";
  footer.shouldShowCopyButton = true;
  galleryCell<FooterCCell>(right, 50)->configure(footer);
  FooterViewModel link;
  link.clickableCallout = AttributedText{"A clickable callout"};
  link.viewAlignment = ViewAlignment(ViewAlignment::leading);
  galleryCell<FooterCCell>(right, 40)->configure(link);
  galleryCell<EntitySaveCCell>(right, 50)->configure({"Save", true, TransactionMode::update}, {});
  galleryCell<EntitySaveTCell>(right, 50)->configure({"Save (table)", false, TransactionMode::create}, {});
  galleryCell<ReadOnlyCCell>(right, 36)->configure(
      {"r1", "Scope", "All keys of the project", std::nullopt, nullptr, nullptr, true}, {});
  // Pairs rich text with a formatter. The three closing flags are detail indicator off, wide label
  // on and copy button on.
  galleryCell<ReadOnlyCCell>(right, 36)->configure({"r2", "Due", "Ship it on Friday", std::string("friday"),
                                                    std::make_shared<const AttributedTextFormatter>(), nullptr,
                                                    false, true, true},
                                                   {});
  galleryCell<SwitchCell>(right, 36)->configure(
      {"zip", "Deliver as a zip archive", true, "Why zip", UserInteractionStatus::interactionEnabled}, {});
  galleryCell<DisplayOnlyCCell>(right, 36)->configure({"12 keys in scope", std::string("why"), true}, {});
  galleryCell<EntityDeleteCCell>(right, 50)->configure({"Delete", "Gone for good", true, true}, {});
  right->addStretch(1);

  auto* methods = new TwoChoiceRadioButton;
  methods->setFilteringMethods(FilteringMethod::doesHave, "Has the tag", FilteringMethod::doesNotHave, "Lacks it");
  methods->selectFirstOption();
  third->addWidget(methods);
  auto* allOrNone = new AllOrNoneCompoundButton2;
  third->addWidget(allOrNone);
  // Both identifiers are missing, so the model falls back to "choice-0" and "choice-1". Index 1
  // selects "This milestone", and the last flag marks the multi-select reminder as applicable.
  galleryCell<TwoChoiceRadioButtonCell>(third, 56)->configure(
      TwoChoiceViewModel("", "Any milestone", "This milestone", std::nullopt, std::nullopt, 1, true), {});
  galleryCell<SegmentedControlCCell>(third, 70)->configure(
      TwoChoiceViewModel("Sort order", "Ascending", "Descending", std::nullopt, std::nullopt, 0),
      ViewAlignment(ViewAlignment::leading), {});
  SegmentedChoiceViewModel period;
  period.title = "Period";
  period.infoButtonDescription = "How often";
  // The fields run index, title, image, footer, identifier. Segment 0 has a footer, segment 1 a
  // title alone, and segment 2 an image without a title, for which title() would return the
  // localized "not_available".
  period.buttonGroup = {{0, std::string("Daily"), {}, std::string("Runs every night"), {}},
                        {1, std::string("Weekly"), {}, {}, {}},
                        {2, {}, std::string("icon_radio_button_selected"), {}, {}}};
  period.selectedChoiceIndex = 0;
  galleryCell<SegmentedControlCCell2>(third, 90)->configure(period, {});
  galleryCell<SegmentedControlTCell>(third, SegmentedControlTCell::rowHeight())
      ->configure(TwoChoiceViewModel("", "A to Z", "Z to A", std::nullopt, std::nullopt, 1), {});
  galleryCell<MultiSelectReminderCell>(third, 40);
  galleryCell<OptionWCheckmarkCell>(third, 40)->configure({{"zip", "Zip archive", "Why"}, true, false, true}, {});
  galleryCell<OptionWCheckmarkCell>(third, 40)->configure({{"json", "JSON files", ""}, false, false, true}, {});
  galleryCell<RadioButtonCCell>(third, 36)->configure(
      SelectableOptionViewModel{{"upper", "Upper case", ""}, true, false, true}, {});
  galleryCell<RadioButtonCCell>(third, 36)->configure(
      SelectableOptionViewModel{{"lower", "Lower case", ""}, false, false, true}, {});
  galleryCell<RadioButtonTCell>(third, 36)->configure({"admin", "Administrator", true, EntityType::role, true, true},
                                                      {});
  galleryCell<IncludedOptionCCell>(third, 30)->optionTitle->setText("Proofreading");
  third->addStretch(1);

  galleryCell<EntityIconCCell2>(fourth, 64)->configure(
      {std::nullopt, "Platform icon", "Browse files", "", std::nullopt, UserInteractionStatus::interactionEnabled}, {});
  galleryCell<EntityIconTCell>(fourth, 110)->configure(
      {std::nullopt, "Project icon", "Browse", "Drop an image here", std::nullopt,
       UserInteractionStatus::interactionEnabled},
      {});
  galleryCell<ErrorCell>(fourth, 30)->calloutLabel->setText("A key with this name exists already.");
  galleryCell<CreateNewCCell>(fourth, 70)->configure(
      CreateNewViewModel{"Create a new tag", "plus", "Tags group keys across files.", EntityType::tag, std::nullopt,
                         false});
  galleryCell<MiniAddAnotherCell>(fourth, 36)->configure(AddAnotherViewModel::forEntity(EntityType::language), {});
  auto* swatches = new QHBoxLayout;
  for (const char* hex : {"#e5484d", "#30a46c", "#0090ff"}) {
    auto* swatch = loadCellFromNib<ColorCardCell>();
    swatch->setFixedSize(ColorCardCell::cardWidth, ColorCardCell::cardHeight);
    // hex + 1 steps past the "#", so the first swatch is given the string "e5484d" while QColor
    // parses the full "#e5484d".
    swatch->configure({hex + 1, QColor(hex), UserInteractionStatus::interactionEnabled}, {});
    swatches->addWidget(swatch);
  }
  swatches->addStretch(1);
  fourth->addLayout(swatches);
  auto spacer = std::make_shared<CollectionViewItemSpacerImpl>();
  auto* palette = galleryCell<ColorPickerCell>(fourth, 120);
  palette->collectionViewItemSpacer = spacer;
  // Names and colours are two separate lists that line up by position, seven entries each, so an
  // entry added to one needs a partner in the other.
  palette->setViewModel({"Pick the status colour.",
                         {"a", "b", "c", "d", "e", "f", "g"},
                         {QColor("#e5484d"), QColor("#f76b15"), QColor("#ffc53d"), QColor("#30a46c"),
                          QColor("#0090ff"), QColor("#8e4ec6"), QColor("#8b8d98")}});
  palette->didSelectItem(3);
  galleryCell<TavrineLogoCell>(fourth, 56);
  NavBarView* title = NavBarView::loadFromNib();
  title->setTitle("Keys of Checkout", true);
  fourth->addWidget(title);
  auto* progress = new TavrineProgressBar;
  progress->progressBar->setValue(40);
  fourth->addWidget(progress);
  galleryCell<WizardStepTCell>(fourth, 34)->configure({WizardStep::chooseFileFormat, true, false});
  galleryCell<WizardStepTCell>(fourth, 34)->configure({WizardStep::selectLanguage, false, true});
  auto* waiting = new QHBoxLayout;
  auto* steps = new QVBoxLayout;
  steps->setSpacing(0);
  // Read by the loop index, so Step 1 gets the first state, Step 2 the middle one and Step 3 the
  // last. The loop bound of 3 has to match the number of states.
  const StepState states[] = {StepState::first(true), StepState::middle(), StepState::last(false)};
  for (int i = 0; i < 3; ++i) {
    auto* step = new StepView;
    step->setStepContents(QString("Step %1").arg(i + 1));
    step->setStepState(states[i]);
    step->setFixedHeight(60);
    steps->addWidget(step);
  }
  waiting->addLayout(steps, 1);
  auto* spinner = TavrineSpinner::loadFromNib();
  spinner->activityText->setText("Loading keys");
  spinner->setFixedSize(scaledPoints(180), scaledPoints(150));
  waiting->addWidget(spinner, 0, Qt::AlignTop);
  auto* avatar = new QLabel;
  TavrineAvatarSeed seed;
  // The numbers belong together: 48 / 12 is 4, 4 times 4 matches the sixteen entries, and the
  // entries 0 to 2 fit the three colours.
  seed.map = {0, 1, 2, 1, 0, 2, 2, 1, 0, 1, 2, 0, 0, 2, 1, 2};
  seed.colors = {rgbaColorWithHex("3e63dd"), rgbaColorWithHex("e5484d"), rgbaColorWithHex("ffc53d")};
  seed.width = seed.height = 48;
  seed.scale = 12;
  avatar->setPixmap(QPixmap::fromImage(*TavrineAvatar().render(seed)));
  waiting->addWidget(avatar, 0, Qt::AlignTop);
  fourth->addLayout(waiting);
  fourth->addStretch(1);

  window.resize(1760, 900);
  window.show();
  // The wait is tried first; if the window is not reported as exposed, that is accepted on the
  // offscreen platform alone and ends the test elsewhere.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window) || QApplication::platformName() == "offscreen");
  // Runs the event loop for 50 ms, so that pending layout and paint events are handled before the
  // grab. A plain sleep would not process them.
  QTest::qWait(50);
  const QImage shot = window.grab().toImage();
  // The image is measured in device pixels and the window in logical ones: at a ratio of 2, a
  // window of 1760 x 900 gives 3520 x 1800. The window's own size is compared, not the requested
  // one, as the layout's minimum size may have made it larger.
  ASSERT_EQ(shot.size(), window.size() * window.devicePixelRatio());
  // Without the variable nothing is written and the test can still pass. The folder must exist
  // already, because saving does not create it, and a failed save fails the test.
  if (const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR")) {
    EXPECT_TRUE(shot.save(QDir(dir).filePath("controls-gallery.png")));
  }
}
