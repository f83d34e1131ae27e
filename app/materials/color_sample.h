// The colour-sample drawer: a lit sphere of one colour (material) drawn over
// a background colour or a checker pattern into a picture of a dialog.
// One window at a time is initialised.
#ifndef DOMORA2_MATERIALS_COLOR_SAMPLE_H
#define DOMORA2_MATERIALS_COLOR_SAMPLE_H

#include <QImage>

#include <cstdint>

class QLabel;

namespace vxcol {

// Drawing goes to `window` (its pixmap) from now on.
void Vxi_InitColorSample(QLabel* window, int32_t width, int32_t height);
// Background 0x00BBGGRR.
void Vxi_SetColorSampleBack(uint32_t colour);
int32_t Vxi_GetCheckerMode();
void Vxi_SetCheckerMode(int32_t on);
// Item 0 ambient, 1 diffuse, 2 specular, 3 emissive (R, G, B 0..1), 4
// opacity and 7 shininess (in x).
void Vxi_SetColorSample(int32_t item, float x, float y, float z);
void Vxi_DrawColorSample();
void Vxi_TermColorSample(QLabel* window);

// The sample as last drawn (null before the first drawing).
QImage LastSample();

}  // namespace vxcol

#endif
