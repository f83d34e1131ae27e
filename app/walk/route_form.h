// "動作伝播ルートの設定": the parts items whose actions follow the selected
// parts item's action. The dialog edits a copy; OK replaces the engine's list.
#ifndef DOMORA2_WALK_ROUTE_FORM_H
#define DOMORA2_WALK_ROUTE_FORM_H

#include <QDialog>

#include <cstdint>
#include <vector>

class QListWidget;
class QPushButton;

class RouteForm : public QDialog {
    Q_OBJECT
public:
    explicit RouteForm(int32_t parts, QWidget* parent = nullptr);
    // Edits the routes of g_currentParts, modal.
    static void ShowRoutes(QWidget* owner = nullptr);

protected:
    void done(int result) override;

private:
    void addTarget();
    void deleteTarget();
    void clearTargets();
    void store();
    void addRow(int32_t target);

    int32_t parts_;
    std::vector<int32_t> targets_;
    QListWidget* routeList_ = nullptr;
    QPushButton* addCommand_ = nullptr;
    QPushButton* delCommand_ = nullptr;
    QPushButton* clearCommand_ = nullptr;
};

#endif
