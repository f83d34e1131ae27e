// What the message boxes a test answered said, for its failure messages
// and its checks.
#ifndef DOMORA2_TESTS_BOX_TEXTS_H
#define DOMORA2_TESTS_BOX_TEXTS_H

#include <QString>

#include "platform/message_box.h"

// The texts of the boxes `boxes` answered, in the order they came, joined
// by " | ".
QString Texts(const Plt::ScriptedMessageBoxes& boxes);

#endif
