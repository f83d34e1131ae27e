// The cross-section editor "断面編集": edits the outline of an extrusion,
// a surface of revolution or a sweep in a square drawing area over a grid
// (add, move, delete, mark, smooth, rotate, mirror, arrange points), can
// preview it on the shape and hands the edited outline back.
//
// Use from an outline dialog:
//   ShpOwnerParams Params();                       // the dialog's own values
//   if (Mdl_EditForm::Edit(g_shp.g_section, 7, this, [this] { return Params(); }))
//       ...                                        // the outline was changed by OK
// Edit() hides `owner`, shows the editor modal (Plt::RunModal), and on OK
// writes the edited outline into `section`; on Cancel `section` keeps what
// it held. The owner is shown again (topmost) either way and the drawing
// areas are redrawn. With an owner-parameter source, the editor's Preview
// writes the outline to the selected shape (g_currentModel/g_currentShape)
// through Shp_ApplySectionToShape, then stores the object fields and
// redraws; without one Preview only checks the outline.
//
// A form can also be driven directly: construct it, loadSection(), show it;
// section() is always the outline the editor shows, and sectionChanged()
// is emitted after every step that changed it.
#ifndef DOMORA2_SHAPES_MDL_EDIT_FORM_H
#define DOMORA2_SHAPES_MDL_EDIT_FORM_H

#include <QDialog>
#include <QHash>
#include <QPointF>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

#include "shapes/shp_section.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QScrollBar;
class QCheckBox;
class QRadioButton;
class QPushButton;
class QToolBar;
class QWidget;
class ShpEditPicture;

// The coordinate system of the drawing area: top and left edge, width and
// height (height = -width: Y grows upwards) in section units.
struct ShpView {
    float top = 0.0f;
    float left = 0.0f;
    float width = 1.0f;
    float height = -1.0f;
    float viewHalf = 0.5f;
    bool operator==(const ShpView&) const = default;
};

// One menu entry or tool button of the editor (tables read by the tests).
struct ShpCommandEntry {
    const char* menu;     // caption of the top menu; nullptr for a tool button
    const char* submenu;  // caption of the sub-menu, or nullptr
    const char* name;     // objectName of the action
    const char* caption;  // caption (menu) or button text (may be empty)
    const char* command;  // command key run by the action
    bool checkable;
};
const QVector<ShpCommandEntry>& Shp_MenuTable();
const QVector<ShpCommandEntry>& Shp_ToolTable();

class Mdl_EditForm : public QDialog {
    Q_OBJECT
public:
    using OwnerParams = std::function<ShpOwnerParams()>;

    // shapeType: 6 revolution, 7 extrusion, 8 sweep (the revolution's
    // opening view is symmetric about the axis). Reads the settings.
    explicit Mdl_EditForm(int16_t shapeType = 7, QWidget* parent = nullptr);
    ~Mdl_EditForm() override;

    // Edits `section` modally (see the top of this file). True on OK.
    static bool Edit(ShpSection& section, int16_t shapeType, QWidget* owner = nullptr, OwnerParams params = {});

    // Loads an outline (at least two points; a shorter one gets a second
    // point at the origin): opening view, snapshot, first point current,
    // undo cleared.
    void loadSection(const ShpSection& section);
    // The outline as shown.
    const ShpSection& section() const { return sec_; }
    void setOwnerParams(OwnerParams params) { ownerParams_ = std::move(params); }

    // Public members used by the input box and the outline dialogs.
    void Shp_SetGridSize(double interval);
    void Shp_Rotate(float angle);
    void Shp_SetXYdata(int16_t index, float x, float y);
    void Shp_PanelSetData(int16_t index);

    // Runs a command by its key (the tool-button keys, and "Rotate45",
    // "Rotate90", "Rotate180", "RotateAngle", "GridInterval", "Separate",
    // "ArcCentre", "ArcRadius", "Clockwise", "CounterClockwise").
    void runCommand(const QString& key, bool fromMenu = true);

    // State for callers and tests.
    const ShpView& view() const { return view_; }
    int16_t currentPoint() const { return currentPoint_; }
    const QVector<int16_t>& pointMarks() const { return pointMarks_; }
    int16_t markState() const { return markState_; }
    int16_t zoomMode() const { return zoomMode_; }
    int16_t arcMode() const { return arcMode_; }
    int16_t rotateMode() const { return rotateMode_; }
    bool addMode() const { return addMode_ != 0; }
    bool snapGrid() const;
    QPointF arcCentre() const { return arcCentre_; }
    QString statusMessage() const;
    QWidget* picture() const;
    // A menu entry or tool button by its objectName (the sub-menus "回転"
    // and "円弧設定" are "RotateMenu" and "ArcSetMenu"); null when unknown.
    QAction* action(const QString& name) const { return actions_.value(name); }
    // Pixel of the drawing area <-> section coordinates.
    QPointF toSection(QPointF pixel) const;
    QPointF toPixel(double x, double y) const;

    // Drawing-area events (called by the drawing area).
    void pictureMousePress(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPointF pixel);
    void pictureMouseMove(Qt::MouseButtons buttons, QPointF pixel);
    void pictureMouseRelease(Qt::MouseButton button, QPointF pixel);
    void pictureDoubleClick();
    bool pictureKey(int key, Qt::KeyboardModifiers mods);
    void pictureFocus(bool in);
    void paintPicture(QPainter& p, QSize size) const;

signals:
    void sectionChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Cancel, the close box and Escape: the outline and the view go back to
    // the opening snapshot; nothing is written.
    void reject() override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Form (load, OK, Cancel, Restore, settings, layout).
    void buildLayout();
    void readSettings();
    void writeSettings();
    void okClicked();
    void previewClicked();
    void restoreSection();
    void takeSnapshot();
    bool refuseCoincident();
    void enableOpenCommands();
    void setEnabledCommand(const char* menuName, const char* toolKey, bool on);
    void setMessage(const QString& text);
    void setModeChoice(bool add);
    void setSnap(bool on, bool fromMenu);
    void notifyChange();

    // View and drawing.
    void sectionBounds(float& maxX, float& minX, float& maxY, float& minY) const;
    void openingView();
    void Shp_FitAll();
    void Shp_SyncScrollBars();
    void scrolled(bool horizontal, int value);
    void Shp_DrawAll();
    void fullRedraw();
    void Shp_SnapToGrid(float& x, float& y) const;
    int16_t Shp_HitPoint(float x, float y) const;
    int16_t Shp_HitSegment(float x, float y) const;
    float tolerance() const { return 0.03f * view_.viewHalf; }
    int redCount() const;
    void zoomRelease(float x, float y);
    void endZoom();

    // Point editing.
    void Shp_SaveUndo();
    void Shp_Undo();
    void Shp_InsertPoint(int16_t index, float x, float y);
    void Shp_DeletePoint();
    void Shp_DeleteMarked();
    void Shp_SetPointFromPanel(float x, float y);
    void deleteCommand();
    void undoCommand();
    void setSmooth(int32_t flag);
    void markAll(int16_t mark);
    void panelEdited(int index);
    void clearMarks();
    bool outsideView(float x, float y) const;
    void setAddMode(bool add);

    // Rotation and arrangement.
    QVector<int16_t> markedRun() const;
    void Shp_Reflect();
    void mirrorCopy();
    void equalDivision();
    // The marked run after the equal division; false with fewer than two
    // marked points (nothing is divided then).
    bool dividedRun(QVector<int16_t>& run);
    void Shp_ArrangeLine();
    bool Shp_ArcChord();
    void Shp_BeginArc();
    void Shp_MoveArcCentre(float x, float y);
    void Shp_ArcAngles(QPointF centre, double& radius, double& a0, double& ak) const;
    void Shp_ArrangeArc();
    void beginRotation();
    void moveHandle(float x, float y, bool showAngle);
    void Shp_ConfirmRotation();
    void endModes();
    bool counterClockwise() const;
    int sepCount() const;

    int16_t shapeType_;
    OwnerParams ownerParams_;
    ShpSection sec_;
    ShpSection lastNotified_;
    QVector<int16_t> pointMarks_;
    int16_t currentPoint_ = 0;
    int16_t markState_ = 0;
    int16_t pointDrag_ = 0;
    ShpPoint dragOrigin_;
    int16_t addMode_ = -1;
    int16_t zoomMode_ = 0;
    int16_t bandState_ = 0;
    QPointF bandStart_, bandEnd_;
    int16_t arcMode_ = 0;
    int16_t rotateMode_ = 0;
    ShpView view_;
    float scrollRef_ = 0.0f;
    ShpSection undo_;
    ShpSection open_;
    ShpView openView_;
    // Chord of the marked run and the chosen arc centre.
    QPointF chordStart_, chordEnd_, chordMid_, arcCentre_;
    double chordAngle_ = 0.0, halfChord_ = 0.0;
    bool arcPreview_ = false;        // the preview arc and centre cross are shown
    QVector<QPointF> radiusCentres_;  // the two candidate centres by radius
    bool previewCcw_ = true;
    bool handleShown_ = false;
    double handleStart_ = 0.0, handleAngle_ = 0.0;
    int16_t scrollSync_ = 0;
    // Scroll ranges as the form keeps them: min is the left/top end.
    int hMin_ = 0, hMax_ = 0, vMin_ = 0, vMax_ = 0;

    ShpEditPicture* picture_ = nullptr;
    QScrollBar* hScroll_ = nullptr;
    QScrollBar* vScroll_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* keyOk_ = nullptr;
    QLineEdit* pointText_[3] = {};
    QCheckBox* sepChk_ = nullptr;
    QLineEdit* sepCnt_ = nullptr;
    QRadioButton* option1_[2] = {};
    QLineEdit* rText_ = nullptr;
    QHash<QString, QAction*> actions_;  // by objectName, menu entries and tool buttons
};

#endif
