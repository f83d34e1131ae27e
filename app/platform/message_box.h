// Message boxes of the main program go through one service so that tests
// can answer them without a person.
#ifndef DOMORA2_PLATFORM_MESSAGE_BOX_H
#define DOMORA2_PLATFORM_MESSAGE_BOX_H

#include <QList>
#include <QString>

class QCoreApplication;
class QWidget;

namespace Plt {

enum class MsgIcon { None, Information, Warning, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
// Answers keep the values the program's handlers compare with.
enum class MsgAnswer { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

struct MessageRequest {
    QString title;
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    MsgAnswer defaultAnswer = MsgAnswer::Ok;
};

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MsgAnswer show(QWidget* parent, const MessageRequest& request) = 0;
};

// The service in force: QMessageBox unless a replacement is installed. A
// box whose text is too tall for its screen shows the first lines that fit
// and the whole text in a field below them that scrolls, so that the box
// and its buttons stay on the screen.
MessageBoxService& Messages();
// Installs a replacement (null: QMessageBox again).
void SetMessages(MessageBoxService* service);

// Loads the toolkit's own Japanese texts (standard dialogs and buttons)
// where the system has them; false when it has none. The program's boxes
// set their button captions themselves either way.
bool InstallJapaneseTranslations(QCoreApplication& app);

// While one lives, no box waits for the user: the program ends without one
// (a termination signal, the end of the session, the display gone). A box
// asked for meanwhile is answered at once with its default, and its text
// goes to standard error. Only the boxes on the screen are refused; a
// replacement installed by a test is asked as before.
class BoxesRefused {
public:
    BoxesRefused();
    ~BoxesRefused();
    BoxesRefused(const BoxesRefused&) = delete;
    BoxesRefused& operator=(const BoxesRefused&) = delete;
};

// Shorthand for the common case.
MsgAnswer ShowMessage(QWidget* parent, const QString& title, const QString& text, MsgIcon icon = MsgIcon::None,
                      MsgButtons buttons = MsgButtons::Ok, MsgAnswer defaultAnswer = MsgAnswer::Ok);

// For tests: answers boxes from a script, in order, and records what was
// asked. With the script used up it answers each box with its default.
// Installs itself while it lives.
class ScriptedMessageBoxes : public MessageBoxService {
public:
    explicit ScriptedMessageBoxes(QList<MsgAnswer> answers = {});
    ~ScriptedMessageBoxes() override;
    MsgAnswer show(QWidget* parent, const MessageRequest& request) override;
    void push(MsgAnswer answer) { answers_.append(answer); }
    const QList<MessageRequest>& asked() const { return asked_; }

private:
    QList<MsgAnswer> answers_;
    QList<MessageRequest> asked_;
    MessageBoxService* previous_ = nullptr;
};

}  // namespace Plt

#endif
