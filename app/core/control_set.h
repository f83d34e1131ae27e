// The main window's controls by name, with the state that the edit state and
// the commands set (the master copy) kept apart from the widgets that show
// it. A control may exist before its widget does (the walk panel's buttons,
// the palette tabs): its state is kept and shown once a widget is bound.
//
// Commands run through one registry of handlers. A control that runs a
// command shows itself disabled while that command has no handler, whatever
// its state says, so that a command whose form is not there cannot be
// chosen.
#ifndef DOMORA2_CORE_CONTROL_SET_H
#define DOMORA2_CORE_CONTROL_SET_H

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QAbstractButton;
class QWidget;

// The control name of element `index` of a control array ("WriteMenu_0").
QString Ctl(const char* base, int index = -1);

class CommandRegistry : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(int index)>;
    void setHandler(const QString& command, Handler handler);  // null handler removes
    bool has(const QString& command) const { return handlers_.contains(command); }
    // Runs the handler; false when there is none.
    bool run(const QString& command, int index);
    void clear();

signals:
    // A command got its first handler or lost its last: the controls that run
    // it show a new enabled state. Replacing a handler changes nothing shown.
    void handlersChanged(const QString& command);
    void allHandlersChanged();

private:
    QHash<QString, Handler> handlers_;
};

class UiControl {
public:
    explicit UiControl(QString name) : name_(std::move(name)) {}

    const QString& name() const { return name_; }
    // The command the control runs (empty for containers and plain widgets)
    // and the index it passes.
    const QString& command() const { return command_; }
    int commandIndex() const { return commandIndex_; }
    void setCommand(const QString& command, int index);

    bool enabled() const { return enabled_; }
    bool checked() const { return checked_; }  // menu check mark / button pressed value
    bool visible() const { return visible_; }
    const QString& caption() const { return caption_; }
    const QString& picture() const { return picture_; }  // picture file shown
    bool autoSize() const { return autoSize_; }
    // Enabled as shown: the state, and a handler for the command.
    bool shownEnabled() const;

    void setEnabled(bool on);
    void setChecked(bool on);
    void setVisible(bool on);
    void setCaption(const QString& text);
    void setPicture(const QString& file);
    void setAutoSize(bool on);

    // Binding to a widget; the applier shows the state on it.
    void bind(QObject* object, std::function<void(UiControl&)> applier);
    QObject* object() const { return object_; }
    void apply();

private:
    friend class ControlSet;
    QString name_;
    QString command_;
    int commandIndex_ = -1;
    bool enabled_ = true;
    bool checked_ = false;
    bool visible_ = true;
    bool autoSize_ = false;
    QString caption_;
    QString picture_;
    QPointer<QObject> object_;
    std::function<void(UiControl&)> applier_;
    const CommandRegistry* registry_ = nullptr;
};

class ControlSet : public QObject {
    Q_OBJECT
public:
    ControlSet();
    ~ControlSet() override;

    // The control of that name, made (unbound) when it does not exist yet.
    UiControl& operator[](const QString& name);
    UiControl* find(const QString& name) const;
    QStringList names() const;

    CommandRegistry& commands() { return commands_; }

    // Binding helpers for the common widgets.
    UiControl& bindAction(const QString& name, QAction* action);
    UiControl& bindMenu(const QString& name, QMenu* menu);
    UiControl& bindButton(const QString& name, QAbstractButton* button);
    UiControl& bindWidget(const QString& name, QWidget* widget);

    void applyAll();
    // Shows the state of the controls that run `command` again.
    void applyCommand(const QString& command);
    // Forgets every control (a new main window binds its own); handlers stay.
    void clearControls();

private:
    QHash<QString, std::shared_ptr<UiControl>> controls_;
    CommandRegistry commands_;
};

// The controls of the main window (one per process).
ControlSet& Ui();

#endif
