/*
 * Shows a modeless dialog for the name, size, position and rotation of the part numbered
 * g_sel.g_currentParts, with switches for its lock, display and layer entry. The shared g_sel
 * fields stand between the dialog and the part: load fills them and Prt_SetData shows them, while
 * Prt_GetData reads the text back and Sel_StoreObjectFields passes it on. Typed values therefore
 * take effect with preview, ok or wizard, and cancel puts the earlier fields back, whereas the
 * check boxes act at the click. Both ok and cancel end through unload, which lets the form delete
 * itself.
 */
#include "hierarchy/prt_allocate_form.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/cmd_layer_combo.h"
#include "core/control_set.h"
#include "core/drw_redraw.h"
#include "core/edt_editors.h"
#include "core/mai_file_support.h"
#include "core/sel_selection.h"
#include "core/sel_seam.h"
#include "core/sel_wall.h"
#include "core/utl_helpers.h"
#include "core/utl_input.h"
#include "core/wiz_script.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "dialogs/prt_common.h"
#include "core/mai_shared.h"
#include "core/mai_menus.h"
#include "core/mai_work_folder.h"
#include "platform/message_box.h"
#include "platform/process_runner.h"
#include "vxeng_api.h"

// The one open dialog. The QPointer turns null by itself when the form is destroyed, and unload
// clears it earlier than that.
QPointer<Prt_AllocateForm> Prt_AllocateForm::current_;

namespace {

const QString kRotationFormat = QStringLiteral("####0.00");

// Reads the control at each call, so preview, ok and cancel follow the mode that holds at that
// moment.
bool WallHoleMode() { return Ui()[Ctl("OpenWindowMode")].checked(); }

// Builds names such as "RotateText_2" from name and index. eventFilter recognises the rotation
// fields by this prefix, so the two must stay in step.
QLineEdit* Field(QWidget* parent, const char* name, int index) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index));
    return e;
}

QCheckBox* Check(QWidget* parent, const char* caption, const char* name) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

}  // namespace

Prt_AllocateForm::Prt_AllocateForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Prt_AllocateForm"));
    setWindowTitle(QStringLiteral("パーツの配置"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("名前"), this));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("NameText"));
    nameRow->addWidget(name_);
    top->addLayout(nameRow);

    auto* grid = new QGridLayout;
    static const char* const kSize[] = {"幅", "奥行", "高さ"};
    static const char* const kLocate[] = {"Ｘ", "Ｙ", "Ｚ"};
    static const char* const kRotate[] = {"ＲＸ", "ＲＹ", "ＲＺ"};
    for (int i = 0; i < 3; ++i) {
        size_[i] = Field(this, "SizeText", i);
        locate_[i] = Field(this, "LocateText", i);
        rotate_[i] = Field(this, "RotateText", i);
        grid->addWidget(new QLabel(QString::fromUtf8(kSize[i]), this), i, 0);
        grid->addWidget(size_[i], i, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(kLocate[i]), this), i, 2);
        grid->addWidget(locate_[i], i, 3);
        grid->addWidget(new QLabel(QString::fromUtf8(kRotate[i]), this), i, 4);
        grid->addWidget(rotate_[i], i, 5);
        // Only the nine number fields are filtered. The name field is not, so its text waits for
        // the next Prt_GetData, whatever sets that off.
        for (QLineEdit* e : {size_[i], locate_[i], rotate_[i]}) e->installEventFilter(this);
    }
    top->addLayout(grid);

    lock_ = Check(this, "ロック", "LockCheck");
    disp_ = Check(this, "表示", "DispCheck");
    layerDisp_ = Check(this, "階層選択リストに表示", "LayerDispCheck");
    sizeChange_ = Check(this, "", "SizeChangeCheck");
    // These three stay hidden until load has given them the state of the part.
    for (QCheckBox* c : {lock_, disp_, layerDisp_}) c->setVisible(false);
    auto* checks = new QHBoxLayout;
    checks->addWidget(lock_);
    checks->addWidget(disp_);
    checks->addWidget(layerDisp_);
    top->addLayout(checks);
    top->addWidget(sizeChange_);

    okCmd_ = Prt_Button(this, "ＯＫ", "OKCmd", true);
    previewCmd_ = Prt_Button(this, "ﾌﾟﾚﾋﾞｭｰ", "PreviewCmd");
    restoreCmd_ = Prt_Button(this, "元に戻す", "RestoreCmd");
    cancelCmd_ = Prt_Button(this, "ｷｬﾝｾﾙ", "CancelCmd");
    wizardCmd_ = Prt_Button(this, "ｳｨｻﾞｰﾄﾞ", "WizardCmd");
    restoreCmd_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {okCmd_, previewCmd_, restoreCmd_, cancelCmd_, wizardCmd_}) buttons->addWidget(b);
    top->addLayout(buttons);

    // textChanged also fires for setText, so code that fills the fields itself has to disable the
    // restore button again afterwards, as load and restore do.
    auto enableRestore = [this] { restoreCmd_->setEnabled(true); };
    connect(name_, &QLineEdit::textChanged, this, enableRestore);
    for (int i = 0; i < 3; ++i)
        for (QLineEdit* e : {size_[i], locate_[i], rotate_[i]}) connect(e, &QLineEdit::textChanged, this, enableRestore);
    connect(okCmd_, &QPushButton::clicked, this, &Prt_AllocateForm::ok);
    connect(previewCmd_, &QPushButton::clicked, this, &Prt_AllocateForm::preview);
    connect(restoreCmd_, &QPushButton::clicked, this, &Prt_AllocateForm::restore);
    connect(cancelCmd_, &QPushButton::clicked, this, &Prt_AllocateForm::reject);
    connect(wizardCmd_, &QPushButton::clicked, this, &Prt_AllocateForm::wizard);
    connect(sizeChange_, &QCheckBox::clicked, this, &Prt_AllocateForm::sizeChangeClick);
    connect(disp_, &QCheckBox::clicked, this, &Prt_AllocateForm::dispClick);
    connect(layerDisp_, &QCheckBox::clicked, this, &Prt_AllocateForm::layerDispClick);
    connect(lock_, &QCheckBox::clicked, this, &Prt_AllocateForm::lockClick);
}

Prt_AllocateForm* Prt_AllocateForm::instance() { return current_.data(); }

// Returns false when no part is current. A dialog that is already open is only shown and raised:
// load does not run again, so text typed into it stays.
bool Prt_AllocateForm::Open(QWidget* owner) {
    if (g_sel.g_currentParts < 0) return false;
    if (!current_) {
        current_ = new Prt_AllocateForm(owner);
        current_->load();
    }
    current_->show();
    current_->raise();
    return true;
}

void Prt_AllocateForm::load() {
    // Holds off eventFilter and the check box handlers until the fields and boxes show the part's
    // state.
    loaded_ = false;
    Utl_SetTopMost(this, HWND_TOPMOST);
    // Must come before Prt_SetData, which shows what the g_sel fields hold.
    Sel_LoadObjectFields();
    Prt_SetData();
    sizeChange_->setChecked(g_sel.g_partsSizeChange != 0);
    Sel_CacheCrossedWalls();
    g_sel.g_openPartsDialog = 1;
    // Needs both the lookup hook and a part with a wizard number above 0; a part without one
    // cannot be edited again this way.
    wizardCmd_->setEnabled(g_prtHooks.findWizard && Vxi_GetWizardID(g_sel.g_currentParts) > 0);
    // Comes after Prt_SetData, whose setText calls have just enabled the button.
    restoreCmd_->setEnabled(false);
    lock_->setChecked(Sel_IsPartsHandleLocked() == 1);
    disp_->setChecked(Sel_GetPartsDisp() == 1);
    layerDisp_->setChecked(Sel_GetLayerDisp() == 1);
    // A locked part cannot be given size handles here; lockClick keeps the same rule while the
    // dialog is open.
    sizeChange_->setEnabled(!lock_->isChecked());
    sizeChange_->setText(QStringLiteral("ﾏｳｽﾄﾞﾗｯｸﾞでｻｲｽﾞと傾きの変更を可能にする"));
    for (QCheckBox* c : {lock_, disp_, layerDisp_}) c->setVisible(true);
    loaded_ = true;
}

void Prt_AllocateForm::unload() {
    // Set before hide, because hiding takes the focus from a field. Without it the FocusOut would
    // run Prt_GetData and write the typed text over fields that cancel has just restored. It also
    // stops reject from cancelling a second time.
    unloading_ = true;
    Utl_SetTopMost(this, HWND_NOTOPMOST);
    Prt_LevWindowStacking(false);
    hide();
    // With WA_DeleteOnClose the form is deleted later, from the event loop. Clearing the pointer
    // now lets an Open in between build a new dialog instead of showing the dying one.
    if (current_ == this) current_ = nullptr;
    close();  // deletes the form
}

void Prt_AllocateForm::Prt_SetData() {
    float extent[3];
    // g_objSize is a scale factor, while the size fields show a length: a scale of 1.5 on an
    // extent of 200 appears as 300.
    Prt_PartsExtent(g_sel.g_currentParts, extent);
    name_->setText(g_sel.g_objName);
    for (int i = 0; i < 3; ++i) {
        locate_[i]->setText(Utl_FormatNumber(g_sel.g_objLocation[i], g_mai.g_numberFormat));
        rotate_[i]->setText(Utl_FormatNumber(g_sel.g_objRotation[i], kRotationFormat));
        size_[i]->setText(Utl_FormatNumber(g_sel.g_objSize[i] * extent[i], g_mai.g_numberFormat));
    }
}

void Prt_AllocateForm::Prt_GetData() {
    if (reading_) return;  // a message box of a check takes the focus away
    reading_ = true;
    float extent[3];
    Prt_PartsExtent(g_sel.g_currentParts, extent);
    g_sel.g_objName = name_->text();
    for (int i = 0; i < 3; ++i) {
        // Position and rotation are checked against ±1e10, with the present value passed along; a
        // size has g_unitStep as its lower limit, so zero and negative sizes are out of range.
        g_sel.g_objLocation[i] =
            Utl_CheckRealText(locate_[i], g_sel.g_objLocation[i], -1e10f, 1e10f, g_mai.g_numberFormat);
        g_sel.g_objRotation[i] = Utl_CheckRealText(rotate_[i], g_sel.g_objRotation[i], -1e10f, 1e10f, kRotationFormat);
        // Turns the length back into a scale: 400 typed for an extent of 200 stores 2.0. A part
        // that is flat along an axis has extent 0, and the divisor 1 avoids a division by zero
        // there.
        const float e = extent[i] == 0 ? 1.0f : extent[i];
        const float shown = g_sel.g_objSize[i] * extent[i];
        const float size = Utl_CheckRealText(size_[i], shown, g_mai.g_unitStep, 1e10f, g_mai.g_numberFormat);
        g_sel.g_objSize[i] = size / e;
    }
    reading_ = false;
}

bool Prt_AllocateForm::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && loaded_ && !unloading_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return takes over the values and is consumed here. Passed on, it would reach
            // QDialog, which clicks the default button.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Prt_GetData();
                if (box->objectName().startsWith(QLatin1String("RotateText"))) restoreCmd_->setEnabled(true);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving a field reads all the fields into g_sel, but the part itself is not stored
            // until preview, ok or wizard.
            Prt_GetData();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The Cancel button, Escape and the title bar's close button all arrive here, so each of them
// rolls the fields back.
void Prt_AllocateForm::reject() {
    // The dialog unloads itself; an unloading one has ended already.
    if (!unloading_) cancel();
}

void Prt_AllocateForm::preview() {
    Prt_GetData();
    // The fields go to the part before the wall hole is made from the same values, and the redraw
    // comes last so that it shows both.
    Sel_StoreObjectFields();
    if (WallHoleMode()) Sel_OpenWallHole(g_sel.g_objLocation, g_sel.g_objRotation, g_sel.g_objSize);
    Drw_RedrawAll();
}

void Prt_AllocateForm::restore() {
    Sel_RestoreFields();
    Prt_SetData();
    // Has to follow Prt_SetData, since refilling the fields enables the button. Unlike cancel,
    // this does not store the fields to the part.
    restoreCmd_->setEnabled(false);
}

void Prt_AllocateForm::ok() {
    Prt_GetData();
    // Asked after Prt_GetData, so that text still being typed when OK is pressed counts as a
    // change. The answer is kept for the modified mark further down.
    const bool changed = Sel_FieldsChanged();
    Sel_StoreObjectFields();
    const int32_t parts = g_sel.g_currentParts;
    // A part shown in the layer list has an entry there that must follow a new name.
    if (layerDisp_->isChecked()) Cmd_RenamePartsLayer(parts);
    unload();
    g_sel.g_openPartsDialog = 0;
    if (g_mai.g_levWindowOpen && g_prtHooks.renamePartsNode) g_prtHooks.renamePartsNode(parts);
    if (WallHoleMode()) Sel_OpenWallHole(g_sel.g_objLocation, g_sel.g_objRotation, g_sel.g_objSize);
    Drw_RedrawAllForce();
    if (changed) Cmd_MarkDocModified();
    Edt_Close(EdtEditor::Placement, 2);
}

void Prt_AllocateForm::cancel() {
    Sel_RestoreFields();
    // Writes the restored fields back to the part, which undoes what an earlier preview stored.
    Sel_StoreObjectFields();
    Edt_Close(EdtEditor::Placement, 2);
    unload();
    g_sel.g_openPartsDialog = 0;
    if (WallHoleMode()) Sel_RestoreWallParameters();
    Drw_RedrawAllForce();
}

void Prt_AllocateForm::sizeChangeClick() {
    if (!loaded_) return;
    // This switch lives in g_sel and not with the part, so the document is not marked as modified.
    g_sel.g_partsSizeChange = sizeChange_->isChecked() ? 1 : 0;
    selseam::ApplyPartsHandles(g_sel.g_currentParts);
    Drw_RedrawAll();
}

void Prt_AllocateForm::dispClick() {
    if (!loaded_) return;
    Sel_SetPartsDisp(disp_->isChecked() ? 1 : 0);
    // The switches below are kept with the parts at once; Cancel leaves them.
    Cmd_MarkDocModified();
    Drw_RedrawAll();
}

void Prt_AllocateForm::layerDispClick() {
    if (!loaded_) return;
    const bool on = layerDisp_->isChecked();
    Sel_SetLayerDisp(on ? 1 : 0);
    Cmd_MarkDocModified();
    // The list gains or loses the entry at the click, without waiting for OK.
    if (on)
        Cmd_AddPartsLayer(g_sel.g_currentParts);
    else
        Cmd_RemovePartsLayer(g_sel.g_currentParts);
}

void Prt_AllocateForm::lockClick() {
    if (!loaded_) return;
    Sel_SetPartsHandleLock(lock_->isChecked() ? 1 : 0);
    Cmd_MarkDocModified();
    // Locking greys out the size switch but leaves its check mark, so unlocking brings back the
    // earlier choice.
    sizeChange_->setEnabled(!lock_->isChecked());
    Drw_RedrawAll();
}

void Prt_AllocateForm::wizard() {
    if (!g_prtHooks.findWizard) return;
    const QString title = QString::fromUtf8(kProductName);
    if (Plt::ShowMessage(this, title,
                         QStringLiteral("このパーツを再編集しますか？\n(テクスチャや色情報等は削除されます。)"),
                         Plt::MsgIcon::Question, Plt::MsgButtons::YesNo, Plt::MsgAnswer::Yes) != Plt::MsgAnswer::Yes)
        return;
    // Without a work folder there is nowhere to exchange the files: the
    // box says why.
    if (!fil::WorkFolderAt(this, QStringLiteral("ウィザードを実行できませんでした。"))) return;
    const QString work = Mai_WorkFolder();
    const QString script = work + QStringLiteral("~QVWIZ.QVS");
    const QString params = work + QStringLiteral("~QVWIZ.QVP");
    // A script left by an earlier run must not be taken for this run's.
    for (const QString& f : {script, params})
        if (QFile::exists(f) && !QFile::remove(f)) return;
    // Kept because g_currentParts moves to the new part once the script has been loaded, while the
    // hiding below concerns the old one.
    const int32_t oldParts = g_sel.g_currentParts;
    int32_t id = 0;
    vxb::EngineString name, program;
    const vxb::EnginePath paramFile(params);
    if (!paramFile.ok() || Vxi_GetWizard(oldParts, &id, name.out(), program.out(), paramFile.c_str()) < 0) return;
    QString wizardName = name.text(), wizardProgram = program.text();
    // Checked before the dialog hides and a process starts, so a wizard that is not installed ends
    // here with nothing changed.
    if (!g_prtHooks.findWizard(id, wizardName, wizardProgram)) {
        Plt::ShowMessage(this, title,
                         QStringLiteral("このパーツを作成したウィザードがインストールされていないため、編集は行えません。"));
        return;
    }
    hide();
    Plt::ProcessRequest request;
    request.program = wizardProgram;
    request.arguments = {QDir::toNativeSeparators(script), QDir::toNativeSeparators(params)};
    request.workingDirectory = QFileInfo(wizardProgram).absolutePath();
    const Plt::ProcessResult result = Plt::Processes().runAndWait(request);
    restoreCmd_->setEnabled(false);
    // Shown again first, so that a box about the script stands in front of
    // it. A script that cannot be read leaves the item as it was.
    show();
    // The process must have succeeded, left a script and had it accepted. Only then is the old
    // part hidden and a new one built, so an aborted wizard run replaces nothing.
    if (result.ok() && QFile::exists(script) && Wiz_CheckScript(wizardName, script)) {
        Vxi_SelectParts(-1);
        // The last argument is 7 with the size switch on (1) and 0 with it off.
        Vxi_SetHandleControlSW(7, 7, 7 * g_sel.g_partsSizeChange);
        Vxi_HideParts(oldParts);
        g_sel.g_bufferKind = 2;
        g_cmd.g_lastUndoKind = 11;
        Cmd_MarkDocModified();
        Sel_Deselect();
        // The result is a new part under the current level, not a change to the old one, which has
        // been hidden and not deleted.
        const int32_t parts = Vxi_CreateChildParts(g_sel.g_levelParts);
        if (parts >= 0) {
            Wiz_LoadScript(wizardName, parts, script);
            Mai_CheckHouseParameter();
            g_sel.g_currentParts = parts;
            if (Vxi_SelectParts(parts) == 0) {
                vxb::ViewInitialize();
                Vxi_ViewWholeOrthogonal(1);
                Vxi_ViewWholePerspective(1, 0, 1);
            }
            // Shows the g_sel fields in the dialog again, so that the Prt_GetData at the end reads
            // these and not the text from before the run.
            Prt_SetData();
            const vxb::EngineText n(wizardName), p(wizardProgram);
            // Records the wizard's number, name, program and parameter file with the new part, so
            // that it can be edited again in the same way.
            Vxi_SetWizard(parts, id, n.ok() ? n.c_str() : nullptr, p.ok() ? p.c_str() : nullptr,
                          paramFile.c_str());
            Cmd_FillPartsLayerCombo();
            Cmd_SelectPartsLayer(g_sel.g_levelParts);
            Mai_PrintGridInterval();
        }
    }
    // Without a current part there is no extent to read the sizes against and nothing to store to.
    if (g_sel.g_currentParts < 0) return;
    Prt_GetData();
    Sel_StoreObjectFields();
}
