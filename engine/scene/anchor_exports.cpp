// The anchor and inline exports: through a parts (the model it shows) or
// through a model and shape index.
#include "scene/anchor.h"
#include "base/boundary.h"
#include "scene/inline.h"
#include "scene/model.h"
#include "scene/model_index.h"
#include "scene/parts.h"
#include "scene/parts_index.h"
#include "scene/shape.h"
#include "vxeng_api.h"

using namespace vx;

namespace {

// The model a parts shows; null after reporting -2 for a parts that is not
// in use or shows no model.
Vxc_Model* PartsModel(int32_t parts) {
    Vxc_Parts* p = PartsAt(parts);
    Vxc_Model* m = p ? ModelAt(p->modelIndex()) : nullptr;
    // The code stored here is what the templates below return when they are handed a null owner.
    if (!m) SetLastErrorCode(VXE_BAD_INDEX);
    return m;
}

// Models and shapes hold anchors and inlines through the same operations.
template <class Owner>
int32_t SetAnchor(Owner* o, const char* description, const char* url) {
    // A null owner means the lookup has failed, so its stored code is passed on rather than
    // replaced. The lookup must therefore set the code whenever it gives null; the other templates
    // rely on this too.
    if (!o) return g_lastErrorCode;
    // An existing anchor is reused and both its texts are overwritten, so a null description
    // clears the old one instead of keeping it. The object stays with its owner; nothing here
    // frees it.
    Vxc_Anchor* a = o->anchor() ? o->anchor() : o->newAnchor();
    if (!a) return ReturnError(VXE_NOMEM);
    a->setDescription(description);
    a->setUrl(url);
    return ReturnOk(0);
}

template <class Owner>
int32_t GetAnchor(Owner* o, char** description, char** url) {
    if (!o) return g_lastErrorCode;
    const Vxc_Anchor* a = o->anchor();
    // Without an anchor both outputs stay untouched, so a caller must look at the result before
    // reading them.
    if (!a) return ReturnError(VXE_NONE);
    if (description) StrToCallerBstr(description, a->description());
    if (url) StrToCallerBstr(url, a->url());
    return ReturnOk(0);
}

template <class Owner>
int32_t DeleteAnchor(Owner* o) {
    if (!o) return g_lastErrorCode;
    // The result is 0 whether or not there was an anchor to delete.
    o->deleteAnchor();
    return ReturnOk(0);
}

template <class Owner>
int32_t SetInline(Owner* o, const char* url, int32_t exportFlag) {
    if (!o) return g_lastErrorCode;
    // Created on first use and updated in place afterwards, as in SetAnchor.
    Vxc_Inline* in = o->inlineNode() ? o->inlineNode() : o->newInline();
    if (!in) return ReturnError(VXE_NOMEM);
    in->setUrl(url);
    in->setExportFlag(exportFlag);
    return ReturnOk(0);
}

template <class Owner>
int32_t GetInline(Owner* o, char** url, int32_t* exportFlag) {
    if (!o) return g_lastErrorCode;
    const Vxc_Inline* in = o->inlineNode();
    if (!in) {
        // The flag is set to 0 even though the call fails, while the url output is left alone.
        // With a null owner neither output is written.
        if (exportFlag) *exportFlag = 0;
        return ReturnError(VXE_NONE);
    }
    if (url) StrToCallerBstr(url, in->url());
    if (exportFlag) *exportFlag = in->exportFlag();
    return ReturnOk(0);
}

template <class Owner>
int32_t DeleteInline(Owner* o) {
    if (!o) return g_lastErrorCode;
    o->deleteInline();
    return ReturnOk(0);
}

}  // namespace

extern "C" {

// The anchor is kept by the model and not by the parts: setting it through one parts changes it
// for every parts that shows the same model index.
VXEXPORT int32_t Vxi_SetPartsAnchor(int32_t parts, const char* description, const char* url) {
    return SetAnchor(PartsModel(parts), description, url);
}

VXEXPORT int32_t Vxi_GetPartsAnchor(int32_t parts, char** description, char** url) {
    return GetAnchor(PartsModel(parts), description, url);
}

VXEXPORT int32_t Vxi_DeletePartsAnchor(int32_t parts) { return DeleteAnchor(PartsModel(parts)); }

// Reaches a single shape's own anchor, separate from the one held by its model.
VXEXPORT int32_t Vxi_SetShapeAnchor(int32_t model, int32_t shape, const char* description, const char* url) {
    return SetAnchor(ShapeForExport(model, shape), description, url);
}

VXEXPORT int32_t Vxi_GetShapeAnchor(int32_t model, int32_t shape, char** description, char** url) {
    return GetAnchor(ShapeForExport(model, shape), description, url);
}

VXEXPORT int32_t Vxi_DeleteShapeAnchor(int32_t model, int32_t shape) {
    return DeleteAnchor(ShapeForExport(model, shape));
}

VXEXPORT int32_t Vxi_SetPartsInline(int32_t parts, const char* url, int32_t exportFlag) {
    return SetInline(PartsModel(parts), url, exportFlag);
}

VXEXPORT int32_t Vxi_GetPartsInline(int32_t parts, char** url, int32_t* exportFlag) {
    return GetInline(PartsModel(parts), url, exportFlag);
}

// Removes the inline from the shown model, so other parts with the same model index lose it as
// well.
VXEXPORT int32_t Vxi_DeletePartsInline(int32_t parts) { return DeleteInline(PartsModel(parts)); }

VXEXPORT int32_t Vxi_SetShapeInline(int32_t model, int32_t shape, const char* url, int32_t exportFlag) {
    return SetInline(ShapeForExport(model, shape), url, exportFlag);
}

VXEXPORT int32_t Vxi_GetShapeInline(int32_t model, int32_t shape, char** url, int32_t* exportFlag) {
    return GetInline(ShapeForExport(model, shape), url, exportFlag);
}

// Deletes only the shape's inline; one set on the model through a parts is a different object and
// is not touched.
VXEXPORT int32_t Vxi_DeleteShapeInline(int32_t model, int32_t shape) {
    return DeleteInline(ShapeForExport(model, shape));
}

}  // extern "C"
