// What the parts dialogs (placement, origin, placement base, new part,
// parts list, attribute) share: the steps they reach of the hierarchy
// window and the wizard list, and the extent of a parts item's contents.
#ifndef DOMORA2_DIALOGS_PRT_COMMON_H
#define DOMORA2_DIALOGS_PRT_COMMON_H

#include <QString>

#include <cstdint>
#include <functional>

class QDialog;
class QWidget;

// Steps of forms that are not part of these dialogs; an empty slot leaves
// the step out.
struct PrtHooks {
    // The hierarchy window (called only while it is open): the node of a
    // parts item takes the item's current name; a new parts item's node is
    // added under its parent's.
    std::function<void(int32_t parts)> renamePartsNode;
    std::function<void(int32_t parent, int32_t parts, const QString& name)> addNewPartsNode;
    // The installed wizards: looks a wizard id up and gives its installed
    // name and program; false when it is not installed. Empty: wizard
    // re-editing is not offered.
    std::function<bool(int32_t id, QString& name, QString& program)> findWizard;
};
extern PrtHooks g_prtHooks;

// Extent of a parts item's contents in its own coordinates per axis
// (highest minus lowest corner); 0 for an axis without extent or a bad item.
void Prt_PartsExtent(int32_t parts, float extent[3]);

// The hierarchy window leaves the topmost layer while a dialog of these
// forms loads and comes back when it unloads (only while it is open).
void Prt_LevWindowStacking(bool dialogLoading);

// A push button of these forms: caption, object name, default or not.
class QPushButton;
QPushButton* Prt_Button(QWidget* parent, const char* caption, const char* name, bool isDefault = false);

#endif
