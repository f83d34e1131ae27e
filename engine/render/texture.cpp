/*
 * Holds one texture's settings together with its counted reference to a shared image, and moves
 * them to and from a file. setImage and release give back one reference of the old image, while
 * copyFrom first takes one on the new. Both save forms write the number assigned to the slot, then
 * the image's record and the settings in one fixed order. loadFile reads that order back into a
 * new slot and ties the file's number to it.
 */
#include "render/texture.h"

#include "base/file.h"
#include "render/texture_index.h"
#include "render/texture_seams.h"
#include "base/boundary.h"

using vx::ImageSeam;

void Vxc_Texture::reset() { *this = Vxc_Texture(); }

void Vxc_Texture::release() {
    if (image >= 0 && ImageSeam().referenceCount(image) > 0) ImageSeam().release(image);
    image = -1;
    index = -1;
}

void Vxc_Texture::setImage(int32_t i) {
    if (image >= 0 && ImageSeam().referenceCount(image) > 0) ImageSeam().release(image);
    image = i;
}

// The other's image gains its reference before setImage gives up the old one, so an image both
// textures show goes from 2 to 3 and back to 2. The assignment overwrites index as well, which is
// why it is kept aside and put back.
void Vxc_Texture::copyFrom(const Vxc_Texture& o) {
    if (&o == this) return;
    int32_t own = index;
    if (o.image >= 0) ImageSeam().addReference(o.image);
    setImage(o.image);
    *this = o;
    index = own;
}

int32_t Vxc_Texture::saveFile(Vxc_File& f) const {
    // A live texture always gets a number: -1 would tell the reader that no
    // texture (and no coordinates after it) follows.
    int32_t number = index >= 0 ? Vxc_TextureIndex::assignSaveNumber(index) : -1;
    f.trace("Vxc_Texture::saveFile1");
    f.beginRecord(9);
    f.writeInt32(number);
    ImageSeam().saveRecord(f, image);
    f.writeInt32(projection);
    f.writeInt32(axis);
    f.writeFloat(scaleX);
    f.writeFloat(scaleY);
    f.writeInt32(shading);
    f.writeInt32(blackTransparent);
    f.writeInt32(flip);
    f.writeFloat(rotation);
    f.writeInt32(decal);
    f.endRecord(9);
    f.trace("Vxc_Texture::saveFile2");
    return f.status();
}

// The fields stand in the same order as in saveFile but without the record frame. loadFile reads
// the closing -1 as decal off, since it accepts only 1 as on.
int32_t Vxc_Texture::saveFileV8(Vxc_File& f) const {
    int32_t number = index >= 0 ? Vxc_TextureIndex::assignSaveNumber(index) : -1;
    f.writeInt32(number);
    ImageSeam().saveRecordV8(f, image);
    f.writeInt32(projection);
    f.writeInt32(axis);
    f.writeFloat(scaleX);
    f.writeFloat(scaleY);
    f.writeInt32(shading);
    f.writeInt32(blackTransparent);
    f.writeInt32(flip);
    f.writeFloat(rotation);
    f.writeInt32(-1);  // reserved (no decal in version 8)
    return f.status();
}

int32_t Vxc_Texture::loadFile(Vxc_File& f) {
    if (f.passNoneRecord()) return -1;
    f.syncRecord(1);
    f.trace("Vxc_Texture::loadFile1");
    int32_t slot = -1;
    // Each exit after the first sync goes through here. A bad stream status overrides success or
    // -1, and a code below -1 deletes the new slot: with slot 5, finish(0) on a good stream
    // returns 5.
    auto finish = [&](int32_t result) {
        f.trace("Vxc_Texture::loadFile2");
        f.syncRecord(1);
        if (result >= -1 && f.status() < 0) result = f.status();
        if (result < -1 && slot >= 0) Vxc_TextureIndex::deleteSlot(slot);
        return result < -1 ? result : (result == -1 ? -1 : slot);
    };

    if (f.readNoneBehindMarker()) return finish(-1);
    int32_t number = -1;
    int32_t rc = f.readInt32(number);
    if (rc < 0) return finish(rc);
    if (number == -1) return finish(-1);
    if (number < 0) return finish(vx::SetLastErrorCode(vx::VXE_DAMAGED));
    slot = Vxc_TextureIndex::newSlot();
    if (slot < 0) return finish(vx::VXE_NOMEM);
    Vxc_TextureIndex::setOwned(slot);
    if ((rc = Vxc_TextureIndex::setLoadId(number, slot)) < 0) return finish(rc);

    int32_t image = ImageSeam().loadRecord(f);
    // An answer of -1 is a texture without an image and is kept.
    if (image < -1) return finish(image);
    Vxc_Texture* t = Vxc_TextureIndex::texture(slot);
    t->image = image;
    if (image >= 0) ImageSeam().addReference(image);

    f.readInt32(t->projection);
    f.readInt32(t->axis);
    f.readFloat(t->scaleX);
    f.readFloat(t->scaleY);
    f.readInt32(t->shading);
    f.readInt32(t->blackTransparent);
    f.readInt32(t->flip);
    f.readFloat(t->rotation);
    int32_t decal = 0;
    if (f.readInt32(decal) < 0) decal = 0;  // older records end before it
    if (t->flip == -1) t->flip = 0;
    // The comparison of rotation with itself catches NaN, which passes both range tests.
    if (t->rotation > 270.0f || t->rotation < 0.0f || t->rotation != t->rotation) t->rotation = 0.0f;
    t->decal = decal == 1 ? 1 : 0;
    if (t->projection < 0 || t->projection > 7 || t->axis < 0 || t->axis > 3)
        return finish(vx::SetLastErrorCode(vx::VXE_DAMAGED));
    return finish(0);
}
