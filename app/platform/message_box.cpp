#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace plat {
namespace {

class QtMessageBoxService : public MessageBoxService {
public:
    int Show(const MessageRequest& r) override {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(r.title);
        box.setText(r.text);
        switch (r.icon) {
        case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        }
        struct Choice { QMessageBox::StandardButton button; int answer; };
        QList<Choice> choices;
        switch (r.buttons) {
        case MsgButtons::Ok: choices = {{QMessageBox::Ok, kAnswerOk}}; break;
        case MsgButtons::OkCancel: choices = {{QMessageBox::Ok, kAnswerOk}, {QMessageBox::Cancel, kAnswerCancel}}; break;
        case MsgButtons::YesNo: choices = {{QMessageBox::Yes, kAnswerYes}, {QMessageBox::No, kAnswerNo}}; break;
        case MsgButtons::YesNoCancel:
            choices = {{QMessageBox::Yes, kAnswerYes}, {QMessageBox::No, kAnswerNo}, {QMessageBox::Cancel, kAnswerCancel}};
            break;
        case MsgButtons::RetryCancel: choices = {{QMessageBox::Retry, kAnswerRetry}, {QMessageBox::Cancel, kAnswerCancel}}; break;
        }
        QMessageBox::StandardButtons all;
        for (const Choice& c : choices) all |= c.button;
        box.setStandardButtons(all);
        if (r.defaultButton >= 0 && r.defaultButton < choices.size())
            box.setDefaultButton(choices[r.defaultButton].button);
        const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
        for (const Choice& c : choices)
            if (c.button == pressed) return c.answer;
        // Closed with Esc or the window's close button.
        return r.buttons == MsgButtons::Ok ? kAnswerOk : (r.buttons == MsgButtons::YesNo ? kAnswerNo : kAnswerCancel);
    }
};

QtMessageBoxService g_qtService;
MessageBoxService* g_service = nullptr;

}  // namespace

int DefaultAnswer(const MessageRequest& r) {
    static const int kAnswers[][3] = {
        {kAnswerOk, kAnswerOk, kAnswerOk},
        {kAnswerOk, kAnswerCancel, kAnswerCancel},
        {kAnswerYes, kAnswerNo, kAnswerNo},
        {kAnswerYes, kAnswerNo, kAnswerCancel},
        {kAnswerRetry, kAnswerCancel, kAnswerCancel},
    };
    const int d = (r.defaultButton >= 0 && r.defaultButton <= 2) ? r.defaultButton : 0;
    return kAnswers[static_cast<int>(r.buttons)][d];
}

void SetMessageBoxService(MessageBoxService* service) { g_service = service; }

MessageBoxService& MessageBoxes() { return g_service ? *g_service : g_qtService; }

int ShowMessageBox(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons, int defaultButton) {
    return MessageBoxes().Show(MessageRequest{text, title, icon, buttons, defaultButton});
}

ScriptedMessageBoxes::ScriptedMessageBoxes() { SetMessageBoxService(this); }

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
    if (&MessageBoxes() == this) SetMessageBoxService(nullptr);
}

int ScriptedMessageBoxes::Show(const MessageRequest& request) {
    shown.append(request);
    return answers.isEmpty() ? DefaultAnswer(request) : answers.takeFirst();
}

}  // namespace plat
