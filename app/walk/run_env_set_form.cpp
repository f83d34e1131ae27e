/*
 * Keeps a table of file extensions and the programs that open them, and a second dialog that
 * changes one line of it. load() merges the settings entries with the desktop's associations into
 * list rows. A row's text is for display and for finding its extension, while the program to be
 * stored travels in the item's user data. states_ runs parallel to the rows, so code that adds or
 * removes a row must do the same to states_. The second dialog writes its result straight into the
 * table and marks it "2"; those rows reach the settings store when the table closes, whereas a
 * removal is written at once.
 */
#include "walk/run_env_set_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "core/set_store.h"
#include "platform/vx_binding.h"
#include "dialogs/etc_file_form.h"
#include "dialogs/fdl_common.h"
#include "core/mai_shell.h"
#include "platform/desktop_apps.h"
#include "platform/fonts.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

namespace {

constexpr char kKey[] = "RunObject";
const QString kNone = QStringLiteral("(なし)");

// Auto-default is turned off because in a QDialog the Enter key would otherwise press such a
// button while the user is still typing in a line edit.
QPushButton* Button(QWidget* form, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), form);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Text that has no CP932 form comes back as an empty byte array, so a caller that must tell the
// two apart has to test with FitsCp932() first, as store() does for the program.
QByteArray Cp932(const QString& text) { return vxb::ToCp932(text).value_or(QByteArray()); }

}  // namespace

// The extension is padded or cut to four places, so the program starts at column 14 in a
// fixed-pitch font. ".c" gives ".c", two blanks, the ten blanks and the program. RowExtension()
// and extensionChanged() both parse this layout and must change with it.
QString Run_EnvSetForm::RowText(const QString& extension, const QString& program) {
    return extension.leftJustified(4, u' ', true) + QString(10, u' ') + program;
}

QString Run_EnvSetForm::RowExtension(const QString& row) { return row.left(4).trimmed(); }

// A desktop entry shows the name of its application; a program path or a
// command shows as it stands.
QString Run_EnvSetForm::ProgramName(const QString& program) {
    // A blank marks a command with arguments, so it is not looked up even if it ends in
    // ".desktop".
    if (!program.endsWith(QLatin1String(".desktop")) || program.contains(u' ')) return program;
    Plt::DesktopApp app;
    // An entry that is not found, or that has no name, is shown by its id so that the row does not
    // look empty.
    return Plt::FindDesktopApp(program, app) && !app.name.isEmpty() ? app.name : program;
}

QString Run_EnvSetForm::RowProgram(const QListWidgetItem* row) { return row->data(Qt::UserRole).toString(); }

// Text and user data are set together because the application's name in the text cannot be turned
// back into the program; RowProgram() reads the data.
void Run_EnvSetForm::setRow(QListWidgetItem* row, const QString& extension, const QString& program) {
    row->setText(RowText(extension, ProgramName(program)));
    row->setData(Qt::UserRole, program);
}

// Constructing the item with the list as parent appends it. states_ is left alone here: load()
// fills it after the last row, and the second dialog appends its own "2".
void Run_EnvSetForm::addRow(const QString& extension, const QString& program) {
    auto* row = new QListWidgetItem(envList_);
    setRow(row, extension, program);
}

Run_EnvSetForm::Run_EnvSetForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Run_EnvSetForm"));
    setWindowTitle(QStringLiteral("ファイルの関連付け"));
    auto* grid = new QGridLayout(this);
    envList_ = new QListWidget(this);
    envList_->setObjectName(QStringLiteral("EnvList"));
    envList_->setFont(Plt::FixedPitchFont());
    grid->addWidget(envList_, 0, 0, 4, 1);
    QPushButton* ok = Button(this, "OKCmd", "終了");
    QPushButton* add = Button(this, "ADDCmd", "追加");
    QPushButton* rep = Button(this, "REPCmd", "変更");
    QPushButton* del = Button(this, "DELCmd", "削除");
    grid->addWidget(ok, 0, 1);
    grid->addWidget(add, 1, 1);
    grid->addWidget(rep, 2, 1);
    grid->addWidget(del, 3, 1);
    // Paired with the call in done(), which switches it back when the dialog ends.
    Fdl_LevWindowStacking(true);
    load();
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(add, &QPushButton::clicked, this, [this] { edit(false); });
    connect(rep, &QPushButton::clicked, this, [this] { edit(true); });
    connect(del, &QPushButton::clicked, this, [this] { removeRow(); });
}

// Without an owner the main window becomes the parent. The form lives on the stack, so it is gone
// once the modal run returns.
void Run_EnvSetForm::ShowAssociations(QWidget* owner) {
    Run_EnvSetForm form(owner ? owner : Mai_Window());
    Plt::RunModal(form);
}

// The program's own entries merged with the desktop's associations: an
// extension of the MIME database whose type has an application takes the
// own entry when there is one (none when that entry was removed), else the
// application's desktop entry; own entries of other extensions follow.
// Extensions longer than the table's four places are left out.
void Run_EnvSetForm::load() {
    QStringList ownNames, ownPrograms;
    {
        setstore::Key key(kKey);
        // Enumeration ends at the first nonzero result; with a key that did not open the loop does
        // not run and the desktop's associations stand alone.
        for (int32_t i = 0; key.isOpen(); ++i) {
            vxb::EngineString name, data;
            if (Vxi_RegEnumValueString(key.handle(), i, name.out(), data.out()) != 0) break;
            ownNames << name.text().trimmed();
            ownPrograms << data.text().trimmed();
        }
    }
    // Gives the index of the first own entry whose name matches regardless of case, or -1. The
    // index serves both ownNames and ownPrograms, which are filled in step.
    const auto own = [&ownNames](const QString& extension) {
        for (qsizetype i = 0; i < ownNames.size(); ++i)
            if (ownNames[i].compare(extension, Qt::CaseInsensitive) == 0) return i;
        return qsizetype(-1);
    };
    QStringList listed;
    for (const auto& [extension, type] : Plt::MimeExtensions()) {
        if (extension.size() > 4) continue;
        const qsizetype o = own(extension);
        // An own entry wins even when its program is empty. The empty program then drops the
        // extension on the next line instead of falling back to the desktop's default.
        const QString program = o >= 0 ? ownPrograms[o] : Plt::DefaultApplicationFor(type);
        if (program.isEmpty()) continue;
        addRow(o >= 0 ? ownNames[o] : extension, program);
        // Kept in lower case so that the second loop finds the extension however the own entry
        // spells it.
        listed << extension.toLower();
    }
    for (qsizetype i = 0; i < ownNames.size(); ++i) {
        // listed also grows in this loop, so own entries that differ only in case, such as ".TXT"
        // and ".txt", give one row.
        if (ownNames[i].isEmpty() || ownPrograms[i].isEmpty() || listed.contains(ownNames[i].toLower())) continue;
        addRow(ownNames[i], ownPrograms[i]);
        listed << ownNames[i].toLower();
    }
    // One state for each row, made after both loops so that the indexes agree with the list from
    // the start.
    for (int i = 0; i < envList_->count(); ++i) states_ << QStringLiteral("1");
}

// The dialog gets the table itself and changes it directly, so there is no result to collect after
// the modal run. Without a selected row, a change opens with an empty extension just as an
// addition does.
void Run_EnvSetForm::edit(bool replace) {
    Run_ApliRelSetForm form(this, this);
    QListWidgetItem* row = envList_->currentItem();
    // Setting the extension fires textChanged, which makes extensionChanged() preselect the
    // program of this row. That works because the dialog's constructor has already connected the
    // signal.
    if (replace && row && row->isSelected()) form.setExtension(row->text().trimmed().left(4).trimmed());
    Plt::RunModal(form);
}

void Run_EnvSetForm::removeRow() {
    const int r = envList_->currentRow();
    // The current row can exist without being selected, so both are checked.
    if (r < 0 || !envList_->item(r)->isSelected()) return;
    setstore::Key key(kKey);
    // Written at once, not left to writeChanged(), which walks the rows still in the list and
    // could not see this one.
    Vxi_RegSetValueString(key.handle(), Cp932(RowExtension(envList_->item(r)->text())).constData(), "");
    // takeItem() hands the item over to the caller, hence the delete.
    delete envList_->takeItem(r);
    // Without this the states of the rows below would be off by one, and writeChanged() would
    // store the wrong rows.
    states_.removeAt(r);
}

void Run_EnvSetForm::writeChanged() {
    // Keeps a second call from writing the rows again.
    if (written_) return;
    written_ = true;
    setstore::Key key(kKey);
    for (int i = 0; i < envList_->count(); ++i) {
        // Rows as read, state "1", are skipped; so the desktop's defaults do not turn into own
        // entries just because the table was open.
        if (states_.value(i) != QLatin1String("2")) continue;
        const QListWidgetItem* row = envList_->item(i);
        key.setText(Cp932(RowExtension(row->text())), RowProgram(row).trimmed());
    }
}

// However the table closes, the rows added or changed are written.
void Run_EnvSetForm::done(int result) {
    // accept() and reject() both end in done(), which makes it the one place to write from.
    writeChanged();
    Fdl_LevWindowStacking(false);
    QDialog::done(result);
}

Run_ApliRelSetForm::Run_ApliRelSetForm(Run_EnvSetForm* table, QWidget* parent) : QDialog(parent), table_(table) {
    setObjectName(QStringLiteral("Run_ApliRelSetForm"));
    setWindowTitle(QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝの設定"));
    auto* grid = new QGridLayout(this);
    extText_ = new QLineEdit(this);
    extText_->setObjectName(QStringLiteral("ExtText"));
    // Four characters include the dot, matching the four places of a row.
    extText_->setMaxLength(4);
    apliNameText_ = new QLineEdit(this);
    apliNameText_->setObjectName(QStringLiteral("ApliNameText"));
    apliList_ = new QListWidget(this);
    apliList_->setObjectName(QStringLiteral("ApliList"));
    refaCmd_ = Button(this, "RefaCmd", "参照");
    okCmd_ = Button(this, "OKCmd", "ＯＫ");
    QPushButton* cancel = Button(this, "CancelCmd", "ｷｬﾝｾﾙ");
    tmpLabel_ = new QLabel(this);
    tmpLabel_->setObjectName(QStringLiteral("TmpLabel"));
    // This hidden label holds the program that store() will save, while apliNameText_ shows a
    // readable name. Choosing an application puts "name" in one and the desktop entry's id in the
    // other.
    tmpLabel_->setVisible(false);
    grid->addWidget(new QLabel(QStringLiteral("拡張子"), this), 0, 0);
    grid->addWidget(extText_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("実行されるｱﾌﾟﾘｹｰｼｮﾝ ﾌﾟﾛｸﾞﾗﾑ"), this), 1, 0, 1, 2);
    grid->addWidget(apliNameText_, 2, 0, 1, 2);
    grid->addWidget(refaCmd_, 2, 2);
    grid->addWidget(apliList_, 3, 0, 1, 3);
    grid->addWidget(okCmd_, 4, 1);
    grid->addWidget(cancel, 4, 2);
    // The installed applications: the name, and the desktop entry that
    // opens a file with it.
    apliList_->addItem(kNone + QStringLiteral("   "));
    apliNames_ << kNone;
    // Row 0 stands for no program. The two lists are indexed by the row number of apliList_, so
    // the three must grow together.
    apliPrograms_ << QString();
    for (const Plt::DesktopApp& app : Plt::DesktopApplications()) {
        // Skipped before any of the three lists is touched, which keeps their indexes equal.
        if (app.name.isEmpty()) continue;
        apliList_->addItem(app.name + QStringLiteral("   (") + app.id + u')');
        apliNames_ << app.name;
        apliPrograms_ << app.id;
    }
    apliList_->setCurrentRow(0);
    apliNameText_->setText(kNone);
    // Both stay off until extensionChanged() sees an extension that is not blank.
    okCmd_->setEnabled(false);
    refaCmd_->setEnabled(false);
    connect(extText_, &QLineEdit::textChanged, this, [this] { extensionChanged(); });
    connect(extText_, &QLineEdit::editingFinished, this, [this] {
        const QString t = extText_->text();
        // Adds the missing dot, so "txt" becomes ".txt". With "html" the length limit cuts the
        // result to ".htm".
        if (!t.trimmed().isEmpty() && !t.startsWith(u'.')) extText_->setText(u'.' + t);
    });
    connect(apliList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { chooseApplication(apliList_->row(item)); });
    // textEdited comes from typing and not from setText(), so the name that chooseApplication()
    // puts in the field does not overwrite the id in tmpLabel_.
    connect(apliNameText_, &QLineEdit::textEdited, this, [this](const QString& text) { tmpLabel_->setText(text); });
    connect(refaCmd_, &QPushButton::clicked, this, [this] {
        QString path;
        if (Etc_FileForm::ExeFileSelect(path) != 0 && !path.isEmpty()) {
            apliNameText_->setText(path);
            tmpLabel_->setText(path);
        }
    });
    connect(okCmd_, &QPushButton::clicked, this, [this] { store(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void Run_ApliRelSetForm::setExtension(const QString& extension) { extText_->setText(extension); }

void Run_ApliRelSetForm::chooseApplication(int row) {
    if (row < 0 || row >= apliNames_.size()) return;
    apliList_->setCurrentRow(row);
    apliNameText_->setText(apliNames_[row]);
    tmpLabel_->setText(apliPrograms_[row]);
}

// The extension's row of the table chooses its application in the list.
void Run_ApliRelSetForm::extensionChanged() {
    const QString text = extText_->text();
    const bool any = !text.trimmed().isEmpty();
    okCmd_->setEnabled(any);
    refaCmd_->setEnabled(any);
    if (!any) return;
    // A dot is added for the comparison alone, so the row is found while the user is still typing
    // "txt".
    const QString extension = (text.startsWith(u'.') ? text : u'.' + text).trimmed();
    QListWidget* table = table_->envList();
    for (int i = 0; i < table->count(); ++i) {
        const QString row = table->item(i)->text();
        // Three blanks in a row end the extension: ".txt" is followed by ten of them, and ".c" by
        // twelve including its padding.
        const qsizetype gap = row.indexOf(QStringLiteral("   "));
        if (gap < 0 || row.left(gap).trimmed().compare(extension, Qt::CaseInsensitive) != 0) continue;
        const QString program = Run_EnvSetForm::RowProgram(table->item(i)).trimmed();
        // Starts at 1 because row 0 is the entry for no program.
        for (int a = 1; a < apliPrograms_.size(); ++a)
            if (apliPrograms_[a].compare(program, Qt::CaseInsensitive) == 0) {
                chooseApplication(a);
                return;
            }
        return;
    }
}

void Run_ApliRelSetForm::store() {
    // Brings the input to the form of a row: "txt" is padded to "txt ", becomes ".txt " with the
    // dot and is cut to ".txt". The padding of shorter ones such as ".c" is trimmed off again
    // below.
    QString e = extText_->text().leftJustified(4, u' ');
    if (!e.startsWith(u'.')) e.prepend(u'.');
    e = e.left(4);
    const QString program = tmpLabel_->text().trimmed();
    if (!vxb::FitsCp932(program)) return;  // the settings store keeps CP932
    QListWidget* list = table_->envList();
    int found = -1;
    // An extension already in the table is changed in place, whatever its case, so it does not get
    // a second row.
    for (int i = 0; i < list->count() && found < 0; ++i)
        if (Run_EnvSetForm::RowExtension(list->item(i)->text()).compare(e.trimmed(), Qt::CaseInsensitive) == 0)
            found = i;
    if (found >= 0) {
        table_->setRow(list->item(found), e.trimmed(), program);
        // Marks the row for writeChanged(); a row left at "1" would lose the change when the table
        // closes.
        table_->states()[found] = QStringLiteral("2");
    } else {
        table_->addRow(e.trimmed(), program);
        // The new row is the last one, so appending its state keeps both at the same index.
        table_->states() << QStringLiteral("2");
    }
    accept();
}
