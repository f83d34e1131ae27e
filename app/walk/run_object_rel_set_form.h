// "リンクファイルの設定": the files linked to the model that the selected
// parts item shows; they are written to the engine on OK.
#ifndef DOMORA2_WALK_RUN_OBJECT_REL_SET_FORM_H
#define DOMORA2_WALK_RUN_OBJECT_REL_SET_FORM_H

#include <QByteArray>
#include <QDialog>
#include <QList>

#include <cstdint>

class QListWidget;

class Run_ObjectRelSetForm : public QDialog {
    Q_OBJECT
public:
    explicit Run_ObjectRelSetForm(int32_t parts, QWidget* parent = nullptr);
    // Edits the linked files of g_currentParts, modal.
    static void ShowLinkedFiles(QWidget* owner = nullptr);

protected:
    void done(int result) override;

private:
    void Run_FillFileList();
    void Run_OpenSelectedFile();
    void addFile();
    bool store();
    // The linked files the engine keeps for the model, in order.
    QList<QByteArray> linkedState() const;

    int32_t parts_;
    int32_t model_ = -1;
    int32_t attribute_ = -1;
    int32_t oldCount_ = 0;
    QListWidget* fileList_ = nullptr;
};

#endif
