/* The plug-in boundary between the program and Vondrelashire.
 *
 * The program dlopen()s the plug-in and calls vondrelashire_plugin_api(), which
 * returns a table of plain C entry points. Windows cross the boundary as opaque
 * handles (a top-level QWidget* of the program). Neither side frees the other's
 * objects. Entry points are called on the GUI thread only. */
#ifndef VONDRELASHIRE_API_H
#define VONDRELASHIRE_API_H

#ifdef __cplusplus
extern "C" {
#endif

#define VONDRELASHIRE_API_VERSION 2
#define VONDRELASHIRE_ENTRY_POINT "vondrelashire_plugin_api"

/* Called with the search text, UTF-8; an empty text on cancel. */
typedef void (*VondrelashireSearchCallback)(void* context, const char* utf8Text);

/* The key editor's pages, by raw value. */
typedef enum VondrelashireKeyPage {
  VONDRELASHIRE_PAGE_BASICS = 0,
  VONDRELASHIRE_PAGE_TAGS = 1,
  VONDRELASHIRE_PAGE_ADVANCED = 2,
  VONDRELASHIRE_PAGE_SCREENSHOTS = 3,
  VONDRELASHIRE_PAGE_CONVERSATION = 4
} VondrelashireKeyPage;

/* Called with the page the user chose. */
typedef void (*VondrelashirePageCallback)(void* context, int page);

typedef struct VondrelashirePluginApi {
  int apiVersion; /* VONDRELASHIRE_API_VERSION */
  const char* (*pluginName)(void);
  /* Creates the toolbar search item for the window: returns its QWidget*, a
   * child of the window that the program places in its toolbar, or NULL. The
   * callback is called until the window closes. */
  void* (*createSearchItem)(void* window, VondrelashireSearchCallback callback, void* context);
  void (*hideFullScreenAndMinimizeButtons)(void* window);
  /* Shows an overlay that blocks input to the window; returns its handle. */
  void* (*displayBlockingOverlay)(void* window, int dimmed);
  /* Removes an overlay shown before; a handle removed already is ignored. */
  void (*removeBlockingOverlay)(void* window, void* overlay);
  /* Creates the key pages selector, one icon segment per page with the first
   * selected: returns its QWidget*, a child of the window, or NULL. The
   * callback is called on each choice until the window closes. */
  void* (*createKeySegmentsItem)(void* window, VondrelashirePageCallback callback, void* context);
} VondrelashirePluginApi;

typedef const VondrelashirePluginApi* (*VondrelashireEntryPoint)(void);

#ifdef __cplusplus
}
#endif

#endif
