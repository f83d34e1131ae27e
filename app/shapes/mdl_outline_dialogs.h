// Installs the extrusion, revolution and sweep dialogs into the shape
// dialog opening, the sweep route overlay into the redraw of the plan areas
// and the route editing into their mouse (the press, drag and release of
// the plan areas while the route is edited; other mouse work goes on to
// the slot's earlier filler).
#ifndef DOMORA2_SHAPES_MDL_OUTLINE_DIALOGS_H
#define DOMORA2_SHAPES_MDL_OUTLINE_DIALOGS_H

class QWidget;

// Also installs the modelling plug-ins (mdl_plugin_form.h); `owner` owns
// their forms.
void Mdl_InstallOutlineDialogs(QWidget* owner);
void Mdl_RemoveOutlineDialogs();

#endif
