/*
 * Checks an address, passes it to a launcher program in a child process and, if that fails, shows
 * a message offering the address to copy. open returns at once and learns the outcome from process
 * signals, while openAndWait blocks until the outcome is known or time runs out. Both apply
 * canOpenUrl first and silently drop what it refuses.
 */
#include "Tavrine/app/ExternalLinkOpenerImpl.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <memory>
#include <utility>

#include "platform/strings/Strings.h"
#include "platform/ui/BannerPresenter.h"

#include "platform/ui/Window.h"

namespace tavrine {

bool ExternalLinkOpenerImpl::canOpenUrl(const std::string& url) {
  QUrl u(QString::fromStdString(url), QUrl::StrictMode);
  if (!u.isValid()) return false;
  auto scheme = u.scheme().toLower();
  if (scheme == QLatin1String("mailto")) return !u.path().isEmpty();
  return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !u.host().isEmpty();
}

// Returns a reference to one shared string, so an assignment affects later launches across the
// whole process.
std::string& ExternalLinkOpenerImpl::launcher() {
  static std::string program = "xdg-open";
  return program;
}

void offerAddressToCopy(const QString& address, bool modal) {
  using platform::strings::localized;
  auto text = [](const char* key) { return QString::fromStdString(localized(key)); };
  auto* box = new QMessageBox(QMessageBox::Information, text("link_not_opened_title"), text("link_not_opened_title"),
                              QMessageBox::NoButton,
                              platform::ui::BannerPresenter::hostWindow());
  box->setInformativeText(text("link_not_opened_message") + "\n\n" + address);
  box->setObjectName(QStringLiteral("linkNotOpenedAlert"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* copy = box->addButton(text("link_copy_address"), QMessageBox::ActionRole);
  box->addButton(QMessageBox::Ok);
  box->setEscapeButton(QMessageBox::Ok);
  // Copying leaves the message open: the user sees what was copied.
  copy->disconnect();
  // With the box's own click handling disconnected above, this is the only handler left on the
  // button, and a click no longer ends the dialog.
  QObject::connect(copy, &QPushButton::clicked, box, [address] { QGuiApplication::clipboard()->setText(address); });
  if (modal) {
    // Blocks in a nested event loop until the box is closed; the box deletes itself on close and
    // must not be used afterwards.
    box->exec();
  } else {
    box->open();
  }
}

void ExternalLinkOpenerImpl::open(const std::string& url) {
  if (!canOpenUrl(url)) return;
  const QString address = QUrl(QString::fromStdString(url), QUrl::StrictMode).toString(QUrl::FullyEncoded);
  auto* process = new QProcess(qApp);
  process->setProgram(QString::fromStdString(launcher()));
  process->setArguments({address});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  // Shared by the copies of fail in both handlers, so at most one message appears for a launch.
  auto told = std::make_shared<bool>(false);
  auto fail = [address, told] {
    if (std::exchange(*told, true)) return;
    offerAddressToCopy(address, false);
  };
  // A process that fails to start never emits finished, so it is reported and released here. Other
  // errors are left to the finished handler, because a crash emits both signals.
  QObject::connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    fail();
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::finished, process, [process, fail](int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || code != 0) fail();
    process->deleteLater();
  });
  process->start();
}

void ExternalLinkOpenerImpl::openAndWait(const std::string& url) {
  if (!canOpenUrl(url)) return;
  const QString address = QUrl(QString::fromStdString(url), QUrl::StrictMode).toString(QUrl::FullyEncoded);
  QProcess process;
  process.setProgram(QString::fromStdString(launcher()));
  process.setArguments({address});
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start();
  // Waits up to 5 seconds for the start and 10 for the end; a launcher still running after that
  // counts as not opened.
  const bool opened = process.waitForStarted(5000) && process.waitForFinished(10000) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  if (!opened) offerAddressToCopy(address, true);
}

// The pointer is converted to QWidget* before it becomes void*, so a receiver must cast it back to
// QWidget*, not to Window*.
void* hostWindowOfUIWindow(platform::ui::Window* window) {
  // The window is its own native host here.
  return window ? static_cast<QWidget*>(window) : nullptr;
}

}  // namespace tavrine
