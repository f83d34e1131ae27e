// "ファイルの関連付け": the program chosen for each file extension (settings key
// "RunObject") with the desktop's own associations, and "ｱﾌﾟﾘｹｰｼｮﾝの設定",
// which sets one extension's program, chosen among the installed
// applications, typed or browsed.
#ifndef DOMORA2_WALK_RUN_ENV_SET_FORM_H
#define DOMORA2_WALK_RUN_ENV_SET_FORM_H

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class Run_EnvSetForm : public QDialog {
    Q_OBJECT
public:
    explicit Run_EnvSetForm(QWidget* parent = nullptr);
    static void ShowAssociations(QWidget* owner = nullptr);

    // A row: the extension in four places, ten blanks, the program (as
    // ProgramName shows it; the row keeps the program itself).
    static QString RowText(const QString& extension, const QString& program);
    // The extension of a row (its first four characters, trimmed).
    static QString RowExtension(const QString& row);
    // What a row shows of a program: the application's name for a desktop
    // entry, else the program itself.
    static QString ProgramName(const QString& program);
    // The program of a row as it is stored (a desktop entry's id, a path).
    static QString RowProgram(const QListWidgetItem* row);
    // A row of the table for an extension and its program.
    void setRow(QListWidgetItem* row, const QString& extension, const QString& program);
    void addRow(const QString& extension, const QString& program);

    QListWidget* envList() const { return envList_; }
    QStringList& states() { return states_; }  // "1" as read, "2" added or changed

protected:
    void done(int result) override;

private:
    void load();
    void edit(bool replace);
    void removeRow();
    void writeChanged();

    QListWidget* envList_ = nullptr;
    QStringList states_;
    bool written_ = false;
};

class Run_ApliRelSetForm : public QDialog {
    Q_OBJECT
public:
    Run_ApliRelSetForm(Run_EnvSetForm* table, QWidget* parent = nullptr);
    void setExtension(const QString& extension);

private:
    void extensionChanged();
    void chooseApplication(int row);
    void store();

    Run_EnvSetForm* table_;
    QLineEdit* extText_ = nullptr;
    QLineEdit* apliNameText_ = nullptr;
    QListWidget* apliList_ = nullptr;
    QPushButton* refaCmd_ = nullptr;
    QPushButton* okCmd_ = nullptr;
    QLabel* tmpLabel_ = nullptr;
    QStringList apliNames_, apliPrograms_;  // per row of ApliList
};

#endif
