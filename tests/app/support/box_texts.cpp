/*
 * Joins the answered boxes' texts in order; no boxes give an empty string.
 */
#include "support/box_texts.h"

#include <QStringList>

QString Texts(const Plt::ScriptedMessageBoxes& boxes) {
    QStringList texts;
    for (const Plt::MessageRequest& r : boxes.asked()) texts << r.text;
    return texts.join(QStringLiteral(" | "));
}
