/*
 * Implements the browser-plugin entry points for an editing control. NP_Initialize keeps the
 * browser's function table, and NP_GetEntryPoints hands back this file's NPP_ functions. The
 * larger NPP_ calls run a helper inside a try block. NPP_New builds a PluginInstance in
 * browser-allocated memory, stores it in instance->pdata and picks Core Animation, then Core
 * Graphics, then Carbon. Later calls find the record through pluginInstanceOf, and NPP_Destroy
 * undoes that setup. Widgets, layers and event handling go through g_entryHooks entries, each
 * called only when set.
 */
#include "plugin/npp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "CoreServices/Gestalt.h"
#include "Foundation/NSString.h"
#include "clientinfo/useragent.h"
#include "plugin/EditNPObject.h"
#include "plugin/PluginInstance.h"
#include "plugin/hooks.h"
#include "plugin/npn.h"
#include "plugin/properties.h"
#include "plugin/session.h"

namespace {

void* asValue(intptr_t v) { return reinterpret_cast<void*>(v); }

// Zeroing the whole buffer and copying at most sizeof g_uabuf - 1 bytes keeps it terminated and
// cuts a longer agent; when no agent is available the previous contents stay.
void copyUserAgent(NPP instance) {
  if (!BROWSER_OFFERS(uagent)) return;
  const char* agent = NPN_UserAgent(instance);
  if (!agent) return;
  std::memset(g_uabuf, 0, sizeof g_uabuf);
  std::memcpy(g_uabuf, agent, strnlen(agent, sizeof g_uabuf - 1));
}

// Core Animation only up to 10.12, and only when the browser offers it.
bool useCoreAnimation(NPP instance) {
  // The versions start at zero, so if Gestalt fills nothing the check passes and the browser
  // decides. 10.12 passes; 10.13, and any major above 10 such as 11.0, get false.
  SInt32 major = 0;
  SInt32 minor = 0;
  Gestalt(gestaltSystemVersionMajor, &major);
  Gestalt(gestaltSystemVersionMinor, &minor);
  if (major > 10 || minor > 12) return false;
  return browserSupports(instance, NPNVsupportsCoreAnimationBool);
}

// The Core Animation drawing model is requested before Cocoa support is checked, so without Cocoa
// drawingMode stays Core Animation while NPP_New fails. The script object is made before the
// widgets hook runs, and settextfiled then gets record->textField as it stands after that hook.
NPError newCoreAnimationControl(PluginInstance* record, int16_t argc, char* argn[], char* argv[]) {
  NPP instance = record->npp;
  record->drawingMode = kDrawingModeCoreAnimation;
  NPN_SetValue(instance, NPPVpluginDrawingModel, asValue(NPDrawingModelCoreAnimation));
  if (!browserSupports(instance, NPNVsupportsCocoaBool)) return NPERR_INCOMPATIBLE_VERSION_ERROR;
  NPN_SetValue(instance, NPPVpluginEventModel, asValue(NPEventModelCocoa));
  if (!record->scriptObject)
    record->scriptObject = createEditNPObject(instance, record->textField, 0);
  editorplugin* object = toEditorPlugin(record->scriptObject);
  if (!object) return NPERR_OUT_OF_MEMORY_ERROR;
  parseEmbedAttributes(object, argc, argn, argv);
  if (g_entryHooks.buildCoreAnimationWidgets) g_entryHooks.buildCoreAnimationWidgets(record);
  settextfiled(record->scriptObject, record->textField);
  return NPERR_NO_ERROR;
}

// Unlike the Core Animation path, the script object is given the record rather than its text
// field. Embed attributes are parsed before the Cocoa check, so they are applied even when the
// call then fails.
NPError newCoreGraphicsControl(PluginInstance* record, int16_t argc, char* argn[], char* argv[]) {
  NPP instance = record->npp;
  record->drawingMode = kDrawingModeCoreGraphics;
  NPN_SetValue(instance, NPPVpluginDrawingModel, asValue(NPDrawingModelCoreGraphics));
  if (!record->scriptObject) record->scriptObject = createEditNPObject(instance, record, 1);
  editorplugin* object = toEditorPlugin(record->scriptObject);
  if (!object) return NPERR_OUT_OF_MEMORY_ERROR;
  parseEmbedAttributes(object, argc, argn, argv);
  if (!browserSupports(instance, NPNVsupportsCocoaBool)) return NPERR_INCOMPATIBLE_VERSION_ERROR;
  NPN_SetValue(instance, NPPVpluginEventModel, asValue(NPEventModelCocoa));
  return NPERR_NO_ERROR;
}

NPError newControl(NPP instance, int16_t argc, char* argn[], char* argv[]) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  if (!browser) return NPERR_INVALID_FUNCTABLE_ERROR;
  // The record lives in browser memory, zeroed and then constructed in place, so destroyControl
  // must run its destructor by hand and free it with NPN_MemFree.
  void* block = NPN_MemAlloc(sizeof(PluginInstance));
  if (!block) return NPERR_OUT_OF_MEMORY_ERROR;
  std::memset(block, 0, sizeof(PluginInstance));
  PluginInstance* record = new (block) PluginInstance();
  record->npp = instance;
  // pdata is set before any branch can fail, so pluginInstanceOf finds the record from here on.
  // editBuffer may be null, as the nothrow new reports a failed allocation that way.
  instance->pdata = record;
  record->editBuffer = new (std::nothrow) NSMutableString();

  copyUserAgent(instance);
  // Drawing models are tried in this order; the Carbon fallback sets only the event model and no
  // drawing mode.
  if (useCoreAnimation(instance)) return newCoreAnimationControl(record, argc, argn, argv);
  if (browserSupports(instance, NPNVsupportsCoreGraphicsBool))
    return newCoreGraphicsControl(record, argc, argn, argv);
  if (!browserSupports(instance, NPNVsupportsCarbonBool)) return NPERR_INCOMPATIBLE_VERSION_ERROR;
  NPN_SetValue(instance, NPPVpluginEventModel, asValue(NPEventModelCarbon));
  return NPERR_NO_ERROR;
}

NPError destroyControl(NPP instance) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  PluginInstance* record = pluginInstanceOf(instance);
  if (!record) return NPERR_NO_ERROR;
  // The caret timer is cancelled first, so it is not left scheduled against a record about to be
  // freed.
  if (record->caretTimer != 0) {
    NPN_UnscheduleTimer(instance, record->caretTimer);
    record->caretTimer = 0;
  }
  if (record->scriptObject) {
    // The browser may keep the object alive after this: unbind it first, so
    // later script calls find no field and no record to reach.
    detachEditNPObject(record->scriptObject);
    NPN_ReleaseObject(record->scriptObject);
    record->scriptObject = nullptr;
  }
  if (g_entryHooks.releaseCoreAnimationObjects) g_entryHooks.releaseCoreAnimationObjects(record);
  NSRelease(record->editBuffer);
  record->editBuffer = nullptr;
  // pdata is cleared before the destructor and NPN_MemFree, so nothing read from pdata afterwards
  // points at freed memory.
  instance->pdata = nullptr;
  record->~PluginInstance();
  NPN_MemFree(record);
  return NPERR_NO_ERROR;
}

// The window is copied by value, so the record keeps no pointer into the browser's structure; a
// null window is accepted and ignored.
NPError setWindow(NPP instance, NPWindow* window) {
  PluginInstance* record = pluginInstanceOf(instance);
  if (!record) return NPERR_INVALID_INSTANCE_ERROR;
  if (!window) return NPERR_NO_ERROR;
  record->window = *window;
  if (g_entryHooks.placePanel) g_entryHooks.placePanel(record);
  invalidateAndRedraw(instance);
  return NPERR_NO_ERROR;
}

// The scriptable object is created on first request to match the drawing mode, and a control with
// neither mode gets an error. The object handed out is retained, because the caller takes a
// reference of its own. For the layer request, the root layer is built through the hook on first
// use and may still be null, which is returned with success.
NPError getValue(NPP instance, NPPVariable variable, void* value) {
  PluginInstance* record = pluginInstanceOf(instance);
  if (!record) return NPERR_INVALID_INSTANCE_ERROR;
  if (!value) return NPERR_GENERIC_ERROR;
  switch (variable) {
    case NPPVpluginScriptableNPObject: {
      if (!record->scriptObject) {
        if (record->drawingMode == kDrawingModeCoreAnimation) {
          record->scriptObject = createEditNPObject(instance, record->textField, 0);
        } else if (record->drawingMode == kDrawingModeCoreGraphics) {
          record->scriptObject = createEditNPObject(instance, record, 1);
        }
      }
      if (!record->scriptObject) return NPERR_GENERIC_ERROR;
      *static_cast<NPObject**>(value) = record->scriptObject;
      NPN_RetainObject(record->scriptObject);
      return NPERR_NO_ERROR;
    }
    case NPPVpluginCoreAnimationLayer:
      if (!record->rootLayer && g_entryHooks.setupLayerHierarchy)
        g_entryHooks.setupLayerHierarchy(record);
      *static_cast<CALayer**>(value) = record->rootLayer;
      return NPERR_NO_ERROR;
    default:
      return NPERR_GENERIC_ERROR;
  }
}

}  // namespace

// The table is kept for every later NPN_ call; newControl refuses to run without it.
NP_EXPORT(NPError) NP_Initialize(NPNetscapeFuncs* bFuncs) {
  if (!bFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;
  browser = bFuncs;
  return NPERR_NO_ERROR;
}

NP_EXPORT(NPError) NP_GetEntryPoints(NPPluginFuncs* pFuncs) {
  // The browser's size is the room its table has: every slot up to setvalue
  // must fit, or nothing is written.
  if (!pFuncs || pFuncs->size < offsetof(NPPluginFuncs, setvalue) + sizeof(pFuncs->setvalue))
    return NPERR_INVALID_FUNCTABLE_ERROR;
  // Once the check passes, size is overwritten with this side's structure size.
  pFuncs->size = sizeof(NPPluginFuncs);
  pFuncs->version = 11;
  pFuncs->newp = NPP_New;
  pFuncs->destroy = NPP_Destroy;
  pFuncs->setwindow = NPP_SetWindow;
  pFuncs->newstream = NPP_NewStream;
  pFuncs->destroystream = NPP_DestroyStream;
  pFuncs->asfile = NPP_StreamAsFile;
  pFuncs->writeready = NPP_WriteReady;
  pFuncs->write = NPP_Write;
  pFuncs->print = NPP_Print;
  pFuncs->event = NPP_HandleEvent;
  pFuncs->urlnotify = NPP_URLNotify;
  pFuncs->getvalue = NPP_GetValue;
  pFuncs->setvalue = NPP_SetValue;
  return NPERR_NO_ERROR;
}

// The bundle goes next: the session randoms of every control go first.
NP_EXPORT(NPError) NP_Shutdown(void) {
  wipeSessionRandoms();
  return NPERR_NO_ERROR;
}

// The entry points below answer the browser with an error code for anything
// the control could not finish: nothing is thrown back to the browser.

NPError NPP_New(NPMIMEType, NPP instance, uint16_t, int16_t argc, char* argn[], char* argv[],
                NPSavedData*) {
  try {
    return newControl(instance, argc, argn, argv);
  } catch (const std::bad_alloc&) {
    return NPERR_OUT_OF_MEMORY_ERROR;
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

NPError NPP_Destroy(NPP instance, NPSavedData**) {
  try {
    return destroyControl(instance);
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

NPError NPP_SetWindow(NPP instance, NPWindow* window) {
  try {
    return setWindow(instance, window);
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

// Every stream is asked for as a file only, and the stream callbacks below ignore it: StreamAsFile
// does nothing, and WriteReady and Write accept no bytes.
NPError NPP_NewStream(NPP, NPMIMEType, NPStream*, NPBool, uint16_t* stype) {
  if (stype) *stype = NP_ASFILEONLY;
  return NPERR_NO_ERROR;
}

NPError NPP_DestroyStream(NPP, NPStream*, NPReason) { return NPERR_NO_ERROR; }

void NPP_StreamAsFile(NPP, NPStream*, const char*) {}

int32_t NPP_WriteReady(NPP, NPStream*) { return 0; }

int32_t NPP_Write(NPP, NPStream*, int32_t, int32_t, void*) { return 0; }

void NPP_Print(NPP, NPPrint*) {}

// The event is taken as a Cocoa event whatever the model and passed to the hook for the control's
// drawing mode. The result 0 means not handled, which is also the answer with no record, no event,
// no hook or any other mode.
int16_t NPP_HandleEvent(NPP instance, void* event) {
  PluginInstance* record = pluginInstanceOf(instance);
  if (!record || !event) return 0;
  NPCocoaEvent* cocoa = static_cast<NPCocoaEvent*>(event);
  try {
    switch (record->drawingMode) {
      case kDrawingModeCoreAnimation:
        if (!g_entryHooks.handleCoreAnimationEvent) return 0;
        return g_entryHooks.handleCoreAnimationEvent(instance, cocoa);
      case kDrawingModeCoreGraphics:
        if (!g_entryHooks.handleCoreGraphicsEvent) return 0;
        return g_entryHooks.handleCoreGraphicsEvent(instance, cocoa);
      default:
        return 0;
    }
  } catch (...) {
    // An event the control had no memory to handle is not handled; nothing
    // reaches the browser.
    return 0;
  }
}

void NPP_URLNotify(NPP, const char*, NPReason, void*) {}

NPError NPP_GetValue(NPP instance, NPPVariable variable, void* value) {
  try {
    return getValue(instance, variable, value);
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

// Every browser setting is refused with a generic error.
NPError NPP_SetValue(NPP, NPNVariable, void*) { return NPERR_GENERIC_ERROR; }
