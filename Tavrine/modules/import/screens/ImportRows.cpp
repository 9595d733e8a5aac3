#include "Tavrine/modules/import/screens/ImportRows.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tavrine/modules/import/adapters/ImportResultsAdapter.h"
#include "Tavrine/import/model/ImportFormats.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/shared/ui/PaletteColors.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "platform/strings/Strings.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {
namespace {

QString l(const char* key) { return QString::fromStdString(platform::strings::localized(key)); }
QString q(const std::string& text) { return QString::fromStdString(text); }

// A name on one line: a line break of a file's name shows as "↵", another
// control character as "�", never as a second line drawn over the row's next label.
QString oneLine(QString name) {
  for (QChar& c : name) {
    if (c == '\n' || c == '\r') c = QChar(0x21B5);
    else if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QChar(0xFFFD);
  }
  return name;
}

// A file's name shown with its folders: too long for its column, it loses its
// first folders, never the name itself ("…values-de/strings.xml").
class FileNameLabel final : public QLabel {
 public:
  using QLabel::QLabel;
  void setName(const QString& name) {
    name_ = oneLine(name);
    setToolTip(name);
    elide();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    elide();
  }

 private:
  void elide() { setText(fontMetrics().elidedText(name_, Qt::ElideLeft, std::max(contentsRect().width(), 0))); }
  QString name_;
};

// A row's flat button (the file's format, its language): the style draws no focus on a flat
// button, so a ring shows where the keyboard is, as on the row's other buttons.
class FlatRowButton final : public QPushButton {
 public:
  explicit FlatRowButton(QWidget* parent) : QPushButton(parent) { setFlat(true); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
};

void showFileName(QLabel& label, const std::string& name) {
  if (auto* shown = dynamic_cast<FileNameLabel*>(&label)) shown->setName(q(name));
}

// Consecutive rows alternate: pale blue for even import orders.
void paintCard(QFrame& card, int importOrder) {
  card.setAutoFillBackground(true);
  QPalette p = card.palette();
  const auto registered = namedColor(QStringLiteral("color_pale_blue"));
  const QColor pale = registered ? tintForPalette(*registered) : p.color(QPalette::AlternateBase);
  p.setColor(QPalette::Window, importOrder % 2 == 0 ? pale : p.color(QPalette::Base));
  p.setColor(QPalette::WindowText, inkForPalette(QColor(0x1c, 0x1c, 0x1e)));
  card.setPalette(p);
}

void setLanguageText(QWidget& label, const std::optional<KnownLanguage>& language) {
  QPalette p = label.palette();
  if (!language) {
    label.setProperty("text", l("common_select"));
    p.setColor(QPalette::ButtonText, primaryBlue());
    p.setColor(QPalette::WindowText, primaryBlue());
    label.setPalette(p);
  } else {
    // A row shown again with its language chosen takes its colours from the row once more.
    label.setProperty("text", q(language->localizedNameAndIdentifier));
    label.setPalette(QPalette());
  }
}

}  // namespace

ScrollingScreenView makeScrollingScreenView(int horizontalRowMargin) {
  ScrollingScreenView v;
  v.root = new QWidget;
  v.column = new QVBoxLayout(v.root);
  v.column->setContentsMargins(0, 0, 0, 0);
  v.column->setSpacing(0);
  v.scrollArea = new QScrollArea(v.root);
  v.scrollArea->setWidgetResizable(true);
  v.scrollArea->setFrameShape(QFrame::NoFrame);
  // Tab goes from control to control of the rows (the area scrolls each into view):
  // the area itself, with nothing to say, is no stop.
  v.scrollArea->setFocusPolicy(Qt::NoFocus);
  v.content = new QWidget;
  v.rows = new QVBoxLayout(v.content);
  v.rows->setContentsMargins(horizontalRowMargin, 0, horizontalRowMargin, int(macIdiomScale(150)));
  v.rows->setSpacing(0);
  v.scrollArea->setWidget(v.content);
  v.column->addWidget(v.scrollArea, 1);
  return v;
}

void addBottomBar(ScrollingScreenView& view) {
  view.bottomBar = new MacStyleBottomBar(view.root);
  view.column->addWidget(view.bottomBar);
}

void clearRows(QLayout& layout) {
  while (QLayoutItem* item = layout.takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
}

int importRowHeight() { return int(macIdiomScale(45)); }
int importResultRowHeight() { return int(macIdiomScale(90)); }

namespace {
// Between the columns of the title and of the rows alike: a long file name,
// elided at its start, must not run into the language beside it.
constexpr int columnSpacing = 16;
}  // namespace

ImportFilesTitleCell::ImportFilesTitleCell(bool forResults, QWidget* parent) : QFrame(parent) {
  // Laid out as the rows below it are, so that each title stands over its column: the same margins,
  // the results' file icon and the list's remove buttons kept as empty room of their width.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(15, 0, 8, 0);
  row->setSpacing(columnSpacing);
  fileNameTitle = new QLabel(l("title_filename_and_type"), this);
  languageTitle = new QLabel(l("title_language"), this);
  thirdTitle = new QLabel(forResults ? l("title_status") : l("title_import_options"), this);
  for (QLabel* label : {fileNameTitle.data(), languageTitle.data(), thirdTitle.data()}) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Over a narrow column the title takes a second line rather than being cut.
    label->setWordWrap(true);
  }
  if (forResults) {
    auto* overIcon = new QWidget(this);
    overIcon->setFixedWidth(int(macIdiomScale(22)));
    row->addWidget(overIcon);
  } else {
    // The rows' language and options are buttons, their texts centred.
    languageTitle->setAlignment(Qt::AlignCenter);
    thirdTitle->setAlignment(Qt::AlignCenter);
  }
  row->addWidget(fileNameTitle, 3);
  row->addWidget(languageTitle, 2);
  row->addWidget(thirdTitle, 2);
  if (!forResults) {
    // A twin of the rows' remove button, never shown: its room only.
    auto* overRemove = new QToolButton(this);
    overRemove->setIcon(platform::ui::symbolIcon("xmark.circle.fill"));
    overRemove->setAutoRaise(true);
    QSizePolicy keep = overRemove->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    overRemove->setSizePolicy(keep);
    overRemove->hide();
    row->addWidget(overRemove);
  }
  setFixedHeight(importRowHeight());
}

ImportFileCell::ImportFileCell(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("importFileCell"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(15, 2, 8, 2);
  row->setSpacing(columnSpacing);
  fileTypeInfoContainer = new FlatRowButton(this);
  fileTypeInfoContainer->setToolTip(l("title_file_type"));
  auto* typeRow = new QHBoxLayout(fileTypeInfoContainer);
  typeRow->setContentsMargins(4, 0, 4, 0);
  associatedPlatformForFileType = new QLabel(fileTypeInfoContainer);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  fileName = new FileNameLabel(fileTypeInfoContainer);
  fileType = new QLabel(fileTypeInfoContainer);
  QFont small = fileType->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  fileType->setFont(small);
  names->addWidget(fileName);
  names->addWidget(fileType);
  typeRow->addWidget(associatedPlatformForFileType);
  typeRow->addLayout(names, 1);
  languageSelectionButton = new FlatRowButton(this);
  importOptionsButton = new QPushButton(this);
  removeFileButton = new QToolButton(this);
  removeFileButton->setIcon(platform::ui::symbolIcon("xmark.circle.fill"));
  removeFileButton->setToolTip(l("common_delete"));
  removeFileButton->setAutoRaise(true);
  // The columns keep the title row's proportions whatever the names' lengths.
  for (QWidget* w : {static_cast<QWidget*>(fileTypeInfoContainer.data()), static_cast<QWidget*>(languageSelectionButton.data()),
                     static_cast<QWidget*>(importOptionsButton.data())})
    w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(fileTypeInfoContainer, 3);
  row->addWidget(languageSelectionButton, 2);
  row->addWidget(importOptionsButton, 2);
  row->addWidget(removeFileButton);
  connect(fileTypeInfoContainer, &QPushButton::clicked, this, [this] { didClickOnFileTypeSelection(); });
  connect(languageSelectionButton, &QPushButton::clicked, this, [this] { didClickOnLanguageSelection(); });
  connect(importOptionsButton, &QPushButton::clicked, this, [this] { didClickToConfigureOptions(); });
  connect(removeFileButton, &QToolButton::clicked, this, [this] { didClickToRemoveFile(); });
  setMinimumHeight(importRowHeight());
}

void ImportFileCell::configure(const ImportFileViewModel& file, FileLanguageDelegate* d) {
  const int iconSize = int(macIdiomScale(22));
  showFileName(*fileName, file.fileName);
  fileType->setText(q(name(file.supportedImportFile)));
  associatedPlatformForFileType->setPixmap(assetImage(std::string(iconName(file.supportedImportFile)), iconSize));
  if (namesItsLanguages(file.supportedImportFile)) {
    // A string catalog holds every language in one file.
    languageSelectionButton->setText(l("to_be_determined"));
    languageSelectionButton->setEnabled(false);
  } else {
    setLanguageText(*languageSelectionButton, file.selectedLanguage);
    languageSelectionButton->setEnabled(true);
  }
  // Heard as what it removes, as a key row's trash button is.
  removeFileButton->setAccessibleName(l("common_delete") + QLatin1Char(' ') + oneLine(q(file.fileName)));
  importOptionsButton->setText(q(importOptionsButtonTitle(file)));
  importOptionsButton->setEnabled(file.supportedImportFile != SupportedImportFile::unsupported);
  paintCard(*this, file.importOrder);
  importedFileViewModel = file;
  delegate = d;
}

void ImportFileCell::didClickOnLanguageSelection() {
  if (importedFileViewModel && delegate) delegate->didRequestLanguageSelection(*importedFileViewModel);
}
void ImportFileCell::didClickOnFileTypeSelection() {
  if (importedFileViewModel && delegate) delegate->didRequestFileTypeSelection(*importedFileViewModel, fileTypeInfoContainer);
}
void ImportFileCell::didClickToRemoveFile() {
  if (importedFileViewModel && delegate) delegate->didRequestToRemove(*importedFileViewModel);
}
void ImportFileCell::didClickToConfigureOptions() {
  if (importedFileViewModel && delegate) delegate->didRequestImportOptions(*importedFileViewModel);
}

void ImportFileCell::contextMenuEvent(QContextMenuEvent* event) {
  if (!importedFileViewModel) return;
  QMenu menu(this);
  menu.addAction(l("title_file_type"), this, [this] { didClickOnFileTypeSelection(); });
  if (!namesItsLanguages(importedFileViewModel->supportedImportFile))
    menu.addAction(l("select_single_language"), this, [this] { didClickOnLanguageSelection(); });
  menu.addAction(l("title_import_options"), this, [this] { didClickToConfigureOptions(); });
  menu.addAction(l("common_delete"), this, [this] { didClickToRemoveFile(); });
  menu.exec(event->globalPos());
}

ImportReadErrorCell::ImportReadErrorCell(const ImportReadError& error, QWidget* parent) : QFrame(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(15, 2, 15, 2);
  auto* icon = new QLabel(this);
  icon->setPixmap(platform::ui::symbolIcon("exclamationmark.triangle").pixmap(int(macIdiomScale(22))));
  fileName = new QLabel(oneLine(q(error.name)), this);
  message = new QLabel(q(error.message), this);
  message->setWordWrap(true);
  QPalette p = message->palette();
  p.setColor(QPalette::WindowText, namedColor(QStringLiteral("color_error")).value_or(Qt::darkRed));
  message->setPalette(p);
  row->addWidget(icon);
  row->addWidget(fileName, 2);
  row->addWidget(message, 4);
  setMinimumHeight(importRowHeight());
}

ImportResultCell::ImportResultCell(QWidget* parent) : QFrame(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(15, 4, 8, 4);
  row->setSpacing(columnSpacing);
  associatedPlatformForFileType = new QLabel(this);
  auto* names = new QVBoxLayout;
  fileName = new FileNameLabel(this);
  fileType = new QLabel(this);
  names->addWidget(fileName);
  names->addWidget(fileType);
  languageSelection = new QLabel(this);
  importStatus = new QLabel(this);
  importResult = new QLabel(this);
  importResult->setWordWrap(true);
  infoButton = new QToolButton(this);
  infoButton->setIcon(platform::ui::symbolIcon("info.circle"));
  infoButton->setAccessibleName(QString::fromStdString(platform::strings::localized("more_info")));
  infoButton->setAutoRaise(true);
  // Hidden or not it keeps its place, so the status texts of all rows start and end alike.
  QSizePolicy keep = infoButton->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  infoButton->setSizePolicy(keep);
  infoButton->hide();
  // The columns keep the title row's proportions whatever their texts' lengths.
  for (QLabel* label : {fileName.data(), fileType.data(), languageSelection.data(), importResult.data()})
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  names->setSpacing(2);
  names->addStretch(1);
  names->insertStretch(0, 1);
  auto* status = new QHBoxLayout;
  statusColumn = status;
  status->setSpacing(6);  // the mark, its text and the button belong together: not a column's gap
  status->addWidget(importStatus);
  status->addWidget(importResult, 1);
  status->addWidget(infoButton);
  row->addWidget(associatedPlatformForFileType);
  row->addLayout(names, 3);
  row->addWidget(languageSelection, 2);
  row->addLayout(status, 2);
  connect(infoButton, &QToolButton::clicked, this, [this] {
    if (importedFileViewModel && didRequestInfo) didRequestInfo(*importedFileViewModel);
  });
  setMinimumHeight(importResultRowHeight());
}

void ImportResultCell::configure(const ImportFileViewModel& file) {
  const int iconSize = int(macIdiomScale(22));
  showFileName(*fileName, file.fileName);
  fileType->setText(q(name(file.supportedImportFile)));
  associatedPlatformForFileType->setPixmap(assetImage(std::string(iconName(file.supportedImportFile)), iconSize));
  setLanguageText(*languageSelection, file.selectedLanguage);
  const auto text = resultText(file);
  importResult->setText(q(text.outcome));
  infoButton->setVisible(text.showsInfoButton);
  infoButton->setAccessibleName(q(platform::strings::localizedFormat("more_info_about", {file.fileName})));
  importStatus->setPixmap(platform::ui::symbolIcon(text.statusIconName == "icon_rejected" ? "xmark.circle.fill"
                                                                                           : "checkmark.circle.fill")
                              .pixmap(iconSize));
  importStatus->setProperty("iconName", q(text.statusIconName));
  paintCard(*this, file.importOrder);
  importedFileViewModel = file;
}

void ImportResultCell::configure(const ImportReadError& error, int order) {
  fileName->setText(oneLine(q(error.name)));
  fileType->clear();
  languageSelection->clear();
  importResult->setText(q(error.message));
  infoButton->hide();
  importStatus->setPixmap(platform::ui::symbolIcon("xmark.circle.fill").pixmap(int(macIdiomScale(22))));
  importStatus->setProperty("iconName", QStringLiteral("icon_rejected"));
  paintCard(*this, order);
  importedFileViewModel.reset();
}

int ImportResultCell::outcomeTextWidth() const {
  return importResult->fontMetrics().horizontalAdvance(importResult->text()) + 2 * importResult->margin() + 1;
}

int ImportResultCell::statusColumnWidth() const { return statusColumn->minimumSize().width(); }

void ImportResultCell::setOutcomeTextWidth(int textWidth) { importResult->setMinimumWidth(textWidth); }

void fitStatusColumn(ImportFilesTitleCell* title, const std::vector<ImportResultCell*>& cells, int cap) {
  if (cells.empty()) return;
  int widest = 0;
  for (const auto* cell : cells) widest = std::max(widest, cell->outcomeTextWidth());
  widest = std::min(widest, cap);
  for (auto* cell : cells) cell->setOutcomeTextWidth(widest);
  if (title) title->thirdTitle->setMinimumWidth(cells.front()->statusColumnWidth());
}

}  // namespace tavrine
