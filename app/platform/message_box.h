// Message boxes of the main program. Every box goes through one service so
// that tests can answer them without a person: the default service shows a
// QMessageBox, a ScriptedMessageBoxes records each box and answers from a
// queue.
#ifndef DOMORA2_PLATFORM_MESSAGE_BOX_H
#define DOMORA2_PLATFORM_MESSAGE_BOX_H

#include <QList>
#include <QString>

namespace plat {

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };

// Answers, numbered as the forms toolkit numbers them.
enum MsgAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerRetry = 4, kAnswerYes = 6, kAnswerNo = 7 };

struct MessageRequest {
    QString text;
    QString title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = 0;  // 0 the first button, 1 the second, 2 the third
};

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual int Show(const MessageRequest& request) = 0;
};

// The answer a box gives when its default button is taken.
int DefaultAnswer(const MessageRequest& request);

// Installs a service (not owned); null puts the QMessageBox service back.
void SetMessageBoxService(MessageBoxService* service);
MessageBoxService& MessageBoxes();

// Shows a modal box through the installed service and gives its answer.
int ShowMessageBox(const QString& text, const QString& title, MsgIcon icon,
                   MsgButtons buttons = MsgButtons::Ok, int defaultButton = 0);

// Records every box and answers from `answers` in order; when the queue is
// empty, a box gets its default button's answer. Installs itself while it
// lives.
class ScriptedMessageBoxes : public MessageBoxService {
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes() override;
    int Show(const MessageRequest& request) override;

    QList<MessageRequest> shown;
    QList<int> answers;
};

}  // namespace plat

#endif
