/*
 * Keeps the state of named controls apart from the Qt objects that show it. Setters store a value
 * in a UiControl and push the whole state through the applier given at binding time, so code can
 * set controls before their widgets exist. ControlSet creates controls on first use and listens to
 * its CommandRegistry, whose changes make the affected controls apply themselves again.
 */
#include "core/control_set.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QWidget>

#include "platform/pictures.h"

// Ctl("WriteMenu", 0) gives "WriteMenu_0"; a negative index gives the base name alone.
QString Ctl(const char* base, int index) {
    QString name = QString::fromLatin1(base);
    if (index >= 0) name += QLatin1Char('_') + QString::number(index);
    return name;
}

// ---- commands -----------------------------------------------------------------

void CommandRegistry::setHandler(const QString& command, Handler handler) {
    // Only a handler appearing or disappearing changes what controls show, so swapping one handler
    // for another emits nothing. An empty handler removes the entry.
    const bool had = handlers_.contains(command);
    if (handler)
        handlers_.insert(command, std::move(handler));
    else
        handlers_.remove(command);
    if (had != handlers_.contains(command)) emit handlersChanged(command);
}

bool CommandRegistry::run(const QString& command, int index) {
    auto it = handlers_.constFind(command);
    if (it == handlers_.constEnd()) return false;
    Handler h = it.value();  // the handler may replace itself
    h(index);
    return true;
}

void CommandRegistry::clear() {
    handlers_.clear();
    emit allHandlersChanged();
}

// ---- one control ------------------------------------------------------------------

void UiControl::setCommand(const QString& command, int index) {
    command_ = command;
    commandIndex_ = index;
    apply();
}

// The wish in enabled_ is kept apart from what is shown. A control whose command has no handler
// shows disabled, and becomes enabled by itself once a handler is set, without another setEnabled.
bool UiControl::shownEnabled() const {
    if (!enabled_) return false;
    return command_.isEmpty() || (registry_ && registry_->has(command_));
}

void UiControl::setEnabled(bool on) {
    enabled_ = on;
    apply();
}

void UiControl::setChecked(bool on) {
    checked_ = on;
    apply();
}

void UiControl::setVisible(bool on) {
    visible_ = on;
    apply();
}

void UiControl::setCaption(const QString& text) {
    caption_ = text;
    apply();
}

void UiControl::setPicture(const QString& file) {
    picture_ = file;
    apply();
}

void UiControl::setAutoSize(bool on) {
    autoSize_ = on;
    apply();
}

void UiControl::bind(QObject* object, std::function<void(UiControl&)> applier) {
    object_ = object;
    applier_ = std::move(applier);
    // Brings the new object in line with everything set before it was bound.
    apply();
}

void UiControl::apply() {
    if (object_ && applier_) applier_(*this);
}

// ---- the set -------------------------------------------------------------------------

ControlSet::ControlSet() {
    connect(&commands_, &CommandRegistry::handlersChanged, this, &ControlSet::applyCommand);
    connect(&commands_, &CommandRegistry::allHandlersChanged, this, &ControlSet::applyAll);
}

ControlSet::~ControlSet() = default;

UiControl& ControlSet::operator[](const QString& name) {
    auto it = controls_.find(name);
    if (it == controls_.end()) {
        // The map holds pointers, so adding more controls does not move this one and references
        // already given out stay good.
        auto c = std::make_shared<UiControl>(name);
        // Without the registry, a control with a command would always show as disabled.
        c->registry_ = &commands_;
        it = controls_.insert(name, std::move(c));
    }
    return *it.value();
}

UiControl* ControlSet::find(const QString& name) const {
    auto it = controls_.constFind(name);
    return it == controls_.constEnd() ? nullptr : it.value().get();
}

QStringList ControlSet::names() const { return controls_.keys(); }

UiControl& ControlSet::bindAction(const QString& name, QAction* action) {
    UiControl& c = (*this)[name];
    // The fields are written directly to avoid a push for each; bind() pushes once at the end. A
    // caption set earlier wins over the action's text, while checked and visible are taken from
    // the action.
    if (c.caption().isEmpty()) c.caption_ = action->text();
    c.checked_ = action->isChecked();
    c.visible_ = action->isVisible();
    c.bind(action, [](UiControl& s) {
        auto* a = static_cast<QAction*>(s.object());
        a->setEnabled(s.shownEnabled());
        a->setVisible(s.visible());
        // A check mark needs a checkable item; the item stays checkable
        // afterwards so that its text does not move.
        if (s.checked()) a->setCheckable(true);
        if (a->isCheckable()) a->setChecked(s.checked());
        // A separator with a text is drawn as a section heading: it keeps
        // none, whatever caption the control holds.
        const QString text = a->isSeparator() ? QString() : s.caption();
        if (a->text() != text) a->setText(text);
    });
    return c;
}

UiControl& ControlSet::bindMenu(const QString& name, QMenu* menu) {
    UiControl& c = (*this)[name];
    if (c.caption().isEmpty()) c.caption_ = menu->title();
    c.bind(menu, [](UiControl& s) {
        auto* m = static_cast<QMenu*>(s.object());
        // A menu appears in its bar or parent menu through its menuAction, so both states go
        // there.
        m->menuAction()->setEnabled(s.shownEnabled());
        m->menuAction()->setVisible(s.visible());
        if (m->title() != s.caption()) m->setTitle(s.caption());
    });
    return c;
}

UiControl& ControlSet::bindButton(const QString& name, QAbstractButton* button) {
    UiControl& c = (*this)[name];
    c.bind(button, [](UiControl& s) {
        auto* b = static_cast<QAbstractButton*>(s.object());
        b->setEnabled(s.shownEnabled());
        if (b->isCheckable()) b->setChecked(s.checked());
        // An empty picture name keeps the icon the button already has.
        if (!s.picture().isEmpty()) b->setIcon(Plt::LoadIcon(s.picture()));
    });
    return c;
}

UiControl& ControlSet::bindWidget(const QString& name, QWidget* widget) {
    UiControl& c = (*this)[name];
    // Only the enabled value reaches the widget; caption, picture and visibility stay in the
    // control.
    c.bind(widget, [](UiControl& s) { static_cast<QWidget*>(s.object())->setEnabled(s.shownEnabled()); });
    return c;
}

void ControlSet::applyAll() {
    for (auto& c : controls_) c->apply();
}

void ControlSet::applyCommand(const QString& command) {
    // Several controls may share one command, such as a menu item and its button, so the search
    // does not stop at the first.
    for (auto& c : controls_)
        if (c->command_ == command) c->apply();
}

// References and pointers from operator[] and find() must not be used after this.
void ControlSet::clearControls() { controls_.clear(); }

ControlSet& Ui() {
    // Created at the first call and shared by all callers until the program ends.
    static ControlSet set;
    return set;
}
