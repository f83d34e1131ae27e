/*
 * Builds a scene of one box through the engine's calls and reads its values back as short texts.
 * The readers look up the first parts item and its model afresh at each call and keep no index
 * between calls, so they follow the scene as it stands. AddGreyBox() makes its parts item below
 * the top level, index 0, which is where the lookups start.
 */
#include "support/editor_scene.h"

#include <QStringList>

#include "platform/vx_binding.h"
#include "support/scene_selection.h"
#include "vxeng_api.h"

void AddGreyBox() {
    const int32_t parts = Vxi_CreateChildParts(0), model = Vxi_CreateModel();
    Vxi_AddModel(parts, model);
    const int32_t shape = Vxi_CreateShape(model, 2);
    const float at[3] = {0, 0, 0}, turn[3] = {0, 0, 0}, size[3] = {1000, 1000, 1000};
    Vxi_SetShapeOffset(model, shape, at, turn, size);
    const int32_t colour = Vxi_CreateColor();
    ColorValues v{};
    vxb::EngineString none;
    // The new colour's values are read first, so that the fields the next lines leave alone go
    // back to the engine unchanged.
    Vxi_GetColor(colour, &v, none.out());
    v.diffuse[0] = v.diffuse[1] = v.diffuse[2] = 0.5f;
    v.opacity = 1;
    Vxi_SetColor(colour, &v, vxb::EngineText(QString::fromUtf8("壁")).c_str());
    Vxi_SetShapeColor(model, shape, colour);
}

int32_t FirstParts() { return Vxi_GetChildPartsIndex(0, 0); }
int32_t FirstModel() { return Vxi_GetPartsModelIndex(FirstParts()); }

bool SelectFirstParts() {
    SelectParts(FirstParts());
    return FirstParts() >= 0;
}

bool SelectFirstShape() {
    SelectShape(FirstModel(), 0);
    return FirstModel() >= 0;
}

QString Numbers(std::initializer_list<float> values) {
    QStringList out;
    // Fixed decimals make equal values equal texts: 0.5 gives "0.500", and so does 0.5001, so a
    // change that small does not show.
    for (float v : values) out << QString::number(double(v), 'f', 3);
    return out.join(u' ');
}

QString FirstPartsOffset() {
    float p[3], r[3], s[3];
    Vxi_GetPartsOffset(FirstParts(), p, r, s);
    // Of the turn and the scale only r[2] and s[0] go in; a change of another axis alone leaves
    // the text the same.
    return Numbers({p[0], p[1], p[2], r[2], s[0]});
}

QString FirstShapeOffset() {
    float p[3], r[3], s[3];
    Vxi_GetShapeOffset(FirstModel(), 0, p, r, s);
    return Numbers({p[0], p[1], p[2], s[0]});
}

QString FirstShapeColour() {
    ColorValues v{};
    vxb::EngineString name;
    Vxi_GetColor(Vxi_GetShapeColor(FirstModel(), 0), &v, name.out());
    return Numbers({v.diffuse[0], v.diffuse[1], v.diffuse[2]});
}

QString FirstLightColour() {
    vxb::EngineString name;
    const int32_t index = Vxi_GetTopLightIndex(name.out());
    LightValues v{};
    // The index is tested first, so that a negative one is not passed on to Vxi_GetLight.
    if (index < 0 || Vxi_GetLight(index, &v, name.out()) != 0) return QStringLiteral("none");
    return Numbers({v.colour[0], v.colour[1], v.colour[2]});
}
