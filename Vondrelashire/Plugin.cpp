// Entry point of the plug-in. The window behaviours other than the search item
// are safe no-ops for now.
#include <QLineEdit>
#include <QWidget>

#include "vondrelashire/VondrelashireApi.h"

namespace {

const char* pluginName() { return "Vondrelashire"; }

// A search field for the window's toolbar. Every edit reports the whole text;
// the clear button reports "" (no debounce: the program debounces).
void* createSearchItem(void* window, VondrelashireSearchCallback callback, void* context) {
  auto* top = static_cast<QWidget*>(window);
  if (!top) return nullptr;
  auto* field = new QLineEdit(top);
  field->setObjectName(QStringLiteral("vondrelashire.search"));
  field->setPlaceholderText(QStringLiteral("Search"));
  field->setClearButtonEnabled(true);
  field->setMaximumWidth(240);
  field->setMinimumWidth(160);
  if (callback) {
    QObject::connect(field, &QLineEdit::textEdited, field, [callback, context](const QString& text) {
      callback(context, text.toUtf8().constData());
    });
  }
  return field;
}
void hideFullScreenAndMinimizeButtons(void*) {}
void* displayBlockingOverlay(void*, int) { return nullptr; }
void removeBlockingOverlay(void*, void*) {}

const VondrelashirePluginApi kApi = {
    VONDRELASHIRE_API_VERSION, pluginName, createSearchItem,
    hideFullScreenAndMinimizeButtons, displayBlockingOverlay, removeBlockingOverlay,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VondrelashirePluginApi* vondrelashire_plugin_api(void) {
  return &kApi;
}
