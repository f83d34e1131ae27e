// The question after a load about one texture whose image file was not
// found or could not be read: pick another image ("参照...") or drop the
// texture ("破棄", also Escape and the close box).
#ifndef DOMORA2_MATERIALS_TEX_QUERY_FORM_H
#define DOMORA2_MATERIALS_TEX_QUERY_FORM_H

#include <QDialog>

#include <cstdint>

class Tex_QueryForm : public QDialog {
    Q_OBJECT
public:
    // Asks about the texture; the document counts as changed afterwards.
    static void ShowTexQueryForm(int32_t texture, const QString& FileName, QWidget* owner = nullptr);

private:
    Tex_QueryForm(int32_t texture, const QString& fileName, QWidget* owner);
    void reference();

    int32_t texture_ = -1;
};

#endif
