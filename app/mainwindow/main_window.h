// The program's main window: menus, the two tool bars, the four drawing
// areas and the status bar, built from the tables of main_window_tables.h.
// Every control is registered by name in Ui(); the edit state and the
// commands set them there.
#ifndef DOMORA2_MAINWINDOW_MAIN_WINDOW_H
#define DOMORA2_MAINWINDOW_MAIN_WINDOW_H

#include <QMainWindow>

#include <array>

class DrawArea;
class QMenu;
class QTimer;
class QToolBar;
class UiControl;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    DrawArea* drawArea(int area) const;
    QToolBar* mainToolBar() const { return mainToolBar_; }
    QToolBar* modelingToolBar() const { return modelingToolBar_; }

private:
    void buildMenus();
    void buildToolBars();
    void buildStatusBar();
    void buildDrawAreas();
    void runMenuCommand(UiControl& control);
    void runToolCommand(UiControl& control);

    QToolBar* mainToolBar_ = nullptr;
    QToolBar* modelingToolBar_ = nullptr;
    std::array<DrawArea*, 4> areas_{};
    QTimer* mainTimer_ = nullptr;
    QTimer* redrawTimer_ = nullptr;
};

#endif
