// The styled controls, offscreen: what each shows for its settings and what it sends.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/KitImages.h"
#include "Tavrine/ui_kit/controls/PrebuiltColors.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledTextInput.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"

using namespace tavrine;

// Each listed colour has a six-character raw value that leads back to the same colour, so two
// colours sharing one value would fail here.
TEST(PaletteTest, PrebuiltColoursRoundTripExactlyAndNamedColoursAlwaysResolve) {
  EXPECT_EQ(allPrebuiltColors().size(), 66u);
  for (PrebuiltColors c : allPrebuiltColors()) {
    const auto raw = rawValue(c);
    ASSERT_EQ(raw.size(), 6u);
    EXPECT_EQ(prebuiltColorFromRaw(raw), c);
  }
  std::string lower(rawValue(PrebuiltColors::blue_3));
  for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
  // Raw values are matched by exact case. The check is skipped when the value has no capital
  // letters, since lowering it would then change nothing.
  if (lower != rawValue(PrebuiltColors::blue_3)) {
    EXPECT_FALSE(prebuiltColorFromRaw(lower));
  }
  EXPECT_EQ(kitColor("color_transparent").alpha(), 0);
  EXPECT_TRUE(kitColor("color_error").isValid());
  // An unknown name still yields a colour that can be painted with, not an invalid one.
  EXPECT_TRUE(kitColor("no_such_colour").isValid());
}

TEST(PaletteTest, SizesScaleByTheDesktopFactorHalvesAwayFromZero) {
  // The expected values follow from a factor of 0.77: 28 gives 21.56, rounded to 22. The pair 50
  // and -50 lands exactly on a half, which shows that rounding goes away from zero on both sides.
  EXPECT_EQ(scaledPoints(28), 22);    // 21.56
  EXPECT_EQ(scaledPoints(50), 39);    // 38.5
  EXPECT_EQ(scaledPoints(-50), -39);  // -38.5
  EXPECT_EQ(macIdiomScale(0.5), 0.5);
}

TEST(StyledViewTest, CornersBorderAndInsetsReachWhatIsDrawn) {
  TavrineView view;
  view.setCornerRadius(8);
  view.setBorderWidth(2);
  view.setBorderColor(Qt::red);
  // With both left corners off, the layer's mask must hold just the two right ones.
  view.roundTopLeftCorner = false;
  view.roundBottomLeftCorner = false;
  view.applyStyle();
  EXPECT_EQ(view.layer().cornerRadius, 8);
  EXPECT_EQ(view.layer().borderWidth, 2);
  EXPECT_EQ(view.layer().borderColor, QColor(Qt::red));
  EXPECT_EQ(view.layer().maskedCorners, unsigned(topRightCorner | bottomRightCorner));

  PaddedTavrineLabel padded;
  // The two vertical insets of 4 make the 8 added to the label's height below, and the second
  // value, 6, is the leading one.
  padded.configure("Beta", std::nullopt, QColor(Qt::yellow), DirectionalInsets{4, 6, 4, 6});
  EXPECT_EQ(padded.primaryLabel->text(), "Beta");
  const DirectionalInsets m = padded.margins();
  EXPECT_EQ(m.leading, 6);
  EXPECT_EQ(padded.sizeHint().height(), padded.primaryLabel->sizeHint().height() + 8);
}

TEST(StyledTextInputTest, TextViewFollowsInteractionAndFieldKeepsItsInsets) {
  TavrineTextView view;
  view.setNormalBackgroundColor(Qt::white);
  view.setDisabledBackgroundColor(Qt::gray);
  view.applyStyle();
  EXPECT_EQ(view.backgroundColor(), QColor(Qt::white));
  view.setUserInteractionEnabled(false);
  EXPECT_TRUE(view.isReadOnly());
  EXPECT_EQ(view.backgroundColor(), QColor(Qt::gray));
  // The shadow is looked for after a layout pass, called directly here because the view is never
  // shown.
  view.hasShadows = true;
  view.resize(200, 80);
  view.layoutSubviews();
  EXPECT_TRUE(view.layer().shadow.has_value());

  TavrineTextField field;
  field.setInsetLeft(10);
  field.setInsetTop(2);
  // In a field of 100 by 30, the left inset moves the text to x 10 and the top inset takes 2 from
  // the height, leaving 28. The width of 75 ends the text at 85, so 15 points stay free on the
  // right though no right inset was set.
  EXPECT_EQ(field.textRect(QRectF(0, 0, 100, 30)), QRectF(10, 2, 75, 28));
}

TEST(StateColoredButtonTest, BackgroundFollowsEnabledHighlightedAndHover) {
  TavrineButton button("Save");
  button.setNormalBackgroundColor(Qt::blue);
  button.setDisableBackgroundColor(Qt::gray);
  button.setHighlightedBackgroundColor(Qt::cyan);
  button.setHoverable(true);
  ASSERT_TRUE(button.isHoverable());
  // The hover states are passed in by hand, so the test needs no real pointer. Ending the hover
  // must bring back the normal colour, not keep the highlighted one.
  button.hovering(StateColoredButton::HoverState::began);
  EXPECT_EQ(button.layer().backgroundColor, QColor(Qt::cyan));
  button.hovering(StateColoredButton::HoverState::ended);
  EXPECT_EQ(button.layer().backgroundColor, QColor(Qt::blue));
  button.setEnabled(false);
  EXPECT_EQ(button.layer().backgroundColor, QColor(Qt::gray));
  button.setEnabled(true);
  button.resize(100, 30);
  button.show();
  // The spy has to be connected before the click, as it records only signals sent after it was
  // made.
  QSignalSpy clicks(&button, &QPushButton::clicked);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_FALSE(button.isHighlighted());  // released
  button.setHoverable(false);
  EXPECT_FALSE(button.isHoverable());

  TavrineButtonMac mac;
  mac.hasShadows = true;
  mac.resize(100, 30);
  mac.show();  // the layout pass rebuilds the shadow
  EXPECT_TRUE(mac.layer().shadow.has_value());
}

TEST(PrebuiltButtonTest, HelpStyleShowsAQuestionMarkAndUnknownStylesFallBack) {
  TavrineButton2 help(nullptr, static_cast<int>(PrebuiltButtonStyle::help));
  EXPECT_EQ(help.text(), "?");
  EXPECT_EQ(help.width(), scaledPoints(20));
  // A style number of 9 falls back to style 0 and still gives a working button.
  TavrineButton2 other(nullptr, 9);
  EXPECT_EQ(other.prebuiltStyle(), 0);
  other.setText("Copy");
  // The text was set just before, so an empty text shows that image-only mode hides it.
  other.setImageOnly(true);
  EXPECT_TRUE(other.text().isEmpty());

  MultiSelectButton popup;
  EXPECT_EQ(popup.height(), scaledPoints(28));
  QMenu menu;
  QAction* all = menu.addAction("All languages");
  popup.setMenu(&menu);
  // Triggering the action stands for the user's choice without opening the menu, which would wait
  // for input. The button must take the chosen action's text as its title.
  all->trigger();
  EXPECT_EQ(popup.buttonWithoutTitle->text(), "All languages");
  popup.setEnabled(false);
  EXPECT_FALSE(popup.buttonWithoutTitle->isEnabled());
}

TEST(KitImageTest, SelectionImagesAreDrawnAtTheirSize) {
  const QImage on = kitImage("icon_radio_button_selected", 20).toImage();
  const QImage off = kitImage("icon_radio_button_not_selected", 20).toImage();
  ASSERT_EQ(on.size(), QSize(20, 20));
  // Pixel (10, 10) is the middle of a 20 by 20 image: painted when selected, fully transparent
  // when not, so the two states differ by more than their outline.
  EXPECT_NE(on.pixelColor(10, 10).alpha(), 0);  // the selected dot
  EXPECT_EQ(off.pixelColor(10, 10).alpha(), 0);
  EXPECT_EQ(kitImage("icon_selected_square", 16).size(), QSize(16, 16));
}

#include "Tavrine/ui_kit/controls/DashedBorderView.h"

TEST(DashedBorderTest, OneOutlineFollowsTheBoundsAndTheRadius) {
  DashedBorderTavrineView view;
  view.resize(100, 60);
  // Showing the view delivers its pending resize event, whose handler builds the first outline.
  view.show();
  ASSERT_TRUE(view.dashBorder().has_value());
  EXPECT_EQ(view.dashBorder()->pen.widthF(), 0);  // the initial values draw nothing visible
  EXPECT_EQ(view.dashBorder()->pen.color().alpha(), 0);
  // These are plain fields, so assigning them changes nothing yet; the resize below builds the
  // outline from them.
  view.dashWidth = 2;
  view.dashColor = Qt::gray;
  view.dashLength = 6;
  view.betweenDashesSpace = 4;
  view.setCornerRadius(4);
  EXPECT_TRUE(view.clipsToBounds());
  view.resize(200, 80);
  QApplication::processEvents();
  EXPECT_EQ(view.dashBorder()->path.boundingRect(), QRectF(0, 0, 200, 80));
  // The pattern is counted in pen widths: a dash of 6 over a width of 2 gives 3, and a gap of 4
  // gives 2.
  EXPECT_EQ(view.dashBorder()->pen.dashPattern(), (QList<qreal>{3, 2}));
  view.setCornerRadius(0);
  // Setting the radius changes the clip but not the stored path, so a layout pass is needed before
  // the path is checked.
  view.layoutSubviews();
  EXPECT_FALSE(view.clipsToBounds());
  // The five elements are one move to the first corner and four lines, the last closing the shape.
  // Rounded corners would add curve elements.
  EXPECT_EQ(view.dashBorder()->path.elementCount(), 5);  // a plain rectangle again
}
